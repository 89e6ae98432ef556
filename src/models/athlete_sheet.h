#pragma once

#include "models/local_date_time.h"
#include "models/ordered_map.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

class Clock;

struct AssessmentEntry
{
    int score = 0; // 0 = not scored, otherwise 1 to 5
    QString priority; // "", "A", "M" or "B"
    QString notes;

    nlohmann::ordered_json toJson() const;
    bool operator==(const AssessmentEntry &) const = default;
};

using FieldMap = OrderedMap<QString>;
using CheckMap = OrderedMap<bool>;
using AssessmentMap = OrderedMap<AssessmentEntry>;

// One dated assessment sheet of one athlete. Sheets are mutable and shared by
// reference (SheetPtr); a copy is taken only as a snapshot for the database worker.
class AthleteSheet
{
public:
    // Named construction values: AthleteSheet({ .id = ..., .createdAt = ..., ... }).
    struct Init
    {
        QString id;
        LocalDateTime createdAt;
        LocalDateTime updatedAt;
        FieldMap fields;
        CheckMap checks {};
        AssessmentMap assessments {};
        std::optional<QByteArray> photoBytes {};
        QString authorFirstName {};
        QString authorLastName {};
        bool isImported = false;
        // Read with only what the home grid shows (see isSummary).
        bool summary = false;
    };

    // Adds a default entry for every catalogue item that `assessments` lacks.
    explicit AthleteSheet(Init init);

    // The first version of a further sheet for the athlete of `previous`, at `nowEpochMicros`.
    static AthleteSheet newForAthlete(const AthleteSheet &previous, qint64 nowEpochMicros);

    const QString &id() const { return m_id; }
    const LocalDateTime &createdAt() const { return m_createdAt; }
    const LocalDateTime &updatedAt() const { return m_updatedAt; }
    const FieldMap &fields() const { return m_fields; }
    const CheckMap &checks() const { return m_checks; }
    const AssessmentMap &assessments() const { return m_assessments; }
    AssessmentMap &assessments() { return m_assessments; }
    const std::optional<QByteArray> &photoBytes() const { return m_photoBytes; }
    void setPhotoBytes(std::optional<QByteArray> bytes);
    // Changes whenever the photo is replaced; unique across all sheets of the process,
    // so it can tell apart cached pictures of different photos.
    quint64 photoRevision() const { return m_photoRevision; }
    const QString &authorFirstName() const { return m_authorFirstName; }
    const QString &authorLastName() const { return m_authorLastName; }
    bool isImported() const { return m_isImported; }
    // True for a sheet read with only its own row, its photo and the few fields the home grid
    // shows and groups by, until completeWith() gives it the rest. Such a sheet is never
    // stored: what it lacks would be deleted.
    bool isSummary() const { return m_summary; }
    // Takes the fields, checks and assessments of `whole`, the same sheet read whole.
    void completeWith(AthleteSheet &&whole);

    // Field text, "" when absent.
    QString text(QStringView key) const;
    // Check value, false when absent.
    bool check(QStringView key) const;
    // The entry of a catalogue item; a default entry is stored first when there is none.
    AssessmentEntry &entry(const QString &id);

    // Setting a text or a check also refreshes the update time.
    void setField(const QString &key, const QString &value, const Clock &clock);
    void removeField(QStringView key);
    void setCheck(const QString &key, bool value, const Clock &clock);
    void touch(const Clock &clock);

    QString displayName() const;
    const QString &athleteKey() const;
    LocalDateTime sheetDate() const;
    QString authorName() const;
    nlohmann::ordered_json toJson() const;
    // The sheet that toJson() wrote; none when `json` is not one whole (a field of the wrong
    // type, a date that does not parse, a photo that is not base64).
    static std::optional<AthleteSheet> fromJson(const nlohmann::ordered_json &json);

    // Lower-cased display name, trimmed lower-cased surname and first name: what the
    // home grid searches and sorts by. Cached until a field changes.
    const QString &searchName() const;
    const QString &sortSurname() const;
    const QString &sortFirstName() const;

private:
    struct Derived
    {
        QString displayName;
        QString athleteKey;
        QString searchName;
        QString sortSurname;
        QString sortFirstName;
    };
    const Derived &derived() const;

    QString m_id;
    LocalDateTime m_createdAt;
    LocalDateTime m_updatedAt;
    FieldMap m_fields;
    CheckMap m_checks;
    AssessmentMap m_assessments;
    std::optional<QByteArray> m_photoBytes;
    quint64 m_photoRevision = 0;
    QString m_authorFirstName;
    QString m_authorLastName;
    bool m_summary = false;
    bool m_isImported = false;
    mutable std::optional<Derived> m_derived;
};

using SheetPtr = std::shared_ptr<AthleteSheet>;
