#pragma once

#include "models/technician.h"
#include "repositories/settings_repository.h"

#include <QFuture>
#include <optional>

class TechnicianRepository
{
public:
    explicit TechnicianRepository(SettingsRepository settings);

    // The stored technician when both names are present; sheets without an author
    // then get the technician's names, when the database can be written.
    QFuture<std::optional<Technician>> read() const;
    // Stores both names trimmed, then attributes the sheets without an author.
    QFuture<void> save(const Technician &technician) const;

    // Gives the trimmed names to every sheet whose author names are both "".
    static void attributeLegacySheets(Sqlite::Connection &connection, const Technician &technician);
    static bool hasSheetsWithoutAuthor(Sqlite::Connection &connection);

private:
    SettingsRepository m_settings;
};
