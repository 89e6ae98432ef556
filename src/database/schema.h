#pragma once

#include <QString>
#include <memory>

namespace Sqlite {
class Connection;
}

namespace Schema {

inline constexpr int currentVersion = 4;

void createSchema(Sqlite::Connection &connection);
void upgradeSchema(Sqlite::Connection &connection, int previousVersion);
// Creates the search index's tables and triggers where they are missing, every sheet marked to
// be indexed (see SheetSearchIndex). Inside the caller's transaction.
void createSearchIndex(Sqlite::Connection &connection);

// Opens the file, switches foreign keys on and brings the schema to the current
// version in one exclusive transaction. A failure closes the file again and throws.
std::unique_ptr<Sqlite::Connection> openDatabase(const QString &path);
// Brings an open database's schema to the current version in one exclusive transaction.
void bringUpToDate(Sqlite::Connection &connection);

} // namespace Schema
