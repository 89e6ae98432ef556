#pragma once

#include <QString>

// The coach who uses this installation and authors its sheets.
struct Technician
{
    QString firstName;
    QString lastName;

    // Both names are non-empty after trimming.
    bool isComplete() const;
    bool operator==(const Technician &) const = default;
};
