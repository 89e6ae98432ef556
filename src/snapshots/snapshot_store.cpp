/*
 * Takes, lists, thins out and restores copies of the database. The folder is the only record:
 * fileName() puts the instant and reason into a copy's name and parse() reads them back, so no
 * index can fall out of step with the files. take() copies, then prunes; takeDailyIfDue() first
 * searches the listing for a daily copy of today. restore() runs inspect() on the chosen copy,
 * pins that file with an open read transaction, takes a copy of the present database and only then
 * overwrites it.
 */
#include "snapshots/snapshot_store.h"

#include "database/schema.h"
#include "database/schema_names.h"
#include "database/sqlite.h"
#include "models/athlete_sheet.h"
#include "platform/clock.h"
#include "repositories/sheet_repository.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <set>
#include <stdexcept>
#include <unordered_map>

namespace {

// Each reason's word in the file name, in the order of the enumeration.
constexpr const char *reasonWords[] = { "importazione", "ripristino", "giornaliera" };

// Zero-padded fields give each name the fixed widths that parse() demands. For 9 March 2025 at
// 07:05:02.000123, seconds is 25502, so 25502 / 3600 = 7, 25502 / 60 % 60 = 5 and 25502 % 60 = 2,
// giving "20250309-070502-000123-giornaliera.sqlite". A change here needs the same change in the
// pattern below, or new copies vanish from list() and are never pruned.
QString fileName(const LocalDateTime &at, SnapshotStore::Reason reason)
{
    const QDate date = at.date();
    const qint64 micros = at.microsecondOfDay();
    const qint64 seconds = micros / 1'000'000;
    return QStringLiteral("%1%2%3-%4%5%6-%7-%8.sqlite")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'))
        .arg(micros % 1'000'000, 6, 10, QLatin1Char('0'))
        .arg(QLatin1String(reasonWords[int(reason)]));
}

std::optional<SnapshotStore::Snapshot> parse(const QFileInfo &file)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^(\\d{4})(\\d{2})(\\d{2})-(\\d{2})(\\d{2})(\\d{2})-(\\d{6})-(importazione|ripristino|giornaliera)\\.sqlite$"));
    const QRegularExpressionMatch match = pattern.match(file.fileName());
    if (!match.hasMatch())
        return std::nullopt;
    const auto number = [&match](int group) { return match.capturedView(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    // The pattern checks digits only, so a name with 30 February or hour 27 gets this far and is
    // turned away here.
    if (!date.isValid() || number(4) > 23 || number(5) > 59 || number(6) > 59)
        return std::nullopt;
    SnapshotStore::Snapshot snapshot;
    snapshot.path = file.filePath();
    snapshot.takenAt = LocalDateTime(date, number(4), number(5), number(6), number(7));
    const QStringView word = match.capturedView(8);
    // The pattern admits just the words of reasonWords, so one of them matches. A word added to
    // the pattern alone would leave the reason at its default, Daily.
    for (int reason = 0; reason < int(std::size(reasonWords)); ++reason) {
        if (word == QLatin1String(reasonWords[reason]))
            snapshot.reason = SnapshotStore::Reason(reason);
    }
    snapshot.size = file.size();
    return snapshot;
}

} // namespace

SnapshotStore::SnapshotStore(const Clock &clock)
    : m_clock(clock)
{ }

QString SnapshotStore::folderFor(const QString &databasePath)
{
    return QFileInfo(databasePath).dir().filePath(QStringLiteral("snapshots"));
}

QString SnapshotStore::label(Reason reason)
{
    switch (reason) {
    case Reason::BeforeImport:
        return QStringLiteral("Prima dell’importazione");
    case Reason::BeforeRestore:
        return QStringLiteral("Prima del ripristino");
    // Daily leaves the switch for the return below it, which gives every path a value without a
    // default label.
    case Reason::Daily:
        break;
    }
    return QStringLiteral("Giornaliera");
}

SnapshotStore::Snapshot SnapshotStore::take(Sqlite::Connection &connection, Reason reason) const
{
    const QString folder = folderFor(connection.path());
    if (!QDir().mkpath(folder))
        throw std::runtime_error("impossibile creare la cartella " + folder.toStdString());
    // The clock is read once, so the instant in the file name and the one returned are the same.
    const LocalDateTime at = LocalDateTime::fromEpochMicros(m_clock.nowEpochMicros());
    const QString path = QDir(folder).filePath(fileName(at, reason));
    // Written beside its name and renamed into place: a copy cut short is never taken for one.
    // Not synced to the disk: a copy that a crash of the system damaged fails the integrity
    // check that comes before any use of it.
    connection.copyTo(path, Sqlite::Connection::CopySync::Unsynced);
    // Comes after the copy: when copying throws, this is skipped and no older snapshot is lost for
    // a new one that does not exist.
    prune(folder);
    return Snapshot { path, at, reason, QFileInfo(path).size() };
}

// Asks the folder, not a remembered flag, so a restart on the same day takes no second copy. Only
// Daily ones count: a copy made before an import this morning does not stand in for the day's. The
// day is the clock's calendar date, so a copy from 23:50 does not hold back one at 00:10.
std::optional<SnapshotStore::Snapshot> SnapshotStore::takeDailyIfDue(Sqlite::Connection &connection) const
{
    const QDate today = LocalDateTime::fromEpochMicros(m_clock.nowEpochMicros()).date();
    for (const Snapshot &snapshot : list(folderFor(connection.path()))) {
        if (snapshot.reason == Reason::Daily && snapshot.takenAt.date() == today)
            return std::nullopt;
    }
    return take(connection, Reason::Daily);
}

std::vector<SnapshotStore::Snapshot> SnapshotStore::list(const QString &folder)
{
    std::vector<Snapshot> snapshots;
    // A folder that does not exist yet lists as empty, so the first daily check finds nothing and
    // goes on to take().
    const QFileInfoList files = QDir(folder).entryInfoList({ QStringLiteral("*.sqlite") }, QDir::Files);
    for (const QFileInfo &file : files) {
        if (auto snapshot = parse(file))
            snapshots.push_back(std::move(*snapshot));
    }
    // Sorted by the instant in the name, not by the file's own timestamps, which copying the
    // folder elsewhere may change. prune() relies on this order.
    std::sort(snapshots.begin(), snapshots.end(),
        [](const Snapshot &a, const Snapshot &b) { return a.takenAt > b.takenAt; });
    return snapshots;
}

// Marks what to keep, then removes the rest. It sees only what list() returns, so files with other
// names in the folder are left alone. Four full weeks of dailies ending on a Sunday come down to
// ten files: the last seven days, plus the Mondays of the three weeks before. The latest Monday is
// picked by both rules, and the set holds it once.
void SnapshotStore::prune(const QString &folder)
{
    const std::vector<Snapshot> snapshots = list(folder);
    std::set<QString> kept;
    int beforeChanges = 0;
    int daily = 0;
    // Newest first: the oldest daily of a week is the last one of that week met.
    std::vector<std::pair<int, const Snapshot *>> oldestOfWeek;
    for (const Snapshot &snapshot : snapshots) {
        if (snapshot.reason != Reason::Daily) {
            if (beforeChanges++ < keptBeforeChanges)
                kept.insert(snapshot.path);
            continue;
        }
        if (daily++ < keptDaily)
            kept.insert(snapshot.path);
        // ISO weeks can belong to a neighbouring year, hence weekYear and not the date's own year.
        // 1 January 2027 falls in week 53 of 2026 and gets key 202653, the same as 31 December
        // 2026.
        int weekYear = 0;
        const int week = snapshot.takenAt.date().weekNumber(&weekYear);
        const int key = weekYear * 100 + week;
        // The sort puts copies of one week next to each other, so comparing with the last entry is
        // enough. The stored pointers refer to elements of snapshots, which must not change before
        // they are used below.
        if (!oldestOfWeek.empty() && oldestOfWeek.back().first == key)
            oldestOfWeek.back().second = &snapshot;
        else
            oldestOfWeek.emplace_back(key, &snapshot);
    }
    // Weeks without a daily copy have no entry and use up no place.
    for (std::size_t i = 0; i < oldestOfWeek.size() && i < std::size_t(keptWeekly); ++i)
        kept.insert(oldestOfWeek[i].second->path);
    for (const Snapshot &snapshot : snapshots) {
        if (!kept.contains(snapshot.path))
            QFile::remove(snapshot.path);
    }
}

SnapshotStore::Contents SnapshotStore::inspect(const QString &path)
{
    Contents contents;
    try {
        const std::unique_ptr<Sqlite::Connection> snapshot = Sqlite::Connection::openReadOnly(path);
        {
            // The argument 1 ends the check at the first problem found; a sound file yields the
            // single row "ok".
            Sqlite::Statement check = snapshot->prepare("PRAGMA integrity_check(1)");
            if (!check.step() || check.text(0) != QLatin1String("ok")) {
                contents.fault = QStringLiteral("il controllo di integrità non è riuscito");
                return contents;
            }
        }
        const int version = snapshot->userVersion();
        // SQLite reports 0 for a file whose version was never set, so an empty but intact database
        // is refused here. So is a schema newer than this program knows; older ones pass.
        if (version < 1 || version > Schema::currentVersion) {
            contents.fault = QStringLiteral("non è un database di Velmora");
            return contents;
        }
        using namespace Schema;
        // The athletes as the home screen tells them apart: by the key of each sheet's names.
        std::unordered_map<std::string, AthleteSheet::Init> sheets;
        {
            Sqlite::Statement statement = snapshot->prepare(sql({ "SELECT ", Sheets::id, " FROM ", Sheets::table }));
            while (statement.step()) {
                AthleteSheet::Init init;
                init.id = statement.text(0);
                sheets.emplace(std::string(statement.textView(0)), std::move(init));
            }
        }
        {
            Sqlite::Statement statement = snapshot->prepare(sql({ "SELECT ", Fields::athleteId, ", ",
                Fields::fieldKey, ", ", Fields::value, " FROM ", Fields::table, " WHERE ", Fields::fieldKey,
                " IN ('cognome', 'nome', 'idAtleta')" }));
            while (statement.step()) {
                // Field rows whose sheet is missing are passed over and count for nothing.
                const auto sheet = sheets.find(std::string(statement.textView(0)));
                if (sheet != sheets.end())
                    sheet->second.fields.insertOrAssign(statement.text(1), statement.text(2));
            }
        }
        std::set<QString> athletes;
        // Sheets with the same key fall together in the set: three sheets, two of them of one
        // athlete, give 3 and 2. Moving each init out leaves its map entry in place, so
        // sheets.size() is still right afterwards.
        for (auto &[id, init] : sheets)
            athletes.insert(AthleteSheet(std::move(init)).athleteKey());
        contents.sheets = int(sheets.size());
        contents.athletes = int(athletes.size());
        contents.sound = true;
    } catch (const std::exception &error) {
        // Not a database at all, or tables missing: no snapshot of this program.
        contents.sound = false;
        contents.athletes = contents.sheets = 0;
        contents.fault = QStringLiteral("non è un database di Velmora (%1)").arg(QString::fromUtf8(error.what()));
    }
    return contents;
}

void SnapshotStore::restore(Sqlite::Connection &connection, const QString &path) const
{
    const Contents contents = inspect(path);
    if (!contents.sound)
        throw std::runtime_error("copia danneggiata: " + contents.fault.toStdString());
    // Held open, and read, from here on: the snapshot taken next may prune the very file.
    const std::unique_ptr<Sqlite::Connection> source = Sqlite::Connection::openReadOnly(path);
    // A plain BEGIN is deferred in SQLite and locks nothing until the first read, which is why the
    // count follows although its result is unused.
    source->exec("BEGIN");
    source->exec("SELECT count(*) FROM sqlite_master");
    // If this throws, the database has not been touched yet. With ten before-change copies on disk
    // and the oldest being restored, this one makes eleven and prune() picks the source for
    // removal.
    take(connection, Reason::BeforeRestore);
    connection.replaceWith(*source);
    source->exec("COMMIT");
    // inspect() also accepts copies with an older schema, so the tables just brought in may
    // predate the ones this program uses.
    Schema::bringUpToDate(connection);
    // The photos held now are not those the connection last read or stored.
    SheetRepository::forgetStoredPhotos(connection);
}
