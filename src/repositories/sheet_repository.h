#pragma once

#include "models/athlete_sheet.h"

#include <QFuture>
#include <QStringList>
#include <functional>
#include <vector>

class AppDatabase;
namespace Sqlite {
class Connection;
}

// Moves whole sheets between memory and the four sheet tables.
class SheetRepository
{
public:
    explicit SheetRepository(AppDatabase &database);
    SheetRepository();

    // Every sheet, most recently updated first.
    QFuture<std::vector<SheetPtr>> findAll() const;
    // Stores the sheet as it is now (a snapshot is taken here) in one transaction,
    // replacing what was stored under its id.
    QFuture<void> save(const AthleteSheet &sheet) const;
    // Deletes the sheet and, through the cascade, its child rows. A missing id is no error.
    QFuture<void> remove(const QString &id) const;

    // Readers that never show the photo skip its bytes.
    enum class Photos { Load, Skip };
    // How far a read has come, from 0 to 1, by the rows read; called on the database's thread.
    using Progress = std::function<void(double)>;
    static std::vector<SheetPtr> findAll(
        Sqlite::Connection &connection, Photos photos = Photos::Load, const Progress &progress = {});
    // A summary is refused. Writes the photo only when the sheet's photo revision differs from the one this
    // connection last read or stored for it.
    static void save(Sqlite::Connection &connection, const AthleteSheet &sheet);
    // Forgets which photos this connection knows to be stored, after the file's rows were
    // replaced other than through this class: the next save of each sheet writes its photo.
    static void forgetStoredPhotos(Sqlite::Connection &connection);

    // Every sheet as a summary (see AthleteSheet::isSummary), with its photo, most recently
    // updated first: what the home grid needs, read in a fraction of the time of findAll.
    static std::vector<SheetPtr> findSummaries(Sqlite::Connection &connection);

    // The sheets of these ids alone, read through each table's key (missing ids are left out),
    // most recently updated first.
    QFuture<std::vector<SheetPtr>> findByIds(const QStringList &ids, Photos photos = Photos::Load) const;
    static std::vector<SheetPtr> findByIds(
        Sqlite::Connection &connection, const QStringList &ids, Photos photos = Photos::Load);

private:
    static std::vector<SheetPtr> read(Sqlite::Connection &connection, Photos photos, const Progress &progress,
        const QStringList *ids, bool summaries = false);

    AppDatabase *m_database;
};
