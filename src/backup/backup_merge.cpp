/*
 * Compares a parsed backup with the local database, decides which sheets to add or replace, and
 * writes them. Planning gives each local sheet an identity key, looks up each backup sheet by the
 * same kind of key and sorts it into additions, newer copies or sheets already present. Writing
 * then walks the lists and sends sheet, photo and child rows through one reused RowInsert. A plan
 * names sheets by their index in the payload, so it has meaning only together with the payload it
 * was made from. The functions that write open their transaction before planning, so the decision
 * and the writes rest on the same state of the database.
 */
#include "backup/backup_merge.h"

#include "backup/backup_merge_rules.h"
#include "backup/backup_payload.h"
#include "database/schema_names.h"
#include "database/sqlite.h"
#include "models/local_date_time.h"
#include "platform/clock.h"
#include "repositories/backup_tables.h"
#include "repositories/settings_repository.h"
#include "repositories/sheet_repository.h"

#include <QString>
#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

namespace {

using namespace Schema;
namespace Rules = BackupMergeRules;
using BackupMerge::PlannedSheet;

[[noreturn]] void fail(const std::string &message)
{
    throw std::runtime_error(message);
}

using Value = BackupPayload::Value;
using Kind = BackupPayload::Kind;

// The value is a view of the caller's text, not a copy, so that text must outlive every use of the
// value. In add() the new id and the planned author live until the last insert has run.
Value textValue(std::string_view text)
{
    Value value;
    value.kind = Kind::Text;
    value.data = text;
    return value;
}

Value integerValue(std::int64_t number)
{
    Value value;
    value.kind = Kind::Integer;
    value.integer = number;
    return value;
}

// Binds a payload value to a column. JSON booleans go in as 1 and 0; objects other than
// {"bytes": text}, and arrays, fit no column.
void bind(Sqlite::Statement &statement, int index, const Value &value, std::string_view member)
{
    switch (value.kind) {
    case Kind::Null:
        statement.bindNull(index);
        return;
    case Kind::False:
    case Kind::True:
        statement.bind(index, qint64(value.kind == Kind::True ? 1 : 0));
        return;
    case Kind::Integer:
        statement.bind(index, qint64(value.integer));
        return;
    case Kind::Unsigned:
        // Numbers up to 9223372036854775807 fit a signed 64-bit column and stay exact. The next
        // one, 9223372036854775808, is bound as a double instead of wrapping to a negative number.
        // appendCanonical() splits at the same point, so the two must change together.
        if (value.unsignedInteger <= std::uint64_t(std::numeric_limits<qint64>::max()))
            statement.bind(index, qint64(value.unsignedInteger));
        else
            statement.bind(index, double(value.unsignedInteger));
        return;
    case Kind::Float:
        statement.bind(index, value.real);
        return;
    case Kind::Text:
        statement.bind(index, value.data);
        return;
    case Kind::Bytes:
        // fromRawData() does not copy, so the payload's bytes must stay in place until the
        // statement has run. RowInsert::run() binds and runs in one go, which keeps to this.
        statement.bindBlob(index, QByteArray::fromRawData(value.data.data(), qsizetype(value.data.size())));
        return;
    case Kind::Unsupported:
        // Leaves the switch and reaches the failure below. The exception passes through write()
        // before any commit, so one such value stops the whole merge.
        break;
    }
    fail("Valore non supportato per la colonna \"" + std::string(member) + "\"");
}

// One insert of a row whose members name the columns.
class RowInsert
{
public:
    // Clearing a vector keeps its capacity, so one RowInsert can serve many rows without
    // allocating anew for each.
    void clear()
    {
        m_names.clear();
        m_values.clear();
    }
    void add(std::string_view name, const Value &value)
    {
        m_names.push_back(name);
        m_values.push_back(value);
    }
    // Values are bound by position, counted from 1, while the column list comes from the names, so
    // the two vectors must stay in step; add() grows both together. The statement is asked for
    // again on each run because two rows of one table may name different columns.
    void run(BackupTables::Inserter &inserter, const char *table) const
    {
        Sqlite::Statement &statement = inserter.statement(table, m_names);
        for (std::size_t i = 0; i < m_values.size(); ++i)
            bind(statement, int(i + 1), m_values[i], m_names[i]);
        statement.run();
    }

private:
    // Views of names held elsewhere, in the payload or in the schema constants. They must stay
    // valid until run() has finished.
    std::vector<std::string_view> m_names;
    std::vector<Value> m_values;
};

// Appends a value in a form that compares equal for equal values, whether read from a backup
// or from a column: JSON booleans count as the integers they are stored as.
void appendCanonical(std::string &out, const Value &value)
{
    // The tag keeps types apart: integer 1 becomes "i1", floating 1.0 becomes "f1" and text "1"
    // becomes "t1", so none of them equal each other. The 32 characters are enough for any 64-bit
    // integer, at most 20, and for the shortest form of any double, at most 24.
    const auto number = [&out](auto n, char tag) {
        char text[32];
        const auto end = std::to_chars(text, text + sizeof text, n).ptr;
        out += tag;
        out.append(text, end);
    };
    switch (value.kind) {
    case Kind::Null:
        out += 'n';
        return;
    case Kind::False:
        out += "i0";
        return;
    case Kind::True:
        out += "i1";
        return;
    case Kind::Integer:
        number(value.integer, 'i');
        return;
    case Kind::Unsigned:
        if (value.unsignedInteger <= std::uint64_t(std::numeric_limits<qint64>::max()))
            number(value.unsignedInteger, 'i');
        else
            number(double(value.unsignedInteger), 'f');
        return;
    case Kind::Float:
        number(value.real, 'f');
        return;
    case Kind::Text:
        out += 't';
        out += value.data;
        return;
    case Kind::Bytes:
        out += 'b';
        out += value.data;
        return;
    case Kind::Unsupported:
        break;
    }
    // columnValue() yields no value with this tag, so a backup row holding such a member cannot
    // match a local one.
    out += 'u';
}

// A column's value as a payload value; `bytes` keeps a blob's bytes alive.
Value columnValue(const Sqlite::Statement &statement, int column, QByteArray &bytes)
{
    Value value;
    switch (statement.columnType(column)) {
    case Sqlite::ColumnType::Integer:
        value.kind = Kind::Integer;
        value.integer = statement.int64(column);
        break;
    case Sqlite::ColumnType::Float:
        value.kind = Kind::Float;
        value.real = statement.real(column);
        break;
    case Sqlite::ColumnType::Text:
        value.kind = Kind::Text;
        // The text is a view into the statement, so it has to be used before the next step().
        // localContent() turns each row into its canonical text first and steps afterwards.
        value.data = statement.textView(column);
        break;
    case Sqlite::ColumnType::Blob:
        bytes = statement.blob(column);
        value.kind = Kind::Bytes;
        value.data = std::string_view(bytes.constData(), std::size_t(bytes.size()));
        break;
    case Sqlite::ColumnType::Null:
        // The kind is left as a new Value has it, which is null.
        break;
    }
    return value;
}

// A child row as one text: its members but the sheet's id, by name, so that the order a
// backup lists them in does not count.
using Member = std::pair<std::string_view, Value>;
// Sorts the caller's list in place. A row listing b = 2 before a = "x" becomes a, \x1f, "tx",
// \x1e, b, \x1f, "i2", \x1e. A null member still adds its name and an "n", so it is not the same
// as a member that is left out.
std::string canonicalRow(std::vector<Member> &members)
{
    std::sort(members.begin(), members.end(),
        [](const Member &a, const Member &b) { return a.first < b.first; });
    std::string text;
    for (const auto &[name, value] : members) {
        text += name;
        text += '\x1f';
        appendCanonical(text, value);
        text += '\x1e';
    }
    return text;
}

// The rows of each child table of a sheet, each as its canonical text, sorted.
using SheetContent = std::array<std::vector<std::string>, std::size(childTables)>;

SheetContent backupContent(const BackupPayload &payload, const BackupPayload::Sheet &sheet)
{
    SheetContent content;
    std::vector<Member> members;
    for (std::size_t table = 0; table < std::size(childTables); ++table) {
        // Throws when this child table of the backup is faulty. While planning, the exception ends
        // in plan(), which then does not offer the sheet as a newer copy.
        const std::span<const BackupPayload::Row> rows = payload.children(table, sheet.id);
        content[table].reserve(rows.size());
        for (const BackupPayload::Row &child : rows) {
            members.clear();
            // The owner's id is left out because the same sheet may have different ids in the
            // backup and in the database.
            payload.forEachMember(child, [&](std::string_view name, const Value &value) {
                if (name != Fields::athleteId)
                    members.emplace_back(name, value);
            });
            content[table].push_back(canonicalRow(members));
        }
        // Sorting makes the order of rows irrelevant, yet repeated rows still count: two equal
        // rows on one side and one on the other make the contents differ.
        std::sort(content[table].begin(), content[table].end());
    }
    return content;
}

SheetContent localContent(Sqlite::Connection &connection, const std::string &sheetId)
{
    SheetContent content;
    std::vector<Member> members;
    // Owns the column names that the members below merely view, so it is filled before any row is
    // read and stays unchanged while rows are read.
    std::vector<std::string> names;
    std::vector<QByteArray> blobs;
    for (std::size_t table = 0; table < std::size(childTables); ++table) {
        Sqlite::Statement &statement = connection.cached(
            sql({ "SELECT * FROM ", childTables[table], " WHERE ", Fields::athleteId, " = ?" }));
        statement.bind(1, sheetId);
        names.clear();
        for (int column = 0; column < statement.columnCount(); ++column)
            names.push_back(statement.columnName(column).toStdString());
        // One buffer for each column, so that two blobs in the same row do not overwrite each
        // other before the row has become text.
        blobs.resize(names.size());
        while (statement.step()) {
            members.clear();
            for (int column = 0; column < int(names.size()); ++column) {
                if (names[column] != Fields::athleteId)
                    members.emplace_back(names[column], columnValue(statement, column, blobs[column]));
            }
            content[table].push_back(canonicalRow(members));
        }
        // Must be the same ordering as in backupContent(), since the two results are compared
        // element by element.
        std::sort(content[table].begin(), content[table].end());
    }
    return content;
}

std::optional<LocalDateTime> backupUpdatedAt(const BackupPayload &payload, const BackupPayload::Sheet &sheet)
{
    // Gives no time when the member is absent, null, not text or not a time that parses. plan()
    // then keeps the local sheet, so each sheet it lists as newer has this member as text, and
    // replace() relies on that.
    const std::optional<Value> value = payload.member(sheet.row, Sheets::updatedAt);
    if (!value || value->kind != Kind::Text)
        return std::nullopt;
    return LocalDateTime::parse(
        QString::fromUtf8(value->data.data(), qsizetype(value->data.size())));
}

// The backup's photo of a sheet, null when it has none.
Value backupPhoto(const BackupPayload &payload, const BackupPayload::Sheet &sheet)
{
    return payload.member(sheet.row, Sheets::photo).value_or(Value {});
}

// Whether the backup's copy of a sheet held on both sides says something the local one does
// not: another field, check or assessment, or another photo (a backup without one leaves the
// local photo be).
bool contentDiffers(Sqlite::Connection &connection, const BackupPayload &payload,
    const BackupPayload::Sheet &sheet, const std::string &localId)
{
    // The photo is compared first, and a difference there gives the answer without reading any
    // child table. Other members of the sheet's own row are not compared; replace() does not copy
    // them either, apart from the time of the last change.
    const Value photo = backupPhoto(payload, sheet);
    if (photo.kind != Kind::Null) {
        Sqlite::Statement &statement = connection.cached(
            sql({ "SELECT ", Photos::photo, " FROM ", Photos::table, " WHERE ", Photos::sheetId, " = ?" }));
        statement.bind(1, localId);
        // The backup has a photo and the local sheet has no row for one, which is already a
        // difference.
        if (!statement.step())
            return true;
        QByteArray bytes;
        std::string local, incoming;
        appendCanonical(local, columnValue(statement, 0, bytes));
        appendCanonical(incoming, photo);
        if (local != incoming)
            return true;
    }
    return backupContent(payload, sheet) != localContent(connection, localId);
}

Rules::Author localTechnician(Sqlite::Connection &connection)
{
    // A missing setting reads as an empty text. With neither name set, an incoming author with any
    // name at all differs from the local technician, so the sheet is flagged as imported.
    const auto localSetting = [&connection](const char *key) {
        return SettingsRepository::read(connection, QLatin1String(key)).value_or(QString()).toStdString();
    };
    return { localSetting(SettingKeys::technicianFirstName), localSetting(SettingKeys::technicianLastName) };
}

// `sheet.id` finds the rows in the backup, while `sheetId` is what gets written as their owner:
// the new id for an added sheet, the local id for a replaced one. Every row found here has the
// owner member, because the payload groups rows by it.
void insertChildren(BackupTables::Inserter &inserter, RowInsert &insert, const BackupPayload &payload,
    const BackupPayload::Sheet &sheet, const Value &sheetId)
{
    for (std::size_t table = 0; table < std::size(childTables); ++table) {
        for (const BackupPayload::Row &child : payload.children(table, sheet.id)) {
            insert.clear();
            payload.forEachMember(child, [&](std::string_view name, const Value &value) {
                insert.add(name, name == Fields::athleteId ? sheetId : value);
            });
            insert.run(inserter, childTables[table]);
        }
    }
}

void insertPhoto(BackupTables::Inserter &inserter, RowInsert &insert, const Value &sheetId, const Value &photo)
{
    // Discards whatever the shared RowInsert held, so the caller must have run its own row before
    // coming here.
    insert.clear();
    insert.add(Photos::sheetId, sheetId);
    insert.add(Photos::photo, photo);
    insert.run(inserter, Photos::table);
}

// Adds one sheet under a new id.
void add(BackupTables::Inserter &inserter, RowInsert &insert, const BackupPayload &payload,
    const PlannedSheet &planned, const std::string &newId)
{
    const BackupPayload::Sheet &sheet = payload.sheets()[planned.sheet];
    const Value newIdValue = textValue(newId);
    const Value authorFirst = textValue(planned.author.first);
    const Value authorLast = textValue(planned.author.last);
    const Value imported = integerValue(planned.imported ? 1 : 0);

    insert.clear();
    bool hasFirst = false, hasLast = false, hasImported = false;
    Value photo;
    payload.forEachMember(sheet.row, [&](std::string_view name, const Value &value) {
        // Points at the backup's value unless one of the branches below puts the merge's own in
        // its place. Members that match no branch are copied as they are.
        const Value *bound = &value;
        if (name == Sheets::photo) {
            // Stored in the table of photos, once the sheet's row is there.
            photo = value;
            return;
        }
        if (name == Sheets::id) {
            bound = &newIdValue;
        } else if (name == Sheets::authorFirstName) {
            bound = &authorFirst;
            hasFirst = true;
        } else if (name == Sheets::authorLastName) {
            bound = &authorLast;
            hasLast = true;
        } else if (name == Sheets::isImported) {
            bound = &imported;
            hasImported = true;
        }
        insert.add(name, *bound);
    });
    // A backup may leave out the author or the flag, and the planned values must be stored even
    // so. Adding them unconditionally would name a column twice whenever the backup does have the
    // member.
    if (!hasFirst)
        insert.add(Sheets::authorFirstName, authorFirst);
    if (!hasLast)
        insert.add(Sheets::authorLastName, authorLast);
    if (!hasImported)
        insert.add(Sheets::isImported, imported);
    // The photo and the child rows carry the new id as their owner, so the sheet's own row goes in
    // first. It must also run before insertPhoto() and insertChildren(), which clear the shared
    // RowInsert.
    insert.run(inserter, Sheets::table);
    if (photo.kind != Kind::Null)
        insertPhoto(inserter, insert, newIdValue, photo);
    insertChildren(inserter, insert, payload, sheet, newIdValue);
}

// Replaces a local sheet's rows with the backup's copy: its id, author, flag and creation stay,
// its photo too unless the backup has one, and it takes the backup's last change.
void replace(Sqlite::Connection &connection, BackupTables::Inserter &inserter, RowInsert &insert,
    const BackupPayload &payload, const PlannedSheet &planned)
{
    const BackupPayload::Sheet &sheet = payload.sheets()[planned.sheet];
    // Each child table is emptied for this sheet before the backup's rows go in, since otherwise
    // old and new rows would stand side by side. The caller's transaction covers both halves, so a
    // failing insert does not leave the sheet without its rows.
    for (const char *table : childTables) {
        Sqlite::Statement &remove
            = connection.cached(sql({ "DELETE FROM ", table, " WHERE ", Fields::athleteId, " = ?" }));
        remove.bind(1, planned.localId);
        remove.run();
    }
    const Value localId = textValue(planned.localId);
    insertChildren(inserter, insert, payload, sheet, localId);
    const Value photo = backupPhoto(payload, sheet);
    // Without a photo in the backup nothing is deleted here, which is how the local one survives.
    if (photo.kind != Kind::Null) {
        Sqlite::Statement &remove = connection.cached(
            sql({ "DELETE FROM ", Photos::table, " WHERE ", Photos::sheetId, " = ?" }));
        remove.bind(1, planned.localId);
        remove.run();
        insertPhoto(inserter, insert, localId, photo);
    }
    Sqlite::Statement &touch = connection.cached(
        sql({ "UPDATE ", Sheets::table, " SET ", Sheets::updatedAt, " = ? WHERE ", Sheets::id, " = ?" }));
    // The member is read without a check because plan() lists a sheet as newer only after parsing
    // this very text. Storing it makes both times equal, so planning the same backup again no
    // longer finds the sheet newer.
    bind(touch, 1, *payload.member(sheet.row, Sheets::updatedAt), Sheets::updatedAt);
    touch.bind(2, planned.localId);
    touch.run();
}

// Writes a plan inside the caller's transaction.
int write(Sqlite::Connection &connection, const BackupPayload &payload, const BackupMerge::Plan &plan,
    bool replaceNewer, const Clock &clock, const BackupMerge::Progress &progress)
{
    BackupTables::Inserter inserter(connection);
    RowInsert insert;
    // Replacements count towards the total only when they will be carried out; otherwise the
    // progress would stop short of the end.
    const std::size_t total = plan.additions.size() + (replaceNewer ? plan.newer.size() : 0);
    // Keeps the number of reports low: 1000 sheets give a step of 10 and so 100 reports, 250 give
    // a step of 2 and so 125. Below 200 sheets the step is 1, and the lower bound keeps the
    // remainder in step() from dividing by zero.
    const std::size_t progressEvery = std::max<std::size_t>(1, total / 100);
    std::size_t done = 0;
    // Reports before the sheet is written, so the first report is 0. With nothing to write it does
    // not run at all, and the division by a zero total does not arise.
    const auto step = [&] {
        if (progress && done % progressEvery == 0)
            progress(double(done) / double(total));
        ++done;
    };
    int importedCount = 0;
    for (const PlannedSheet &planned : plan.additions) {
        step();
        // The clock may give the same microsecond for several sheets, so the running count is what
        // keeps ids apart within one merge: the same instant gives ids ending in _0, _1 and _2.
        add(inserter, insert, payload, planned, Rules::importedId(clock.nowEpochMicros(), importedCount));
        ++importedCount;
    }
    if (replaceNewer) {
        for (const PlannedSheet &planned : plan.newer) {
            step();
            replace(connection, inserter, insert, payload, planned);
        }
    }
    // Reported for an empty plan too, and before the caller commits.
    if (progress)
        progress(1);
    return int(done);
}

} // namespace

namespace BackupMerge {

std::set<std::string> existingKeys(Sqlite::Connection &connection)
{
    std::set<std::string> keys;
    for (const BackupTables::LocalSheet &sheet : BackupTables::localSheets(connection)) {
        // A fresh one for each sheet, because take() remembers which fields it has already filled.
        Rules::IdentityFields identity;
        for (const auto &[fieldKey, value] : sheet.identityFields)
            identity.take(fieldKey, value);
        // Local authors count as stored: no fallback, no stand-in name.
        keys.insert(Rules::key(identity, Rules::Author { sheet.authorFirst, sheet.authorLast }));
    }
    return keys;
}

Plan plan(Sqlite::Connection &connection, const BackupPayload &payload)
{
    return plan(connection, payload, Newer::Find);
}

Plan plan(Sqlite::Connection &connection, const BackupPayload &payload, Newer newer)
{
    const Rules::Author technician = localTechnician(connection);
    // The local sheet of each identity key; a key two local sheets share names neither, so
    // that no newer copy is ever offered for the wrong one.
    std::vector<BackupTables::LocalSheet> locals = BackupTables::localSheets(connection);
    // The pointers lead into `locals`, which must not grow or be reordered while this map is in
    // use.
    std::unordered_map<std::string, const BackupTables::LocalSheet *> localByKey;
    localByKey.reserve(locals.size());
    for (const BackupTables::LocalSheet &sheet : locals) {
        Rules::IdentityFields identity;
        for (const auto &[fieldKey, value] : sheet.identityFields)
            identity.take(fieldKey, value);
        // Local authors count as stored: no fallback, no stand-in name.
        const auto [it, added]
            = localByKey.emplace(Rules::key(identity, Rules::Author { sheet.authorFirst, sheet.authorLast }), &sheet);
        // The key stays in the map with a null pointer rather than being erased. For local keys A,
        // B, A the entry for A is null and B leads to its sheet, so a backup sheet with key A
        // still counts as present instead of being added.
        if (!added)
            it->second = nullptr;
    }

    Plan result;
    std::unordered_set<std::string> seen;
    for (std::size_t index = 0; index < payload.sheets().size(); ++index) {
        const BackupPayload::Sheet &sheet = payload.sheets()[index];
        // Settled before the key is built, because the author, with its fallback to the backup's
        // technician, is part of the identity.
        Rules::Author author = Rules::incomingAuthor(sheet.authorFirst, sheet.authorLast, payload.technician());
        std::string key = Rules::key(payload.identity(sheet.id), author);
        // A later twin within the same backup is left out too.
        if (!seen.insert(key).second) {
            // Counts even when the first twin is to be added. A backup with keys A, A, B against a
            // database holding B gives one addition and a count of 2.
            ++result.alreadyPresent;
            continue;
        }
        const auto local = localByKey.find(key);
        if (local == localByKey.end()) {
            // Worked out on its own line because the next one moves the author away.
            const bool imported = Rules::isImported(author, technician);
            result.additions.push_back({ index, std::move(author), imported, {} });
            continue;
        }
        ++result.alreadyPresent;
        // A key shared by several local sheets, or a caller who does not want newer copies, ends
        // here, before any time is parsed or any child row read.
        if (!local->second || newer == Newer::Skip)
            continue;
        const std::optional<LocalDateTime> changed = backupUpdatedAt(payload, sheet);
        const std::optional<LocalDateTime> localChanged
            = LocalDateTime::parse(QString::fromStdString(local->second->updatedAt));
        // Equal times keep the local sheet, and so does a time missing or unreadable on either
        // side.
        if (!changed || !localChanged || *changed <= *localChanged)
            continue;
        try {
            // The author and the false flag only fill the entry: replace() leaves the local
            // sheet's own author and flag alone.
            if (contentDiffers(connection, payload, sheet, local->second->id))
                result.newer.push_back({ index, std::move(author), false, local->second->id });
        } catch (const std::exception &) {
            // A copy whose rows cannot be read is never offered in place of a sound one.
        }
    }
    return result;
}

int apply(Sqlite::Connection &connection, const BackupPayload &payload, const Plan &expected,
    bool replaceNewer, const Clock &clock, const Progress &progress)
{
    // An immediate transaction takes SQLite's write lock at once, so no other connection can
    // change the database between the new plan and the writes. The comparison covers authors,
    // flags and local ids as well as the choice of sheets, so a changed technician name in the
    // settings can also make it fail.
    Sqlite::Transaction transaction(connection, Sqlite::Transaction::Mode::Immediate);
    // Planned again as the expected plan was: one made without looking for newer sheets has none.
    if (plan(connection, payload, expected.newer.empty() ? Newer::Skip : Newer::Find) != expected)
        fail("Il database è cambiato dopo l’anteprima: ripeti l’importazione");
    const int written = write(connection, payload, expected, replaceNewer, clock, progress);
    transaction.commit();
    // Done after the commit, so a failed write does not get this far. Added sheets alone do not
    // call for it; replaced ones may have had their photo exchanged.
    if (replaceNewer && !expected.newer.empty())
        SheetRepository::forgetStoredPhotos(connection);
    return written;
}

int merge(Sqlite::Connection &connection, const BackupPayload &payload, const Clock &clock,
    const Progress &progress)
{
    // There is no earlier plan to compare with here: the plan is made inside the transaction and
    // written at once. Newer copies are neither looked for nor replaced, so the result counts
    // additions alone.
    Sqlite::Transaction transaction(connection, Sqlite::Transaction::Mode::Immediate);
    const int inserted
        = write(connection, payload, plan(connection, payload, Newer::Skip), false, clock, progress);
    transaction.commit();
    return inserted;
}

int mergeText(Sqlite::Connection &connection, const QByteArray &payload, const Clock &clock)
{
    // The payload is parsed before merge() opens its transaction, so an unreadable text fails
    // without touching the database. The temporary lives until merge() returns, which keeps the
    // views into it valid.
    return merge(connection, BackupPayload(payload), clock);
}

} // namespace BackupMerge

