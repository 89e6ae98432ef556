/*
 * Gives tests their raw access to databases and files, and makes the large or complete data they
 * need. The SQL helpers open a connection for each call, apart from the application's own, and
 * report errors as exceptions, as the file helpers do; setReadOnly answers with a bool instead.
 * Generated sheets and pictures depend only on their arguments, so a test can build the same sheet
 * again and compare it with the one stored.
 */
#include "test_support.h"

#include "data/assessment_definitions.h"
#include "data/sheet_vocabulary.h"
#include "database/sqlite.h"
#include "repositories/sheet_repository.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QQuickItem>
#include <cmath>
#include <fcntl.h>
#include <linux/fs.h>
#include <sqlite3.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace TestSupport {

TempDatabase::TempDatabase()
{
    path = dir.filePath(QStringLiteral("velmora.sqlite"));
    database = std::make_unique<AppDatabase>([p = path] { return p; });
}

TempDatabase::TempDatabase(const QString &existingFileToCopy)
    : TempDatabase()
{
    writeFile(path, readFile(existingFileToCopy));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

// The database goes first, while its folder still exists; the folder is removed afterwards with
// the other members.
TempDatabase::~TempDatabase()
{
    database.reset();
}

namespace {

// The caller owns the connection and must close it. A missing file is created empty, so a wrong
// path shows up later as a missing table and not here.
sqlite3 *openRaw(const QString &path)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK) {
        // SQLite usually hands out a connection even when opening fails, and it has to be closed
        // as well; closing a null one does nothing.
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + path.toStdString());
    }
    // The app's own connection may be writing at the same moment.
    sqlite3_busy_timeout(db, 5000);
    return db;
}

} // namespace

QStringList query(const QString &databasePath, const QString &sql)
{
    sqlite3 *db = openRaw(databasePath);
    sqlite3_stmt *statement = nullptr;
    QStringList rows;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK) {
        // Copied before the close, because the text belongs to the connection.
        const std::string message = sqlite3_errmsg(db);
        sqlite3_close(db);
        throw std::runtime_error(message);
    }
    while (sqlite3_step(statement) == SQLITE_ROW) {
        QStringList columns;
        for (int i = 0; i < sqlite3_column_count(statement); ++i) {
            // Without this check a NULL would read as an empty string. A row of 1, NULL and x
            // becomes "1|∅|x", while an empty text in the middle gives "1||x".
            if (sqlite3_column_type(statement, i) == SQLITE_NULL)
                columns << QStringLiteral("∅");
            else
                columns << QString::fromUtf8(
                    reinterpret_cast<const char *>(sqlite3_column_text(statement, i)));
        }
        rows << columns.join(QLatin1Char('|'));
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

// Takes several statements separated by semicolons, unlike query(), and drops any rows they
// return.
void execute(const QString &databasePath, const QString &sql)
{
    sqlite3 *db = openRaw(databasePath);
    char *error = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    // The message is copied so that both SQLite's text and the connection can be released before
    // the throw.
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    if (rc != SQLITE_OK)
        throw std::runtime_error(message);
}

QString fixturePath(const QString &relative)
{
    return QDir(QStringLiteral(VELMORA_FIXTURES_DIR)).filePath(relative);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

// The children are listed after the visit to their parent, so items that `visit` adds or hides
// there are already taken into account. A null root is allowed and visits nothing.
void visitVisibleItems(QQuickItem *root, const std::function<void(QQuickItem *)> &visit)
{
    if (!root || !root->isVisible())
        return;
    visit(root);
    for (QQuickItem *child : root->childItems())
        visitVisibleItems(child, visit);
}

bool setReadOnly(const QString &path, bool readOnly)
{
    const int fd = ::open(path.toUtf8().constData(), O_RDONLY);
    if (fd < 0)
        return false;
    // Only root needs the flag, and only where the file system has it.
    const auto setImmutable = [fd](bool on) {
        int flags = 0;
        // An ordinary user is held back by the permission bits alone, so a missing or refused flag
        // counts as failure only for root.
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0)
            return ::geteuid() != 0;
        // The flags are read first and written back with one bit changed, so that the file's other
        // attributes survive.
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        return ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0 || ::geteuid() != 0;
    };
    // The permissions of an immutable file cannot change: the flag goes last on the way in
    // and first on the way out.
    bool done = readOnly || setImmutable(false);
    // A folder keeps the right to be entered, so that what it holds can still be read.
    const QFile::Permissions enter = QFileInfo(path).isDir()
        ? QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther
        : QFile::Permissions();
    // A file becomes 0444 or 0600, a folder 0555 or 0711. `done` stands last so that the
    // permissions are still set when clearing the flag has failed.
    done = QFile::setPermissions(path,
               readOnly ? QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther | enter
                        : QFile::ReadOwner | QFile::WriteOwner | enter)
        && done;
    if (readOnly)
        done = setImmutable(true) && done;
    ::close(fd);
    return done;
}

QByteArray largePng(int megabytes)
{
    // Three bytes a pixel: for 3 MB the side is the root of 3 * 1048576 / 3, which is 1024, and
    // 1024 * 1024 * 3 bytes are exactly 3 MB. Other sizes round the side down.
    const int side = int(std::sqrt(megabytes * 1024.0 * 1024.0 / 3.0));
    QImage image(side, side, QImage::Format_RGB888);
    for (int y = 0; y < side; ++y) {
        // Rows are filled one at a time because QImage pads each to a multiple of four bytes, so
        // they need not follow each other directly.
        uchar *row = image.scanLine(y);
        for (int x = 0; x < side * 3; ++x)
            row[x] = uchar((x * 7 + y * 13) & 0xff);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(100); // no compression: the size is the pixels'
    writer.write(image);
    return bytes;
}

SheetPtr fullSheet(int i)
{
    const QDate first(2010, 1, 1);
    FieldMap fields;
    for (const QString &key : SheetVocabulary::textKeys())
        fields.appendUnique(key, QStringLiteral("%1 %2").arg(key).arg(i));
    // Set after the loop, so that a real date replaces any generated text under this key. Sheet 31
    // is dated 1 February 2010.
    fields.insertOrAssign(QStringLiteral("dataScheda"), isoDateText(first.addDays(i)));
    // All items of a sheet share one score, which runs from 1 to 5 with the sheet's number: sheet
    // 4 scores 5, and sheet 5 scores 1 again.
    AssessmentMap assessments;
    for (const auto &item : assessmentCatalogue())
        assessments.appendUnique(item.id.toString(),
            AssessmentEntry { .score = 1 + i % 5,
                .priority = QStringLiteral("M"),
                .notes = QStringLiteral("nota %1").arg(i) });
    return std::make_shared<AthleteSheet>(AthleteSheet::Init {
        .id = QString::number(i),
        .createdAt = LocalDateTime(first),
        .updatedAt = LocalDateTime(first),
        .fields = std::move(fields),
        .assessments = std::move(assessments),
        .authorFirstName = QStringLiteral("Mario"),
        .authorLastName = QStringLiteral("Rossi"),
    });
}

// All the saves run in one job on the database's connection, and await() passes on an error from
// any of them.
void storeFullSheets(AppDatabase &database, int count)
{
    await(database.run([count](Sqlite::Connection &connection) {
        // This setting belongs to the connection and outlasts the job, so later writes through it
        // are unsynced too.
        connection.exec("PRAGMA synchronous = OFF");
        for (int i = 0; i < count; ++i)
            SheetRepository::save(connection, *fullSheet(i));
    }));
}

} // namespace TestSupport
