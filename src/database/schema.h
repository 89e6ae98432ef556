#pragma once

#include <QString>
#include <memory>

namespace Sqlite {
class Connection;
}

namespace Schema {

inline constexpr int currentVersion = 3;

void createSchema(Sqlite::Connection &connection);
void upgradeSchema(Sqlite::Connection &connection, int previousVersion);

// Opens the file, switches foreign keys on and brings the schema to the current
// version in one exclusive transaction. A failure closes the file again and throws.
std::unique_ptr<Sqlite::Connection> openDatabase(const QString &path);
// Brings an open database's schema to the current version in one exclusive transaction.
void bringUpToDate(Sqlite::Connection &connection);

} // namespace Schema
