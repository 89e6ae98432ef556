// Not a benchmark: writes large backups, and measures what importing one costs in memory.
//
//   backup_import_probe generate <file.zov> <sheets> [<photo KiB>]
//                                                      a backup of that many full sheets; with a
//                                                      photo size, one sheet in 50 has a photo of it
//   backup_import_probe import <file.zov>              imports it into an empty database
//   backup_import_probe read <file.zov>                opens and reads it, without merging
//   backup_import_probe export <file.zov>              imports it, then exports it again
//
// The import runs as the home screen runs it, through DatabaseBackupService::importDatabase
// with a file dialog that reads the file from disk, and reports the growth of resident memory
// from the idle process to its high-water mark, against the file's size. The export is measured
// the same way, through DatabaseBackupService::exportDatabase, against the file it writes. Run
// each in a process of its own, so that nothing else has raised the mark.

#include "backup/backup_payload.h"
#include "backup/backup_writer.h"
#include "backup/database_backup_service.h"
#include "backup/zov_backup_codec.h"
#include "bench_sheets.h"
#include "database/app_database.h"
#include "platform/clock.h"
#include "platform/file_dialogs.h"
#include "platform/process_memory.h"
#include "platform/random_source.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <malloc.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

namespace {

constexpr int athleteCount = 3000;
constexpr int chunkSheets = 1000;
constexpr double mb = 1024.0 * 1024.0;

class DiskFileDialogs final : public FileDialogs
{
public:
    explicit DiskFileDialogs(QString path, QString savePath = {})
        : m_path(std::move(path))
        , m_savePath(std::move(savePath))
    { }
    // As the native dialogs do: the file opened where it is read, and read in parts.
    QFuture<std::optional<FileOpener>> chooseFileToRead(const QString &, const FileFilter &) override
    {
        return QtFuture::makeReadyFuture(
            std::optional<FileOpener>([path = m_path]() -> std::unique_ptr<QIODevice> {
                auto file = std::make_unique<QFile>(path);
                if (!file->open(QIODevice::ReadOnly))
                    throw std::runtime_error(file->errorString().toStdString());
                return file;
            }));
    }
    QFuture<std::optional<QByteArray>> openFile(const QString &, const FileFilter &) override
    {
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(file.errorString().toStdString());
        return QtFuture::makeReadyFuture(std::optional<QByteArray>(file.readAll()));
    }
    QFuture<bool> saveFile(
        const QString &, const QString &, const FileFilter &, const QByteArray &bytes) override
    {
        QFile file(m_savePath);
        if (m_savePath.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return QtFuture::makeReadyFuture(false);
        return QtFuture::makeReadyFuture(true);
    }
    QFuture<std::optional<SaveTarget>> chooseSaveTarget(
        const QString &, const QString &, const QList<FileFilter> &) override
    {
        return QtFuture::makeReadyFuture(std::optional<SaveTarget>());
    }

private:
    QString m_path;
    QString m_savePath;
};

// The sheets are exported a thousand at a time and their rows joined into one payload, so that
// no step holds more than a thousand sheets' document.
int generate(const QString &path, int sheets, int photoKiB)
{
    using Json = nlohmann::ordered_json;
    const char *tables[]
        = { "athlete_sheets", "athlete_fields", "athlete_checks", "assessments", "settings" };
    std::string rows[5];
    for (int first = 0; first < sheets; first += chunkSheets) {
        QTemporaryDir dir;
        const QString database = dir.filePath(QStringLiteral("chunk.sqlite"));
        std::vector<SheetPtr> chunk;
        for (int i = first; i < std::min(sheets, first + chunkSheets); ++i) {
            auto sheet = std::make_shared<AthleteSheet>(BenchSheets::makeSheet(i, athleteCount));
            if (photoKiB > 0 && i % 50 == 0) {
                QByteArray photo(qsizetype(photoKiB) * 1024, Qt::Uninitialized);
                for (qsizetype b = 0; b < photo.size(); ++b)
                    photo[b] = char((b * 131 + i * 7) >> 3);
                sheet->setPhotoBytes(photo);
            }
            chunk.push_back(std::move(sheet));
        }
        BenchSheets::fillDatabase(database, chunk);
        if (first == 0) {
            auto connection = BenchSheets::openDatabase(database);
            connection->exec("INSERT INTO settings (setting_key, value) VALUES "
                             "('technician_first_name', 'Mario'), ('technician_last_name', 'Rossi')");
        }
        auto connection = BenchSheets::openDatabase(database);
        const QByteArray text = BackupWriter::payload(*connection);
        const Json payload = Json::parse(text.constBegin(), text.constEnd());
        for (int t = 0; t < 5; ++t) {
            for (const Json &row : payload[tables[t]]) {
                if (!rows[t].empty())
                    rows[t] += ',';
                rows[t] += row.dump();
            }
        }
        std::fprintf(stderr, "%d sheets\r", std::min(sheets, first + chunkSheets));
    }
    std::string text = "{\"format\":1";
    for (int t = 0; t < 5; ++t) {
        text += ",\"" + std::string(tables[t]) + "\":[" + rows[t] + "]";
        rows[t] = {};
    }
    text += "}";
    SecureRandomSource random;
    const QByteArray file
        = ZovBackupCodec(random).encrypt(QByteArray::fromRawData(text.data(), qsizetype(text.size())));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size())
        return 1;
    std::printf("%s: %d sheets, %.1f MB\n", qPrintable(path), sheets, double(file.size()) / mb);
    return 0;
}

// Runs `action` from the idle process and prints the growth of resident memory to its
// high-water mark, against the size of `file` once the action is over.
template<typename Action> int measured(const char *what, const QString &file, Action action)
{
    malloc_trim(0);
    ProcessMemory::resetPeak();
    const std::size_t idle = ProcessMemory::statusBytes("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    QFuture<bool> future = action();
    // A step may continue on the application's thread.
    while (!future.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const bool done = future.result();
    const double seconds = double(timer.elapsed()) / 1000.0;
    const double peak = double(ProcessMemory::statusBytes("VmHWM:")) - double(idle);
    const double size = double(QFile(file).size());
    std::printf("%s: %s=%d in %.2f s; file %.1f MB; peak above idle %.1f MB = %.2f x the file\n",
        qPrintable(file), what, int(done), seconds, size / mb, peak / mb, peak / size);
    return done ? 0 : 1;
}

int import(const QString &path)
{
    QTemporaryDir dir;
    AppDatabase database([&dir] { return dir.filePath(QStringLiteral("target.sqlite")); });
    database.connection().waitForFinished();
    SecureRandomSource random;
    ZovBackupCodec codec(random);
    DiskFileDialogs dialogs(path);
    SystemClock clock;
    DatabaseBackupService service(database, codec, dialogs, clock);

    return measured("imported", path, [&service] { return service.importDatabase(); });
}

// The file opened and read into rows, without the merge: the share of each step.
int read(const QString &path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return 1;
    QByteArray file = in.readAll();
    const double size = double(file.size());
    SecureRandomSource random;
    malloc_trim(0);
    const struct mallinfo2 before = mallinfo2();
    QElapsedTimer timer;
    timer.start();
    QByteArray text = ZovBackupCodec(random).decrypt(std::move(file));
    const qint64 opened = timer.elapsed();
    const BackupPayload payload(std::move(text));
    const qint64 read = timer.elapsed() - opened;
    const struct mallinfo2 after = mallinfo2();
    // The file was read before the first count and is gone by the second.
    const double rows
        = double(after.uordblks + after.hblkhd) - double(before.uordblks + before.hblkhd) + size;
    std::printf("%s: opened in %lld ms, read in %lld ms; rows take %.1f MB = %.2f x the file\n",
        qPrintable(path), opened, read, rows / mb, rows / size);
    return 0;
}

// The backup imported, then exported again as the app does it, in a process of its own: the
// growth of resident memory over the idle process, against the file written.
int exportAgain(const QString &path)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("target.sqlite"));
    {
        AppDatabase database([&target] { return target; });
        SecureRandomSource random;
        ZovBackupCodec codec(random);
        DiskFileDialogs dialogs(path);
        SystemClock clock;
        DatabaseBackupService service(database, codec, dialogs, clock);
        QFuture<bool> imported = service.importDatabase();
        imported.waitForFinished();
        if (!imported.result())
            return 1;
    }
    AppDatabase database([&target] { return target; });
    database.connection().waitForFinished();
    SecureRandomSource random;
    ZovBackupCodec codec(random);
    const QString written = dir.filePath(QStringLiteral("again.zov"));
    DiskFileDialogs dialogs(path, written);
    SystemClock clock;
    DatabaseBackupService service(database, codec, dialogs, clock);

    return measured("exported", written, [&service] { return service.exportDatabase(); });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    try {
        if ((args.size() == 4 || args.size() == 5) && args[1] == u"generate")
            return generate(args[2], args[3].toInt(), args.size() == 5 ? args[4].toInt() : 0);
        if (args.size() == 3 && args[1] == u"import")
            return import(args[2]);
        if (args.size() == 3 && args[1] == u"read")
            return read(args[2]);
        if (args.size() == 3 && args[1] == u"export")
            return exportAgain(args[2]);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    std::fprintf(stderr,
        "usage: %s generate <file.zov> <sheets> [<photo KiB>] | import|read|export <file.zov>\n", argv[0]);
    return 2;
}
