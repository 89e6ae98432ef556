/*
 * Stores athlete sheets in SQLite as one row per sheet plus one row per field, check and
 * assessment, and rebuilds them from there. The calls that return a QFuture pass a lambda to the
 * database's run and work on the connection it hands over; the static overloads hold the steps for
 * loading and saving. Loading reads the sheet rows first, attaches the rows of the three child
 * tables through SheetIndex while KeyPool shares the key strings, and last turns the collected
 * Init records into shared sheets. Saving overwrites the whole sheet inside one transaction.
 */
#include "repositories/athlete_repository.h"

#include "database/app_database.h"

#include <QHash>
#include <string>
#include <unordered_map>

namespace {

using Sqlite::ColumnType;

// Names the column as table.column, so a null in the value column of athlete_fields gives "Valore
// non valido in athlete_fields.value". Being noreturn, it lets dateTimeColumn end on this call
// without returning a value.
[[noreturn]] void badValue(const char *table, const char *column)
{
    throw std::runtime_error(std::string("Valore non valido in ") + table + "." + column);
}

// Takes the parsed value only if the column holds text and the parse succeeds; null, a number and
// unparsable text all fall through to the exception. The table name in the message is fixed, so
// this fits columns of athlete_sheets alone.
LocalDateTime dateTimeColumn(const Sqlite::Statement &statement, int column, const char *name)
{
    if (statement.columnType(column) == ColumnType::Text) {
        if (auto parsed = LocalDateTime::parse(statement.text(column)))
            return *parsed;
    }
    badValue("athlete_sheets", name);
}

// The stored type is checked before reading because text() gives "" for a NULL, which would hide a
// missing value.
QString textColumn(const Sqlite::Statement &statement, int column, const char *table, const char *name)
{
    if (statement.columnType(column) != ColumnType::Text)
        badValue(table, name);
    return statement.text(column);
}

// Keys repeat across thousands of sheets: one shared QString per distinct key saves an
// allocation and a UTF-8 decode per row.
class KeyPool
{
public:
    // Looks the bytes up without building a std::string and decodes the UTF-8 only the first time
    // a key is seen. The reference stays valid as long as the pool lives, because an unordered_map
    // does not move its elements when it grows.
    const QString &get(std::string_view utf8)
    {
        auto it = m_keys.find(utf8);
        if (it == m_keys.end())
            it = m_keys.emplace(std::string(utf8), QString::fromUtf8(utf8.data(), qsizetype(utf8.size())))
                     .first;
        return it->second;
    }

private:
    // is_transparent here and std::equal_to<> in the map work as a pair: both are needed for find
    // to accept a string_view directly.
    struct Hash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    std::unordered_map<std::string, QString, Hash, std::equal_to<>> m_keys;
};

// Finds the sheet a child row belongs to. A sheet's rows are stored together, so the
// previous row's sheet is checked before the lookup.
class SheetIndex
{
public:
    // Maps each id, in UTF-8, to its position in the vector. The vector must be complete by now: a
    // sheet added later would be unknown here, and growth could leave m_last pointing at freed
    // memory.
    explicit SheetIndex(std::vector<AthleteSheet::Init> &sheets)
        : m_sheets(sheets)
    {
        m_byId.reserve(qsizetype(sheets.size()));
        for (std::size_t i = 0; i < sheets.size(); ++i)
            m_byId.insert(sheets[i].id.toUtf8(), qsizetype(i));
    }

    // Returns null when no loaded sheet has the id and throws when the id is not text. For rows
    // with the ids A, A, B the hash is asked for the first A and for B, while the second A is
    // answered from m_last.
    AthleteSheet::Init *find(const Sqlite::Statement &statement, int column, const char *table)
    {
        if (statement.columnType(column) != ColumnType::Text)
            badValue(table, "athlete_id");
        const std::string_view id = statement.textView(column);
        if (m_last && id == std::string_view(m_lastId.constData(), std::size_t(m_lastId.size())))
            return m_last;
        // The id is copied because the view belongs to the current row and does not outlast the
        // next step.
        m_lastId = QByteArray(id.data(), qsizetype(id.size()));
        const auto it = m_byId.constFind(m_lastId);
        m_last = it == m_byId.cend() ? nullptr : &m_sheets[std::size_t(*it)];
        return m_last;
    }

private:
    std::vector<AthleteSheet::Init> &m_sheets;
    QHash<QByteArray, qsizetype> m_byId;
    QByteArray m_lastId;
    // Null before the first find and after an id without a sheet; in both cases the next call goes
    // to the hash, whatever m_lastId holds.
    AthleteSheet::Init *m_last = nullptr;
};

// Must run inside the caller's transaction: between the deletes and the last insert the stored
// sheet is incomplete. The sheet row is written first, so that the child rows have a parent to
// refer to.
void writeSheet(Sqlite::Connection &connection, const AthleteSheet &sheet)
{
    auto &row
        = connection.cached("INSERT OR REPLACE INTO athlete_sheets (id, created_at, updated_at, photo, "
                            "author_first_name, author_last_name, is_imported) VALUES (?, ?, ?, ?, ?, ?, ?)");
    row.bind(1, sheet.id());
    row.bind(2, sheet.createdAt().toString());
    row.bind(3, sheet.updatedAt().toString());
    // A missing photo is stored as NULL, which the load reads back as no photo rather than as an
    // empty one.
    if (sheet.photoBytes())
        row.bindBlob(4, *sheet.photoBytes());
    else
        row.bindNull(4);
    row.bind(5, sheet.authorFirstName());
    row.bind(6, sheet.authorLastName());
    row.bind(7, qint64(sheet.isImported() ? 1 : 0));
    row.run();

    // The old child rows go before the new ones are inserted, so a key the sheet no longer has
    // does not survive the save.
    for (const char *sql : { "DELETE FROM athlete_fields WHERE athlete_id = ?",
             "DELETE FROM athlete_checks WHERE athlete_id = ?",
             "DELETE FROM assessments WHERE athlete_id = ?" }) {
        auto &remove = connection.cached(sql);
        remove.bind(1, sheet.id());
        remove.run();
    }

    auto &field
        = connection.cached("INSERT INTO athlete_fields (athlete_id, field_key, value) VALUES (?, ?, ?)");
    // One insert statement is run again for each field. SQLite refuses new bindings on a statement
    // that has run and not been reset, hence the reset at the top of each pass.
    for (const auto &[key, value] : sheet.fields()) {
        field.reset();
        field.bind(1, sheet.id());
        field.bind(2, key);
        field.bind(3, value);
        field.run();
    }
    auto &check
        = connection.cached("INSERT INTO athlete_checks (athlete_id, check_key, value) VALUES (?, ?, ?)");
    for (const auto &[key, value] : sheet.checks()) {
        check.reset();
        check.bind(1, sheet.id());
        check.bind(2, key);
        // Stored as 1 or 0; the load accepts only the integer 1 as true.
        check.bind(3, qint64(value ? 1 : 0));
        check.run();
    }
    auto &assessment = connection.cached(
        "INSERT INTO assessments (athlete_id, assessment_id, score, priority, notes) VALUES (?, ?, ?, ?, ?)");
    for (const auto &[id, entry] : sheet.assessments()) {
        assessment.reset();
        assessment.bind(1, sheet.id());
        assessment.bind(2, id);
        assessment.bind(3, qint64(entry.score));
        assessment.bind(4, entry.priority);
        assessment.bind(5, entry.notes);
        assessment.run();
    }
}

} // namespace

// The database is held by pointer and must outlive the repository. The lambdas passed to run
// capture no repository, so this object itself may go away before they finish.
AthleteRepository::AthleteRepository(AppDatabase &database)
    : m_database(&database)
{ }

AthleteRepository::AthleteRepository()
    : AthleteRepository(AppDatabase::instance())
{ }

QFuture<std::vector<SheetPtr>> AthleteRepository::findAll() const
{
    return m_database->run([](Sqlite::Connection &connection) { return findAll(connection); });
}

// The lambda owns its copy, so the caller may go on editing the sheet or drop it while the save is
// pending.
QFuture<void> AthleteRepository::save(const AthleteSheet &sheet) const
{
    return m_database->run(
        [snapshot = sheet](Sqlite::Connection &connection) { save(connection, snapshot); });
}

// A single DELETE is atomic in SQLite by itself, so no explicit transaction is opened.
QFuture<void> AthleteRepository::remove(const QString &id) const
{
    return m_database->run([id](Sqlite::Connection &connection) {
        auto &statement = connection.cached("DELETE FROM athlete_sheets WHERE id = ?");
        statement.bind(1, id);
        statement.run();
    });
}

void AthleteRepository::save(Sqlite::Connection &connection, const AthleteSheet &sheet)
{
    // Immediate takes SQLite's write lock at the start instead of at the first write. The commit
    // is reached only if each statement before it succeeded.
    Sqlite::Transaction transaction(connection, Sqlite::Transaction::Mode::Immediate);
    writeSheet(connection, sheet);
    transaction.commit();
}

// The order of the result comes from the first query alone. The child queries need no ORDER BY to
// find their sheets, because SheetIndex attaches a row wherever it turns up.
std::vector<SheetPtr> AthleteRepository::findAll(Sqlite::Connection &connection)
{
    std::vector<AthleteSheet::Init> sheets;
    {
        auto &statement = connection.cached("SELECT id, created_at, updated_at, photo, author_first_name, "
                                            "author_last_name, is_imported FROM athlete_sheets "
                                            "ORDER BY updated_at DESC");
        while (statement.step()) {
            AthleteSheet::Init init;
            init.id = textColumn(statement, 0, "athlete_sheets", "id");
            init.createdAt = dateTimeColumn(statement, 1, "created_at");
            init.updatedAt = dateTimeColumn(statement, 2, "updated_at");
            // NULL leaves photoBytes unset and a blob fills it; a photo stored as text or a number
            // stops the load.
            switch (statement.columnType(3)) {
            case ColumnType::Null:
                break;
            case ColumnType::Blob:
                init.photoBytes = statement.blob(3);
                break;
            default:
                badValue("athlete_sheets", "photo");
            }
            // NULL names read as "".
            init.authorFirstName = statement.text(4);
            init.authorLastName = statement.text(5);
            // Lenient, unlike the columns above: null, text or an integer other than 1 reads as
            // false and does not stop the load.
            init.isImported = statement.columnType(6) == ColumnType::Integer && statement.int64(6) == 1;
            sheets.push_back(std::move(init));
        }
    }

    // Built only now that sheets has its final size, because find returns pointers into it.
    SheetIndex index(sheets);
    KeyPool keys;
    {
        auto &statement = connection.cached("SELECT athlete_id, field_key, value FROM athlete_fields");
        while (statement.step()) {
            AthleteSheet::Init *sheet = index.find(statement, 0, "athlete_fields");
            // A row whose sheet was not loaded is passed over before its other columns are
            // checked, so a bad value in it cannot stop the load.
            if (!sheet)
                continue;
            if (statement.columnType(1) != ColumnType::Text)
                badValue("athlete_fields", "field_key");
            const QString &key = keys.get(statement.textView(1));
            sheet->fields.appendUnique(key, textColumn(statement, 2, "athlete_fields", "value"));
        }
    }
    {
        auto &statement = connection.cached("SELECT athlete_id, check_key, value FROM athlete_checks");
        while (statement.step()) {
            AthleteSheet::Init *sheet = index.find(statement, 0, "athlete_checks");
            if (!sheet)
                continue;
            if (statement.columnType(1) != ColumnType::Text)
                badValue("athlete_checks", "check_key");
            const bool value = statement.columnType(2) == ColumnType::Integer && statement.int64(2) == 1;
            sheet->checks.appendUnique(keys.get(statement.textView(1)), value);
        }
    }
    {
        auto &statement
            = connection.cached("SELECT athlete_id, assessment_id, score, priority, notes FROM assessments");
        while (statement.step()) {
            AthleteSheet::Init *sheet = index.find(statement, 0, "assessments");
            if (!sheet)
                continue;
            if (statement.columnType(1) != ColumnType::Text)
                badValue("assessments", "assessment_id");
            // A null or fractional score is refused here, since int64() would otherwise convert it
            // to some integer.
            if (statement.columnType(2) != ColumnType::Integer)
                badValue("assessments", "score");
            AssessmentEntry entry { int(statement.int64(2)),
                textColumn(statement, 3, "assessments", "priority"),
                textColumn(statement, 4, "assessments", "notes") };
            sheet->assessments.appendUnique(keys.get(statement.textView(1)), std::move(entry));
        }
    }

    std::vector<SheetPtr> result;
    result.reserve(sheets.size());
    // Each Init is emptied by the move, so index must not be used from here on. Going through
    // sheets in order keeps the most recently updated first.
    for (auto &init : sheets) {
        result.push_back(std::make_shared<AthleteSheet>(std::move(init)));
        // Names and keys the home grid groups, searches and sorts by are worked out here, on
        // the worker, instead of on the first keystroke. The sheet is handed over only when
        // the load completes, so nothing else reads it meanwhile.
        result.back()->athleteKey();
    }
    return result;
}
