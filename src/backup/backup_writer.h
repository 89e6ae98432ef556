#pragma once

#include "repositories/backup_tables.h"

#include <QByteArray>
#include <functional>

namespace Sqlite {
class Connection;
}

// A backup written straight from the database's rows into the payload's JSON text, one row at
// a time: no document is built, each row is let go once written, and the text is written once,
// after room left for the container's header, so that it is sealed where it lies. A backup is
// then held once while it is made, not as rows, document, text and sealed file at once.
namespace BackupWriter {

// How far the writing has come, from 0 to 1; called on the writing thread.
using Progress = std::function<void(double)>;

// Every table as the payload's JSON text (compact, UTF-8, members in column order), after
// `leading` zero bytes. Throws, naming the sheet or the setting, on text that is not UTF-8.
QByteArray payload(Sqlite::Connection &connection, const Progress &progress = {}, qsizetype leading = 0);

// The whole backup file: the payload sealed with `nonce`.
QByteArray file(Sqlite::Connection &connection, const QByteArray &nonce, const Progress &progress = {});

// Appends one row as the payload carries it: byte arrays become {"bytes": base64}.
void appendRow(QByteArray &out, const BackupTables::Row &row);

} // namespace BackupWriter
