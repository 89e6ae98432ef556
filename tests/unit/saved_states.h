#pragma once

#include "data/assessment_definitions.h"
#include "models/athlete_sheet.h"

#include <QString>
#include <map>

// The sheets that the child process of the crash test saves, one state per counter value,
// so that the test can rebuild from the counter stored in a sheet the whole state that
// was saved with it. Consecutive states differ in every row and in their size: some keys
// come and go, the photo grows, shrinks and disappears, texts change length.
namespace SavedStates {

inline constexpr int sheetCount = 3;

inline QString sheetId(int sheet)
{
    return QStringLiteral("sheet-%1").arg(sheet);
}

// The state with counter `n`; it belongs to sheet n % sheetCount.
inline AthleteSheet state(qint64 n)
{
    const int sheet = int(n % sheetCount);
    const QString tag = QString::number(n);
    FieldMap fields { { QStringLiteral("stato"), tag },
        { QStringLiteral("cognome"), QStringLiteral("Atleta %1").arg(sheet) } };
    for (int i = 0; i < 30; ++i) {
        if ((n + i) % 7 == 0)
            continue;
        fields.insertOrAssign(QStringLiteral("campo%1").arg(i),
            QStringLiteral("%1·%2 ").arg(tag).arg(i).repeated(int(1 + (n * 31 + i) % 40)));
    }
    CheckMap checks;
    for (int i = 0; i < 6; ++i)
        checks.insertOrAssign(QStringLiteral("spunta%1").arg(i), ((n >> i) & 1) != 0);

    std::optional<QByteArray> photo;
    if (n % 5 != 0) {
        const int size = 1000 + int((n * 7919) % 150000);
        photo = QByteArray(size, char('a' + n % 26));
        photo->replace(0, tag.size(), tag.toLatin1());
    }
    AthleteSheet result(AthleteSheet::Init {
        .id = sheetId(sheet),
        .createdAt = LocalDateTime(QDate(2025, 1, 1 + sheet)),
        .updatedAt = LocalDateTime::fromWallMicros(1'700'000'000'000'000 + n * 1000),
        .fields = std::move(fields),
        .checks = std::move(checks),
        .photoBytes = std::move(photo),
        .authorFirstName = QStringLiteral("Mario"),
        .authorLastName = tag,
    });
    int i = 0;
    for (auto &[id, entry] : result.assessments()) {
        entry = AssessmentEntry { int((n + i) % 6), QStringLiteral("AMB").mid(int((n + i) % 3), 1),
            QStringLiteral("%1/%2").arg(tag).arg(i).repeated(int(1 + (n + i) % 9)) };
        ++i;
    }
    return result;
}

// A map's entries by key: the order rows come back in is not part of what is stored.
template<typename Map> auto byKey(const Map &map)
{
    std::map<QString, typename Map::Entry::second_type> sorted;
    for (const auto &[key, value] : map)
        sorted.emplace(key, value);
    return sorted;
}

// Where two sheets differ, or "" when they hold the same content.
inline QString difference(const AthleteSheet &a, const AthleteSheet &b)
{
    if (a.id() != b.id())
        return QStringLiteral("id");
    if (a.createdAt() != b.createdAt() || a.updatedAt() != b.updatedAt())
        return QStringLiteral("date-times");
    if (byKey(a.fields()) != byKey(b.fields()))
        return QStringLiteral("fields");
    if (byKey(a.checks()) != byKey(b.checks()))
        return QStringLiteral("checks");
    if (byKey(a.assessments()) != byKey(b.assessments()))
        return QStringLiteral("assessments");
    if (a.photoBytes() != b.photoBytes())
        return QStringLiteral("photo");
    if (a.authorFirstName() != b.authorFirstName() || a.authorLastName() != b.authorLastName())
        return QStringLiteral("author");
    if (a.isImported() != b.isImported())
        return QStringLiteral("imported flag");
    return {};
}

} // namespace SavedStates
