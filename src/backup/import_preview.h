#pragma once

#include <QString>
#include <vector>

class BackupPayload;
namespace BackupMerge {
struct Plan;
}

// What an import would write, in the words the coach reads before saying yes: the sheets it
// adds, the sheets changed later on the other side, and how many it leaves out as present.
struct ImportPreview
{
    struct Sheet
    {
        QString surname;
        QString firstName;
        // The sheet's date as dd/MM/yyyy, or as written when it is no date; "" for none.
        QString sheetDate;
        // "First Last" as the sheet is stored with.
        QString author;
        // Written by another technician: stored as imported.
        bool imported = false;
        // When the backup's copy was last changed, as dd/MM/yyyy hh:mm.
        QString changedAt;
    };
    std::vector<Sheet> additions;
    std::vector<Sheet> newer;
    int alreadyPresent = 0;

    static ImportPreview of(const BackupPayload &payload, const BackupMerge::Plan &plan);
};
