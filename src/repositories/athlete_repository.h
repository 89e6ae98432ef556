#pragma once

#include "models/athlete_sheet.h"

#include <QFuture>
#include <vector>

class AppDatabase;
namespace Sqlite {
class Connection;
}

// Moves whole sheets between memory and the four sheet tables.
class AthleteRepository
{
public:
    explicit AthleteRepository(AppDatabase &database);
    AthleteRepository();

    // Every sheet, most recently updated first.
    QFuture<std::vector<SheetPtr>> findAll() const;
    // Stores the sheet as it is now (a snapshot is taken here) in one transaction,
    // replacing what was stored under its id.
    QFuture<void> save(const AthleteSheet &sheet) const;
    // Deletes the sheet and, through the cascade, its child rows. A missing id is no error.
    QFuture<void> remove(const QString &id) const;

    // Readers that never show the photo skip its bytes.
    enum class Photos { Load, Skip };
    static std::vector<SheetPtr> findAll(Sqlite::Connection &connection, Photos photos = Photos::Load);
    static void save(Sqlite::Connection &connection, const AthleteSheet &sheet);

private:
    AppDatabase *m_database;
};
