/*
 * Holds one assessment sheet: its field texts, checks, scored entries, photo and author, with
 * conversion to and from JSON. The constructor gives a whole sheet an entry for every catalogue
 * item, while a summary stays partial until completeWith() moves the rest in. Names and the key
 * that groups sheets by athlete are worked out from the fields on first use and cached, so changes
 * to a field have to go through setField() or removeField(), which drop the cache. Setting a field
 * or a check also moves the update time; other edits leave that to touch().
 */
#include "models/athlete_sheet.h"

#include "data/assessment_definitions.h"
#include "data/sheet_vocabulary.h"
#include "models/text_rules.h"
#include "platform/clock.h"

#include <atomic>

namespace {

// Atomic, so sheets built on different threads still get different numbers. The first one handed
// out is 1.
quint64 nextPhotoRevision()
{
    static std::atomic<quint64> revision { 0 };
    return ++revision;
}

std::string utf8(const QString &text)
{
    return text.toStdString();
}

} // namespace

nlohmann::ordered_json AssessmentEntry::toJson() const
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["score"] = score;
    json["priority"] = utf8(priority);
    json["notes"] = utf8(notes);
    return json;
}

AthleteSheet::AthleteSheet(Init init)
    : m_id(std::move(init.id))
    , m_createdAt(init.createdAt)
    , m_updatedAt(init.updatedAt)
    , m_fields(std::move(init.fields))
    , m_checks(std::move(init.checks))
    , m_assessments(std::move(init.assessments))
    , m_photoBytes(std::move(init.photoBytes))
    , m_photoRevision(nextPhotoRevision())
    , m_authorFirstName(std::move(init.authorFirstName))
    , m_authorLastName(std::move(init.authorLastName))
    , m_isImported(init.isImported)
    , m_summary(init.summary)
{
    // A summary keeps exactly what it was given, as default entries would look like real unscored
    // ones. completeWith() replaces its assessments later.
    if (m_summary)
        return;
    const auto catalogue = assessmentCatalogue();
    // With an empty map no id can be present yet, so the lookup per item is skipped.
    if (m_assessments.empty()) {
        m_assessments.reserve(catalogue.size());
        for (const auto &definition : catalogue)
            m_assessments.appendUnique(definition.id.toString(), AssessmentEntry {});
        return;
    }
    // Only missing ids are added: entries already given keep their values, and ids outside the
    // catalogue stay in the map.
    for (const auto &definition : catalogue) {
        if (!m_assessments.contains(definition.id))
            m_assessments.appendUnique(definition.id.toString(), AssessmentEntry {});
    }
}

// The caller must pass the same sheet, as the ids are not compared. Id, dates, author and photo
// stay as they are, and the photo keeps its revision, so a picture cached under it still matches.
void AthleteSheet::completeWith(AthleteSheet &&whole)
{
    m_fields = std::move(whole.m_fields);
    m_checks = std::move(whole.m_checks);
    m_assessments = std::move(whole.m_assessments);
    // The names and keys worked out from the summary's fields stay: the fields were the same.
    m_summary = false;
}

// Carries over the listed fields and the photo; checks, scores and author start empty, and the
// constructor then adds the default entries. The id is the moment in microseconds written as text,
// so ids differ as long as the moments do.
AthleteSheet AthleteSheet::newForAthlete(const AthleteSheet &previous, qint64 nowEpochMicros)
{
    const LocalDateTime now = LocalDateTime::fromEpochMicros(nowEpochMicros);
    FieldMap fields;
    // A key the previous sheet lacks is still added, with an empty text.
    for (QStringView key : SheetVocabulary::carriedOverKeys())
        fields.appendUnique(key.toString(), previous.text(key));
    fields.appendUnique(QStringLiteral("dataScheda"), isoDateText(now.date()));
    return AthleteSheet({ .id = QString::number(nowEpochMicros),
        .createdAt = now,
        .updatedAt = now,
        .fields = std::move(fields),
        .photoBytes = previous.photoBytes() });
}

// Takes a new revision even when the bytes are equal or the photo is removed. The update time does
// not move here.
void AthleteSheet::setPhotoBytes(std::optional<QByteArray> bytes)
{
    m_photoBytes = std::move(bytes);
    m_photoRevision = nextPhotoRevision();
}

QString AthleteSheet::text(QStringView key) const
{
    const QString *value = m_fields.find(key);
    return value ? *value : QString();
}

bool AthleteSheet::check(QStringView key) const
{
    const bool *value = m_checks.find(key);
    return value && *value;
}

// The caller edits the entry through the returned reference, which the sheet cannot notice, so
// touch() must be called for the update time to move.
AssessmentEntry &AthleteSheet::entry(const QString &id)
{
    if (AssessmentEntry *entry = m_assessments.find(id))
        return *entry;
    return m_assessments.insertOrAssign(id, AssessmentEntry {});
}

void AthleteSheet::setField(const QString &key, const QString &value, const Clock &clock)
{
    m_fields.insertOrAssign(key, value);
    // References returned earlier by athleteKey(), searchName() and the sort names point into this
    // cache and end with the reset.
    m_derived.reset();
    touch(clock);
}

// Takes no clock and leaves the update time alone, unlike setField().
void AthleteSheet::removeField(QStringView key)
{
    if (m_fields.remove(key))
        m_derived.reset();
}

// The cached names depend on fields only, so the cache can stay.
void AthleteSheet::setCheck(const QString &key, bool value, const Clock &clock)
{
    m_checks.insertOrAssign(key, value);
    touch(clock);
}

void AthleteSheet::touch(const Clock &clock)
{
    m_updatedAt = LocalDateTime::fromEpochMicros(clock.nowEpochMicros());
}

// Fills the mutable cache on the first call after a reset. There is no lock, so a const call can
// write, and threads sharing one sheet need their own synchronisation.
const AthleteSheet::Derived &AthleteSheet::derived() const
{
    if (m_derived)
        return *m_derived;
    Derived d;
    const QString surname = TextRules::trim(text(u"cognome"));
    const QString firstName = TextRules::trim(text(u"nome"));
    // The outer trim removes the joining space when either name is missing: an empty surname and
    // "Anna" give "Anna".
    d.displayName = TextRules::trim(surname + QLatin1Char(' ') + firstName);
    if (d.displayName.isEmpty())
        d.displayName = QStringLiteral("Nuovo atleta");
    d.searchName = d.displayName.toLower();
    d.sortSurname = surname.toLower();
    d.sortFirstName = firstName.toLower();
    // Sheets with the same names share a key whatever their case: "Rossi" and "Anna" give
    // "rossi|anna". Without any name the athlete id is used, and failing that the sheet's own id,
    // so that nameless sheets are not grouped together. The prefixes keep the two kinds of id
    // apart.
    if (!d.sortSurname.isEmpty() || !d.sortFirstName.isEmpty()) {
        d.athleteKey = d.sortSurname + QLatin1Char('|') + d.sortFirstName;
    } else {
        const QString athleteId = TextRules::normalize(text(u"idAtleta"));
        d.athleteKey
            = athleteId.isEmpty() ? QStringLiteral("sheet:") + m_id : QStringLiteral("id:") + athleteId;
    }
    m_derived = std::move(d);
    return *m_derived;
}

QString AthleteSheet::displayName() const
{
    return derived().displayName;
}

const QString &AthleteSheet::athleteKey() const
{
    return derived().athleteKey;
}

const QString &AthleteSheet::searchName() const
{
    return derived().searchName;
}

const QString &AthleteSheet::sortSurname() const
{
    return derived().sortSurname;
}

const QString &AthleteSheet::sortFirstName() const
{
    return derived().sortFirstName;
}

// Follows the same rule as the sort key of the progress table: the field when it parses, otherwise
// the creation time.
LocalDateTime AthleteSheet::sheetDate() const
{
    const QString *text = m_fields.find(u"dataScheda");
    if (text && !text->isEmpty()) {
        if (auto parsed = LocalDateTime::parseIgnoringZone(*text))
            return *parsed;
    }
    return m_createdAt;
}

QString AthleteSheet::authorName() const
{
    return TextRules::trim(m_authorLastName + QLatin1Char(' ') + m_authorFirstName);
}

// The summary flag is not written and fromJson() builds a whole sheet, so only a whole sheet comes
// back as it was.
nlohmann::ordered_json AthleteSheet::toJson() const
{
    using Json = nlohmann::ordered_json;
    Json json = Json::object();
    json["id"] = utf8(m_id);
    json["createdAt"] = utf8(m_createdAt.toString());
    json["updatedAt"] = utf8(m_updatedAt.toString());
    Json fields = Json::object();
    for (const auto &[key, value] : m_fields)
        fields[utf8(key)] = utf8(value);
    json["fields"] = std::move(fields);
    Json checks = Json::object();
    for (const auto &[key, value] : m_checks)
        checks[utf8(key)] = value;
    json["checks"] = std::move(checks);
    Json assessments = Json::object();
    for (const auto &[key, entry] : m_assessments)
        assessments[utf8(key)] = entry.toJson();
    json["assessments"] = std::move(assessments);
    // null stands for no photo, while a photo of zero bytes is written as an empty string, so
    // reading can tell them apart.
    json["photo"] = m_photoBytes ? Json(m_photoBytes->toBase64().toStdString()) : Json(nullptr);
    json["authorFirstName"] = utf8(m_authorFirstName);
    json["authorLastName"] = utf8(m_authorLastName);
    json["isImported"] = m_isImported;
    return json;
}

// All or nothing: one bad value refuses the whole sheet. Top-level members with unknown names are
// ignored.
std::optional<AthleteSheet> AthleteSheet::fromJson(const nlohmann::ordered_json &json)
{
    auto text = [](const nlohmann::ordered_json &value) -> std::optional<QString> {
        if (!value.is_string())
            return std::nullopt;
        return QString::fromStdString(value.get_ref<const std::string &>());
    };
    auto member = [&json](const char *name) -> const nlohmann::ordered_json & {
        // A shared null value that outlives the call, so a reference can be returned for an absent
        // member too.
        static const nlohmann::ordered_json missing;
        const auto it = json.find(name);
        return it == json.end() ? missing : *it;
    };
    if (!json.is_object())
        return std::nullopt;
    const auto id = text(member("id"));
    const auto created = text(member("createdAt"));
    const auto updated = text(member("updatedAt"));
    const auto authorFirst = text(member("authorFirstName"));
    const auto authorLast = text(member("authorLastName"));
    const auto createdAt = created ? LocalDateTime::parse(*created) : std::nullopt;
    const auto updatedAt = updated ? LocalDateTime::parse(*updated) : std::nullopt;
    const auto &fieldsJson = member("fields");
    const auto &checksJson = member("checks");
    const auto &assessmentsJson = member("assessments");
    const auto &photoJson = member("photo");
    const auto &importedJson = member("isImported");
    // An absent member arrives as null and fails its type check. The photo is the exception: null
    // is valid there, so a missing photo reads as none.
    if (!id || id->isEmpty() || !createdAt || !updatedAt || !authorFirst || !authorLast
        || !fieldsJson.is_object() || !checksJson.is_object() || !assessmentsJson.is_object()
        || !(photoJson.is_null() || photoJson.is_string()) || !importedJson.is_boolean())
        return std::nullopt;

    Init init { .id = *id, .createdAt = *createdAt, .updatedAt = *updatedAt, .fields = {} };
    for (const auto &[key, value] : fieldsJson.items()) {
        const auto fieldText = text(value);
        if (!fieldText)
            return std::nullopt;
        init.fields.insertOrAssign(QString::fromStdString(key), *fieldText);
    }
    for (const auto &[key, value] : checksJson.items()) {
        if (!value.is_boolean())
            return std::nullopt;
        init.checks.insertOrAssign(QString::fromStdString(key), value.get<bool>());
    }
    for (const auto &[key, value] : assessmentsJson.items()) {
        // Only integers pass: 3 is accepted and 3.0 is refused. The range is not checked here.
        if (!value.is_object() || !value.contains("score") || !value["score"].is_number_integer())
            return std::nullopt;
        const auto priority = value.contains("priority") ? text(value["priority"]) : std::nullopt;
        const auto notes = value.contains("notes") ? text(value["notes"]) : std::nullopt;
        if (!priority || !notes)
            return std::nullopt;
        init.assessments.insertOrAssign(
            QString::fromStdString(key), AssessmentEntry { value["score"].get<int>(), *priority, *notes });
    }
    if (photoJson.is_string()) {
        // Without the abort flag Qt would skip invalid characters and return whatever bytes were
        // left.
        const auto decoded = QByteArray::fromBase64Encoding(
            QByteArray::fromStdString(photoJson.get_ref<const std::string &>()),
            QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::nullopt;
        init.photoBytes = *decoded;
    }
    init.authorFirstName = *authorFirst;
    init.authorLastName = *authorLast;
    init.isImported = importedJson.get<bool>();
    // The constructor adds entries for catalogue items the JSON lacks and gives the photo a new
    // revision.
    return AthleteSheet(std::move(init));
}
