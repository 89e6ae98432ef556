// Every parser of text the database or a backup stores: the local date-times (the sheet
// date among them), the date field's reading of a stored value, and the strict base64 of
// photos and logos. Each accepts only what its writer produces, and reads back what it wrote.
#include "backup/base64.h"
#include "fuzz_support.h"
#include "models/athlete_sheet.h"
#include "models/local_date_time.h"
#include "widgets/date_field_rules.h"

#include <string_view>

int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::startApplication(false);
    return 0;
}

int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view raw(reinterpret_cast<const char *>(data), size);
    const QString text = QString::fromUtf8(raw.data(), qsizetype(raw.size()));

    if (const auto parsed = LocalDateTime::parse(text)) {
        const QString written = parsed->toString();
        const auto again = LocalDateTime::parse(written);
        if (!again || *again != *parsed || again->toString() != written)
            Fuzz::fail("a parsed date-time does not read back from its own text");
        if (LocalDateTime::fromWallMicros(parsed->wallMicros()) != *parsed)
            Fuzz::fail("a date-time does not survive its wall-clock microseconds");
    }

    const LocalDateTime created(QDate(2024, 1, 2), 3, 4, 5);
    const AthleteSheet sheet(AthleteSheet::Init {
        .id = QStringLiteral("s"),
        .createdAt = created,
        .updatedAt = created,
        .fields = { { QStringLiteral("dataScheda"), text } },
    });
    const LocalDateTime sheetDate = sheet.sheetDate();
    // A stored date written with a zone suffix by another program reads as its wall time.
    if (sheetDate != LocalDateTime::parseIgnoringZone(text).value_or(created))
        Fuzz::fail("the sheet date is neither the stored date nor the creation time");

    static const Fuzz::FixedClock clock;
    static const DateFieldRules rules(clock);
    const QString today = QStringLiteral("2026-12-15");
    const QDate stored = DateFieldRules::parseStored(text);
    const QString shown = rules.displayText(text);
    const QString headline = rules.headline(text);
    const QString initial = rules.initialDate(text, today);
    if (!DateFieldRules::parseStored(initial).isValid())
        Fuzz::fail("the picker opens on no date");
    const int months = size > 0 ? int(std::int8_t(data[0])) : 0;
    const int days = size > 1 ? int(std::int8_t(data[1])) * 97 : 0;
    const QString moved = rules.moved(text, months, days, today);
    if (stored.isValid()
        && !rules.isSelectable(DateFieldRules::parseStored(moved).year(),
            DateFieldRules::parseStored(moved).month(), DateFieldRules::parseStored(moved).day(), today))
        Fuzz::fail("moving a date left the selectable range");
    rules.isSelectable(stored.year(), stored.month(), stored.day(), today);
    (void)shown;
    (void)headline;

    if (const auto decoded = Base64::decode(raw)) {
        const QByteArray encoded = Base64::encode(*decoded);
        if (std::string_view(encoded.constData(), std::size_t(encoded.size())) != raw)
            Fuzz::fail("base64 accepted a text its encoder does not write");
    }
    const QByteArray asBytes = Fuzz::bytes(data, size);
    const QByteArray encoded = Base64::encode(asBytes);
    if (Base64::decode(std::string_view(encoded.constData(), std::size_t(encoded.size()))) != asBytes)
        Fuzz::fail("base64 does not read back what it wrote");
    return 0;
}
