/*
 * Works out where the database file lives and brings an older copy there when none exists yet.
 * resolveDatabasePath() makes the folder, then runs migrateLegacyDatabaseIfNeeded() before
 * returning the path, so the caller opens the file only once any copying has ended. No state is
 * kept between calls: whether to copy is read from the disk, by the main file being there or not.
 * Failures leave as std::runtime_error, which AppDatabase passes on to the operations waiting for
 * the opening.
 */
#include "database/database_path_native.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <stdexcept>
#include <vector>

namespace DatabasePath {

namespace {

[[noreturn]] void fail(const QString &message)
{
    throw std::runtime_error(message.toStdString());
}

// Resolves links when the path exists; canonicalFilePath() is empty for a missing file, so the
// cleaned absolute path stands in and can still be compared.
QString normalized(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

} // namespace

QString legacyDatabaseFolder()
{
    const QString current = QDir::currentPath();
    // An empty result tells migrateLegacyDatabaseIfNeeded() that there is nothing to copy.
    return current.isEmpty() ? QString() : QDir(current).filePath(QStringLiteral("databases"));
}

QString supportDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

void migrateLegacyDatabaseIfNeeded(const QString &newPath, const QString &legacyFolder)
{
    if (QFileInfo::exists(newPath) || legacyFolder.isEmpty())
        return;
    const QString legacyPath = QDir(legacyFolder).filePath(QLatin1String(fileName));
    // Only files count, here and for the companions: a folder bearing one of these names
    // cannot be copied, and trying would fail every start before the database opens.
    if (normalized(legacyPath) == normalized(newPath) || !QFileInfo(legacyPath).isFile())
        return;
    if (!QDir().mkpath(QFileInfo(newPath).absolutePath()))
        fail(QStringLiteral("Impossibile creare la cartella %1").arg(QFileInfo(newPath).absolutePath()));

    // Companions first, the main file last: the main file's appearance is what marks
    // the migration as done.
    std::vector<std::pair<QString, QString>> copies;
    for (const char *suffix : { "-wal", "-shm", "-journal" }) {
        const QString source = legacyPath + QLatin1String(suffix);
        if (QFileInfo(source).isFile())
            copies.emplace_back(source, newPath + QLatin1String(suffix));
    }
    copies.emplace_back(legacyPath, newPath);

    const QString partSuffix = QStringLiteral(".part");
    auto removeParts = [&] {
        for (const auto &[source, target] : copies)
            QFile::remove(target + partSuffix);
    };
    // QFile::copy() refuses an existing target, so a .part file left by an interrupted run has to
    // go first. No final name is touched until every copy is complete.
    for (const auto &[source, target] : copies) {
        QFile::remove(target + partSuffix);
        if (!QFile::copy(source, target + partSuffix)) {
            removeParts();
            fail(QStringLiteral("Impossibile copiare %1").arg(source));
        }
    }
    // Companions left by an earlier attempt would be replayed into the new file.
    for (const char *suffix : { "-wal", "-shm", "-journal" })
        QFile::remove(newPath + QLatin1String(suffix));
    // The main file sits last in copies, so a failed rename means it is not in place yet.
    // Companions already renamed are taken back, while a file that turned up at newPath meanwhile
    // is spared.
    for (const auto &[source, target] : copies) {
        if (!QFile::rename(target + partSuffix, target)) {
            removeParts();
            for (const auto &[s, t] : copies) {
                if (t != newPath)
                    QFile::remove(t);
            }
            fail(QStringLiteral("Impossibile copiare %1").arg(source));
        }
    }
}

QString resolveDatabasePath(const QString &supportDir, const QString &legacyFolder)
{
    if (supportDir.isEmpty())
        fail(QStringLiteral("Cartella dei dati dell’applicazione non disponibile"));
    const QString folder = QDir(supportDir).filePath(QLatin1String(folderName));
    if (!QDir().mkpath(folder))
        fail(QStringLiteral("Impossibile creare la cartella %1").arg(folder));
    const QString path = QDir(folder).filePath(QLatin1String(fileName));
    migrateLegacyDatabaseIfNeeded(path, legacyFolder);
    return path;
}

} // namespace DatabasePath
