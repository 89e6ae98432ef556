// A backup payload taken from bytes to the merge, through the same entry point as the
// "Importa database" button, against a database that already holds sheets. Whatever the
// bytes, the import either succeeds or fails with a message; when it fails the database
// is exactly as it was, and in every case it passes SQLite's integrity check.
#include "backup/backup_writer.h"
#include "backup/database_backup_service.h"
#include "backup/zov_backup_codec.h"
#include "database/app_database.h"
#include "fuzz_support.h"
#include "platform/file_dialogs.h"

#include <QFile>
#include <QTemporaryDir>
#include <exception>
#include <memory>
#include <optional>

namespace {

// Answers the open dialog with one file, as if the user had chosen it.
class ChosenFile final : public FileDialogs
{
public:
    QByteArray file;
    QFuture<std::optional<QByteArray>> openFile(const QString &, const FileFilter &) override
    {
        return QtFuture::makeReadyFuture(std::optional<QByteArray>(file));
    }
    QFuture<bool> saveFile(const QString &, const QString &, const FileFilter &, const QByteArray &) override
    {
        return QtFuture::makeReadyFuture(false);
    }
    QFuture<std::optional<SaveTarget>> chooseSaveTarget(
        const QString &, const QString &, const QList<FileFilter> &) override
    {
        return QtFuture::makeReadyFuture(std::optional<SaveTarget>());
    }
};

struct Installation
{
    QTemporaryDir folder;
    QString pristine = folder.filePath(QStringLiteral("pristine.sqlite"));
    QString path = folder.filePath(QStringLiteral("velmora.sqlite"));
    Fuzz::FixedRandomSource nonce;
    ZovBackupCodec codec { nonce };
    ChosenFile dialogs;
    Fuzz::FixedClock clock;
    std::unique_ptr<AppDatabase> database;
    std::unique_ptr<DatabaseBackupService> service;

    Installation()
    {
        // A file of the previous schema version with three sheets, upgraded by the first
        // opening: the merge meets sheets of its own and identities to skip.
        if (!QFile::copy(QStringLiteral(VELMORA_FIXTURES_DIR "/db/schema-v1.sqlite"), pristine))
            Fuzz::fail("cannot copy the fixture database");
        QFile::setPermissions(pristine, QFile::ReadOwner | QFile::WriteOwner);
        {
            AppDatabase upgrade([this] { return pristine; });
            upgrade.connection().waitForFinished();
        }
        reopen();
    }

    // The state left by the previous input: only an import changes the database.
    QByteArray current;

    // Starts again from the pristine file.
    void reopen()
    {
        service.reset();
        database.reset();
        QFile::remove(path);
        if (!QFile::copy(pristine, path))
            Fuzz::fail("cannot copy the pristine database");
        const QString file = path;
        database = std::make_unique<AppDatabase>([file] { return file; });
        service = std::make_unique<DatabaseBackupService>(*database, codec, dialogs, clock);
        current = state();
    }

    // Every table as the export writes it, with the integrity check's verdict.
    QByteArray state()
    {
        return database
            ->run([](Sqlite::Connection &connection) {
                Sqlite::Statement check = connection.prepare("PRAGMA integrity_check");
                if (!check.step() || check.text(0) != QLatin1String("ok"))
                    Fuzz::fail("the database fails its integrity check");
                return BackupWriter::payload(connection);
            })
            .result();
    }
};

Installation *installation = nullptr;

} // namespace

int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::startApplication(false);
    installation = new Installation;
    return 0;
}

int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Installation &local = *installation;
    const QByteArray before = local.current;
    local.dialogs.file = local.codec.encrypt(Fuzz::bytes(data, size));
    bool failed = false;
    QFuture<bool> import = local.service->importDatabase();
    try {
        import.waitForFinished();
    } catch (const std::exception &) {
        failed = true;
    }
    // Neither merged nor failed, the user would be told nothing.
    if (!failed && import.resultCount() != 1)
        Fuzz::fail("the import ended with neither an outcome nor a failure");
    const QByteArray after = local.state();
    if (failed && after != before)
        Fuzz::fail("a failed import changed the database");
    if (after != before)
        local.reopen();
    else
        local.current = after;
    return 0;
}
