/*
 * Turns a merge plan into the strings shown before an import is confirmed. The entry point copies
 * the count of sheets already present, then describes each planned addition and each newer sheet
 * in the plan's order. Plan entries refer to sheets by index, so the plan must have been made from
 * the same payload.
 */
#include "backup/import_preview.h"

#include "backup/backup_merge.h"
#include "backup/backup_payload.h"
#include "database/schema_names.h"
#include "models/local_date_time.h"

namespace {

QString text(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// Pads day and month to two digits but not the year: 5 March 2024 gives "05/03/2024".
QString dayText(const QDate &date)
{
    return QStringLiteral("%1/%2/%3")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.year());
}

ImportPreview::Sheet describe(
    const BackupPayload &payload, const BackupMerge::PlannedSheet &planned)
{
    const BackupPayload::Sheet &sheet = payload.sheets()[planned.sheet];
    const BackupMergeRules::IdentityFields &identity = payload.identity(sheet.id);
    ImportPreview::Sheet described;
    described.surname = text(identity.surname).trimmed();
    described.firstName = text(identity.firstName).trimmed();
    const QString date = text(identity.sheetDate).trimmed();
    const std::optional<LocalDateTime> parsed = LocalDateTime::parseIgnoringZone(date);
    described.sheetDate = parsed ? dayText(parsed->date()) : date;
    // The outer trim drops the joining space when either name is empty.
    described.author = (text(planned.author.first).trimmed() + QLatin1Char(' ') + text(planned.author.last).trimmed())
                           .trimmed();
    described.imported = planned.imported;
    // A missing, non-text or unparseable timestamp leaves changedAt empty instead of failing the
    // preview.
    if (const auto changed = payload.member(sheet.row, Schema::Sheets::updatedAt);
        changed && changed->kind == BackupPayload::Kind::Text) {
        if (const auto at = LocalDateTime::parse(text(changed->data))) {
            // Whole minutes since midnight, seconds dropped: 14:05:59 gives 845, shown as 845 / 60
            // = 14 and 845 % 60 = 05.
            const qint64 minutes = at->microsecondOfDay() / 60'000'000;
            described.changedAt = dayText(at->date())
                + QStringLiteral(" %1:%2")
                      .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                      .arg(minutes % 60, 2, 10, QLatin1Char('0'));
        }
    }
    return described;
}

} // namespace

ImportPreview ImportPreview::of(const BackupPayload &payload, const BackupMerge::Plan &plan)
{
    ImportPreview preview;
    preview.alreadyPresent = plan.alreadyPresent;
    preview.additions.reserve(plan.additions.size());
    for (const BackupMerge::PlannedSheet &sheet : plan.additions)
        preview.additions.push_back(describe(payload, sheet));
    for (const BackupMerge::PlannedSheet &sheet : plan.newer)
        preview.newer.push_back(describe(payload, sheet));
    return preview;
}
