#include "bench_sheets.h"
#include "platform/clock.h"
#include "repositories/sheet_repository.h"
#include "repositories/sheet_search_index.h"
#include "snapshots/snapshot_store.h"

#include <QDir>
#include <QFile>

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdexcept>

namespace {

using BenchSheets::secondsSince;
using Clock = std::chrono::steady_clock;

constexpr int sheetCount = 5000;
constexpr int athleteCount = 3000;

// One file of 5,000 sheets for the whole run, opened as the application opens it.
struct Archive
{
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<Sqlite::Connection> connection;

    Archive()
    {
        if (!dir.isValid())
            throw std::runtime_error("no temporary folder");
        path = dir.filePath(QStringLiteral("archive.sqlite"));
        BenchSheets::fillDatabase(path, BenchSheets::makeSheets(sheetCount, athleteCount));
        connection = BenchSheets::openDatabase(path);
    }
};

Archive &archive()
{
    static Archive instance;
    return instance;
}

// A prepared statement of the reference, with nothing of ours around the C API.
class Plain
{
public:
    Plain(sqlite3 *db, const char *sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    ~Plain() { sqlite3_finalize(m_stmt); }
    Plain(const Plain &) = delete;
    Plain &operator=(const Plain &) = delete;
    operator sqlite3_stmt *() const { return m_stmt; }

    QString text(int column) const
    {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column)),
            sqlite3_column_bytes(m_stmt, column));
    }
    void bind(int index, const QString &text) const
    {
        sqlite3_bind_text16(
            m_stmt, index, text.utf16(), int(text.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
    }
    void run() const
    {
        if (sqlite3_step(m_stmt) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(sqlite3_db_handle(m_stmt)));
        sqlite3_reset(m_stmt);
    }

private:
    sqlite3_stmt *m_stmt = nullptr;
};

// What a straightforward loader keeps: every row of the four tables, every column decoded.
struct PlainSheet
{
    QString id, createdAt, updatedAt;
    QByteArray photo;
    QString authorFirstName, authorLastName;
    qint64 isImported;
};
struct PlainField
{
    QString athleteId, key, value;
};
struct PlainCheck
{
    QString athleteId, key;
    qint64 value;
};
struct PlainAssessment
{
    QString athleteId, id;
    qint64 score;
    QString priority, notes;
};
struct PlainTables
{
    std::vector<PlainSheet> sheets;
    std::vector<std::pair<QString, QByteArray>> photos;
    std::vector<PlainField> fields;
    std::vector<PlainCheck> checks;
    std::vector<PlainAssessment> assessments;
};

// The reference for findAll: the same four queries, stepped with the C API, every text column
// turned into a QString and every row kept. Ordering, grouping and validation are left out.
PlainTables plainLoad(sqlite3 *db)
{
    PlainTables tables;
    {
        Plain s(db,
            "SELECT id, created_at, updated_at, author_first_name, author_last_name, is_imported "
            "FROM athlete_sheets ORDER BY updated_at DESC");
        while (sqlite3_step(s) == SQLITE_ROW) {
            tables.sheets.push_back(PlainSheet {
                s.text(0), s.text(1), s.text(2), QByteArray(), s.text(3), s.text(4), sqlite3_column_int64(s, 5) });
        }
    }
    {
        Plain s(db, "SELECT sheet_id, photo FROM athlete_photos");
        while (sqlite3_step(s) == SQLITE_ROW) {
            tables.photos.emplace_back(s.text(0),
                QByteArray(static_cast<const char *>(sqlite3_column_blob(s, 1)), sqlite3_column_bytes(s, 1)));
        }
    }
    {
        Plain s(db, "SELECT athlete_id, field_key, value FROM athlete_fields");
        while (sqlite3_step(s) == SQLITE_ROW)
            tables.fields.push_back(PlainField { s.text(0), s.text(1), s.text(2) });
    }
    {
        Plain s(db, "SELECT athlete_id, check_key, value FROM athlete_checks");
        while (sqlite3_step(s) == SQLITE_ROW)
            tables.checks.push_back(PlainCheck { s.text(0), s.text(1), sqlite3_column_int64(s, 2) });
    }
    {
        Plain s(db, "SELECT athlete_id, assessment_id, score, priority, notes FROM assessments");
        while (sqlite3_step(s) == SQLITE_ROW) {
            tables.assessments.push_back(
                PlainAssessment { s.text(0), s.text(1), sqlite3_column_int64(s, 2), s.text(3), s.text(4) });
        }
    }
    return tables;
}

// Each iteration loads with findAll and then with the reference, back to back, so that both see
// the same load on the shared machine; results are freed outside the timed spans. The reported
// time is findAll's; ratio = findAll time / reference time (the figure to hold at 1.5 or less).
void BM_FindAll(benchmark::State &state)
{
    Archive &a = archive();
    double oursSeconds = 0;
    double referenceSeconds = 0;
    std::size_t loaded = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        std::vector<SheetPtr> sheets = SheetRepository::findAll(*a.connection);
        const double ours = secondsSince(start);

        start = Clock::now();
        PlainTables tables = plainLoad(a.connection->handle());
        referenceSeconds += secondsSince(start);

        oursSeconds += ours;
        state.SetIterationTime(ours);
        loaded = sheets.size();
        if (tables.sheets.size() != loaded)
            state.SkipWithError("the reference read another number of sheets");
    }
    state.counters["sheets"] = double(loaded);
    state.counters["reference_ms"] = referenceSeconds * 1e3 / double(state.iterations());
    state.counters["ratio"] = oursSeconds / referenceSeconds;
}
BENCHMARK(BM_FindAll)->Unit(benchmark::kMillisecond)->UseManualTime();

// Inserts the rows of `sheet` under `id` in one transaction with plain prepared statements: the
// reference for save, which also replaces what was stored before.
class PlainInsert
{
public:
    explicit PlainInsert(sqlite3 *db)
        : m_db(db)
        , m_sheet(db,
              "INSERT INTO athlete_sheets (id, created_at, updated_at, author_first_name, "
              "author_last_name, is_imported) VALUES (?, ?, ?, ?, ?, ?)")
        , m_photo(db, "INSERT INTO athlete_photos (sheet_id, photo) VALUES (?, ?)")
        , m_field(db, "INSERT INTO athlete_fields (athlete_id, field_key, value) VALUES (?, ?, ?)")
        , m_check(db, "INSERT INTO athlete_checks (athlete_id, check_key, value) VALUES (?, ?, ?)")
        , m_assessment(db,
              "INSERT INTO assessments (athlete_id, assessment_id, score, priority, notes) "
              "VALUES (?, ?, ?, ?, ?)")
    { }

    void insert(const AthleteSheet &sheet, const QString &id)
    {
        exec("BEGIN IMMEDIATE");
        m_sheet.bind(1, id);
        m_sheet.bind(2, sheet.createdAt().toString());
        m_sheet.bind(3, sheet.updatedAt().toString());
        m_sheet.bind(4, sheet.authorFirstName());
        m_sheet.bind(5, sheet.authorLastName());
        sqlite3_bind_int64(m_sheet, 6, sheet.isImported() ? 1 : 0);
        m_sheet.run();
        if (sheet.photoBytes()) {
            m_photo.bind(1, id);
            sqlite3_bind_blob64(m_photo, 2, sheet.photoBytes()->constData(),
                sqlite3_uint64(sheet.photoBytes()->size()), SQLITE_TRANSIENT);
            m_photo.run();
        }
        for (const auto &[key, value] : sheet.fields()) {
            m_field.bind(1, id);
            m_field.bind(2, key);
            m_field.bind(3, value);
            m_field.run();
        }
        for (const auto &[key, value] : sheet.checks()) {
            m_check.bind(1, id);
            m_check.bind(2, key);
            sqlite3_bind_int64(m_check, 3, value ? 1 : 0);
            m_check.run();
        }
        for (const auto &[key, entry] : sheet.assessments()) {
            m_assessment.bind(1, id);
            m_assessment.bind(2, key);
            sqlite3_bind_int64(m_assessment, 3, entry.score);
            m_assessment.bind(4, entry.priority);
            m_assessment.bind(5, entry.notes);
            m_assessment.run();
        }
        exec("COMMIT");
    }

private:
    void exec(const char *sql)
    {
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
    }
    sqlite3 *m_db;
    Plain m_sheet, m_photo, m_field, m_check, m_assessment;
};

// Saving one full sheet that is already stored (the editor's case), against the reference
// inserting the same rows under a fresh id. Both write to the same file on disk through the same
// connection, so journal, syncing and page cache are the same. ratio = save time / reference time
// (the figure to hold at 1.5 or less). With the application's settings (synchronous:2, SQLite's
// default) the fsyncs of the commits are part of both and dominate; synchronous:0 leaves them out,
// for information: the work of the statements alone, as on a disk whose syncs are cheap.
void BM_SaveSheet(benchmark::State &state)
{
    Archive &a = archive();
    const qint64 previousSynchronous = [&] {
        Sqlite::Statement query = a.connection->prepare("PRAGMA synchronous");
        return query.step() ? query.int64(0) : 2;
    }();
    a.connection->exec("PRAGMA synchronous = " + std::to_string(state.range(0)));
    const AthleteSheet sheet = BenchSheets::makeSheet(10, athleteCount);
    PlainInsert plain(a.connection->handle());
    double oursSeconds = 0;
    double referenceSeconds = 0;
    // Ids stay fresh across repetitions, which share the file.
    static qint64 next = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        SheetRepository::save(*a.connection, sheet);
        const double ours = secondsSince(start);

        const QString id = QStringLiteral("reference_") + QString::number(next++);
        start = Clock::now();
        plain.insert(sheet, id);
        referenceSeconds += secondsSince(start);

        oursSeconds += ours;
        state.SetIterationTime(ours);
    }
    a.connection->exec("PRAGMA synchronous = " + std::to_string(previousSynchronous));
    state.counters["reference_ms"] = referenceSeconds * 1e3 / double(state.iterations());
    state.counters["ratio"] = oursSeconds / referenceSeconds;
}
BENCHMARK(BM_SaveSheet)
    ->ArgName("synchronous")
    ->Arg(2)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// The autosave of a sheet with a 41 MB photo after a typed change, against the same change to
// the same sheet without a photo, both stored in the 5,000-sheet file with the application's
// settings. The photo was stored when the sheet was first saved and has not changed since.
// ratio = save with the photo / save without (the figure to hold at 1.2 or less).
void BM_SaveSheetWithLargePhoto(benchmark::State &state)
{
    Archive &a = archive();
    QByteArray photo(41 * 1000 * 1000, Qt::Uninitialized);
    for (qsizetype i = 0; i < photo.size(); ++i)
        photo[i] = char((i * 131) >> 5);
    const AthleteSheet base = BenchSheets::makeSheet(11, athleteCount);
    const auto copy = [&base](const char *id, std::optional<QByteArray> photoBytes) {
        return AthleteSheet(AthleteSheet::Init { .id = QLatin1String(id),
            .createdAt = base.createdAt(),
            .updatedAt = base.updatedAt(),
            .fields = base.fields(),
            .checks = base.checks(),
            .assessments = base.assessments(),
            .photoBytes = std::move(photoBytes),
            .authorFirstName = base.authorFirstName(),
            .authorLastName = base.authorLastName() });
    };
    AthleteSheet withPhoto = copy("bench_with_photo", photo);
    AthleteSheet without = copy("bench_without_photo", std::nullopt);
    SheetRepository::save(*a.connection, withPhoto);
    SheetRepository::save(*a.connection, without);
    const SystemClock clock;
    double withSeconds = 0;
    double withoutSeconds = 0;
    int round = 0;
    for (auto _ : state) {
        const QString typed = QStringLiteral("nota %1").arg(++round);
        withPhoto.setField(QStringLiteral("noteFinali"), typed, clock);
        without.setField(QStringLiteral("noteFinali"), typed, clock);
        auto start = Clock::now();
        SheetRepository::save(*a.connection, withPhoto);
        const double ours = secondsSince(start);
        start = Clock::now();
        SheetRepository::save(*a.connection, without);
        withoutSeconds += secondsSince(start);
        withSeconds += ours;
        state.SetIterationTime(ours);
    }
    // The archive goes back to its 5,000 sheets for the benchmarks that follow.
    a.connection->exec("DELETE FROM athlete_sheets WHERE id IN ('bench_with_photo', 'bench_without_photo')");
    state.counters["without_photo_ms"] = withoutSeconds * 1e3 / double(state.iterations());
    state.counters["ratio"] = withSeconds / withoutSeconds;
}
BENCHMARK(BM_SaveSheetWithLargePhoto)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(40);

// A snapshot of the 5,000-sheet file (SQLite's online backup into the snapshots folder, then
// the rotation), against copying the same file with QFile::copy. ratio = snapshot / copy (the
// figure to hold at 1.5 or less).
void BM_Snapshot(benchmark::State &state)
{
    Archive &a = archive();
    const SystemClock clock;
    const SnapshotStore store(clock);
    const QString copy = a.dir.filePath(QStringLiteral("copy.sqlite"));
    double snapshotSeconds = 0;
    double copySeconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        const SnapshotStore::Snapshot taken = store.take(*a.connection, SnapshotStore::Reason::BeforeImport);
        const double ours = secondsSince(start);
        start = Clock::now();
        if (!QFile::copy(a.path, copy))
            throw std::runtime_error("copy failed");
        copySeconds += secondsSince(start);
        snapshotSeconds += ours;
        state.SetIterationTime(ours);
        QFile::remove(taken.path);
        QFile::remove(copy);
    }
    state.counters["copy_ms"] = copySeconds * 1e3 / double(state.iterations());
    state.counters["ratio"] = snapshotSeconds / copySeconds;
}
BENCHMARK(BM_Snapshot)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// The autosave after a typed change of a note, in the 5,000-sheet file with its search index
// (the sheet's words written again in the save's transaction), against the same save in a copy
// of the file without the index, both through the repository with the application's settings.
// ratio = save with the index / save without (the figure to hold at 1.3 or less).
void BM_SaveSheetWithSearchIndex(benchmark::State &state)
{
    Archive &a = archive();
    const QString plainPath = a.dir.filePath(QStringLiteral("without-index.sqlite"));
    QFile::remove(plainPath);
    a.connection->copyTo(plainPath);
    const std::unique_ptr<Sqlite::Connection> plain = BenchSheets::openDatabase(plainPath);
    for (const char *statement : { "DROP TRIGGER sheet_search_mark_inserted", "DROP TRIGGER sheet_search_mark_updated",
             "DROP TRIGGER sheet_search_forget", "DROP TABLE sheet_search", "DROP TABLE sheet_search_pending" })
        plain->exec(statement);
    AthleteSheet sheet = BenchSheets::makeSheet(12, athleteCount);
    AthleteSheet copy = sheet;
    SheetRepository::save(*a.connection, sheet);
    SheetRepository::save(*plain, copy);
    const SystemClock clock;
    double withSeconds = 0;
    double withoutSeconds = 0;
    int round = 0;
    for (auto _ : state) {
        const QString typed = QStringLiteral("Spalla destra più bassa al rilascio, nota %1").arg(++round);
        sheet.entry(QStringLiteral("sec2_03")).notes = typed;
        sheet.touch(clock);
        copy.entry(QStringLiteral("sec2_03")).notes = typed;
        copy.touch(clock);
        auto start = Clock::now();
        SheetRepository::save(*a.connection, sheet);
        const double ours = secondsSince(start);
        start = Clock::now();
        SheetRepository::save(*plain, copy);
        withoutSeconds += secondsSince(start);
        withSeconds += ours;
        state.SetIterationTime(ours);
    }
    state.counters["without_index_ms"] = withoutSeconds * 1e3 / double(state.iterations());
    state.counters["ratio"] = withSeconds / withoutSeconds;
}
BENCHMARK(BM_SaveSheetWithSearchIndex)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(60);

// One keystroke of the search through the notes ("spal", the start of a word the archive's
// notes hold in one sheet in seven), against the same words looked for with LIKE '%spal%' over
// the fields table, as a program without the index would. ratio = search / LIKE (the figure to
// hold at 0.2 or less).
void BM_NotesSearchKeystroke(benchmark::State &state)
{
    Archive &a = archive();
    // Some sheets of the archive mention a shoulder, in a note and in a field.
    static const bool seeded = [&] {
        for (int i = 0; i < sheetCount; i += 7) {
            SheetPtr sheet = SheetRepository::findByIds(*a.connection, { BenchSheets::makeSheet(i, athleteCount).id() },
                SheetRepository::Photos::Skip)
                                 .front();
            sheet->entry(QStringLiteral("sec4_02")).notes = QStringLiteral("Spalla rigida nei tiri decisivi");
            sheet->setField(QStringLiteral("noteFinali"), QStringLiteral("Controllare la spalla sinistra"), SystemClock());
            SheetRepository::save(*a.connection, *sheet);
        }
        return true;
    }();
    (void)seeded;
    Plain like(a.connection->handle(),
        "SELECT DISTINCT athlete_id FROM athlete_fields WHERE value LIKE ?");
    double oursSeconds = 0;
    double likeSeconds = 0;
    std::size_t found = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        found = SheetSearchIndex::find(*a.connection, QStringLiteral("spal"), 50).size();
        const double ours = secondsSince(start);
        start = Clock::now();
        like.bind(1, QStringLiteral("%spal%"));
        int rows = 0;
        while (sqlite3_step(like) == SQLITE_ROW)
            ++rows;
        sqlite3_reset(like);
        likeSeconds += secondsSince(start);
        oursSeconds += ours;
        state.SetIterationTime(ours);
        benchmark::DoNotOptimize(rows);
    }
    state.counters["found"] = double(found);
    state.counters["like_ms"] = likeSeconds * 1e3 / double(state.iterations());
    state.counters["ratio"] = oursSeconds / likeSeconds;
}
BENCHMARK(BM_NotesSearchKeystroke)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(50);

} // namespace
