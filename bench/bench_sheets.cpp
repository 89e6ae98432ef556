/*
 * Generates test sheets from their index alone, with no randomness, so repeated runs measure the
 * same data. makeSheets calls makeSheet for indexes from 0 upwards, and each value cycles through
 * small tables by remainder. fillDatabase then saves such a list through the repository on a
 * connection from openDatabase, closing it on return so the caller can open the finished file
 * afresh.
 */
#include "bench_sheets.h"

#include "data/assessment_definitions.h"
#include "data/sheet_vocabulary.h"
#include "database/schema.h"
#include "repositories/sheet_repository.h"

#include <array>

namespace BenchSheets {

namespace {

// An upper bound: makeSheet stops sooner if the vocabulary has fewer text keys.
constexpr int fieldCount = 60;
// 64-bit on purpose: multiplied by an index of 5,000 it gives 300,000,000,000, far beyond a 32-bit
// int.
constexpr qint64 microsPerMinute = 60'000'000;

// 50 surnames by 60 first names: 3,000 distinct athletes, a few with letters outside ASCII.
constexpr std::array<QStringView, 50> surnames { u"Rossi", u"Russo", u"Ferrari", u"Esposito", u"Bianchi",
    u"Romano", u"Colombo", u"Ricci", u"Marino", u"Greco", u"Bruno", u"Gallo", u"Conti", u"De Luca",
    u"Mancini", u"Costa", u"Giordano", u"Rizzo", u"Lombardi", u"Moretti", u"Barbieri", u"Fontana", u"Santoro",
    u"Mariani", u"Rinaldi", u"Caruso", u"Ferrara", u"Galli", u"Martini", u"Leone", u"Longo", u"Gentile",
    u"Martinelli", u"Vitale", u"Lombardo", u"Serra", u"Coppola", u"De Santis", u"D’Angelo", u"Marchetti",
    u"Parisi", u"Villa", u"Conte", u"Ferraro", u"Ferri", u"Fabbri", u"Bianco", u"Marini", u"Grasso",
    u"Ávila" };
constexpr std::array<QStringView, 60> firstNames { u"Mario", u"Luca", u"Giulia", u"Francesca", u"Marco",
    u"Alessandro", u"Sofia", u"Aurora", u"Lorenzo", u"Matteo", u"Giorgia", u"Martina", u"Andrea", u"Leonardo",
    u"Chiara", u"Sara", u"Gabriele", u"Riccardo", u"Alice", u"Ginevra", u"Tommaso", u"Edoardo", u"Emma",
    u"Beatrice", u"Francesco", u"Davide", u"Anna", u"Vittoria", u"Federico", u"Giuseppe", u"Elena", u"Nicole",
    u"Simone", u"Pietro", u"Noemi", u"Greta", u"Filippo", u"Samuele", u"Camilla", u"Rebecca", u"Michele",
    u"Diego", u"Ludovica", u"Arianna", u"Stefano", u"Daniele", u"Irene", u"Valentina", u"Nicolò", u"Emanuele",
    u"Marta", u"Bianca", u"Paolo", u"Christian", u"Elisa", u"Asia", u"Giacomo", u"Alessio", u"Carlotta",
    u"Zoë" };

// Free-text answers of the lengths coaches write, from a word to a few lines.
constexpr std::array<QStringView, 8> answers { u"sì", u"Compound 60#", u"Regionale, in crescita",
    u"Da rivedere a fine stagione con video", u"Allenamento tre volte a settimana, due in palestra",
    u"Buona stabilità del tronco; lavorare sull’ancoraggio e sulla ripetibilità dei riferimenti",
    u"Riga 1: espansione lenta\nRiga 2: rilascio anticipato sotto pressione\nRiga 3: follow-through breve",
    u"" };
constexpr std::array<QStringView, 4> priorities { u"", u"A", u"M", u"B" };

// The buffer may start uninitialised because the loop writes every byte. Keeping the low eight
// bits makes the pattern repeat after 256 bytes: for index 10, byte 0 is 310 & 255 = 54 and byte 1
// is 383 & 255 = 127.
QByteArray photoBytes(int index)
{
    QByteArray bytes(4096, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 73 + index * 31) & 0xFF);
    return bytes;
}

} // namespace

// Needs index at least 0 and athleteCount above 0, since both feed remainders and array positions.
// Names stay distinct up to 3,000 athletes: index 3,125 with 3,000 athletes is athlete 125, so
// surname 25 and first name 2, Caruso Giulia, the same person as index 125.
AthleteSheet makeSheet(int index, int athleteCount)
{
    // Fetched once and kept for later calls; a key's position in this list decides which answer it
    // receives.
    static const std::vector<QString> keys = SheetVocabulary::textKeys();
    const int athlete = index % athleteCount;
    // Creation times advance one minute per index, whereas the dataScheda field below advances a
    // whole day.
    const LocalDateTime created = LocalDateTime::fromWallMicros(
        LocalDateTime(QDate(2020, 1, 1)).wallMicros() + index * microsPerMinute);

    FieldMap fields;
    fields.reserve(fieldCount);
    // Apart from the two names and the date, a field takes answer (index + k) % 8: index 3 with k
    // = 6 gives 9 % 8 = 1, "Compound 60#".
    for (int k = 0; k < fieldCount && k < int(keys.size()); ++k) {
        const QString &key = keys[std::size_t(k)];
        QString value;
        if (key == u"cognome")
            value = surnames[std::size_t(athlete % 50)].toString();
        else if (key == u"nome")
            value = firstNames[std::size_t((athlete / 50) % 60)].toString();
        else if (key == u"dataScheda")
            value = isoDateText(QDate(2020, 1, 1).addDays(index));
        else
            value = answers[std::size_t((index + k) % int(answers.size()))].toString();
        fields.appendUnique(key, std::move(value));
    }

    // One check in three is set, and the pattern shifts with the index: sheet 1 sets positions 2,
    // 5, 8 and so on.
    CheckMap checks;
    int c = 0;
    for (const auto &definition : SheetVocabulary::checkDefinitions())
        checks.appendUnique(definition.key.toString(), (index + c++) % 3 == 0);

    // Scores run from 0 to 5 and priorities cycle by four, so their pairing repeats after 12
    // items. Index 4 with a = 1 gives score 5, priority "A" and answer 13 % 8 = 5.
    AssessmentMap assessments;
    int a = 0;
    for (const auto &definition : assessmentCatalogue()) {
        assessments.appendUnique(definition.id.toString(),
            AssessmentEntry { (index + a) % 6, priorities[std::size_t((index + a) % 4)].toString(),
                answers[std::size_t((index * 3 + a) % int(answers.size()))].toString() });
        // Advanced only after the entry is built, because three expressions above read the same
        // value.
        ++a;
    }

    // Ids are consecutive 16-digit numbers, so sorting them as text gives the same order as
    // sorting them as numbers.
    return AthleteSheet({ .id = QString::number(1'700'000'000'000'000LL + index),
        .createdAt = created,
        .updatedAt = LocalDateTime::fromWallMicros(created.wallMicros() + 90 * microsPerMinute + 123'456),
        .fields = std::move(fields),
        .checks = std::move(checks),
        .assessments = std::move(assessments),
        .photoBytes = index % 10 == 0 ? std::optional<QByteArray>(photoBytes(index)) : std::nullopt,
        .authorFirstName = QStringLiteral("Mario"),
        .authorLastName = QStringLiteral("Rossi") });
}

// The count must not be negative: converted for reserve it would become a huge size.
std::vector<SheetPtr> makeSheets(int count, int athleteCount)
{
    std::vector<SheetPtr> sheets;
    sheets.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        sheets.push_back(std::make_shared<AthleteSheet>(makeSheet(i, athleteCount)));
    return sheets;
}

std::unique_ptr<Sqlite::Connection> openDatabase(const QString &path)
{
    return Schema::openDatabase(path);
}

void fillDatabase(const QString &path, const std::vector<SheetPtr> &sheets)
{
    auto connection = openDatabase(path);
    // SQLite keeps this setting per connection, not in the file, so connections opened later keep
    // their own syncing.
    connection->exec("PRAGMA synchronous = OFF");
    for (const SheetPtr &sheet : sheets)
        SheetRepository::save(*connection, *sheet);
}

} // namespace BenchSheets
