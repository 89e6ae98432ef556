/*
 * Checks, without a database, the text rules that tell whether two sheets are the same, who wrote
 * an incoming one and what id it gets. Field rows pass through IdentityFields, which together with
 * an Author yields the comparison key. That author is settled by incomingAuthor from the sheet's
 * own members and the backup's technician, and isImported then compares an author with the local
 * technician. The tests share no state and can run in any order.
 */
#include "backup/backup_merge_rules.h"

#include <gtest/gtest.h>

using namespace BackupMergeRules;

TEST(BackupMergeRules, KeyTrimsAndLowerCasesEachTextAndKeepsTheirOrder)
{
    // Blanks here include the em space, the no-break space and the tab, and Á must become á, so
    // trimming and lower-casing cannot stop at ASCII.
    const struct
    {
        const char *surname, *firstName, *sheetDate, *authorLast, *authorFirst;
        const char *expected;
    } cases[] = {
        { "Rossi", "Anna", "2025-03-05", "Verdi", "Luca", "rossi|anna|2025-03-05|verdi|luca" },
        { "\u2003ÁVILA ", "ZOE\u00a0", " 2025-03-08", "ROSSI\t", " mario",
            "ávila|zoe|2025-03-08|rossi|mario" },
        { "", "", "", "", "", "||||" },
        // No escaping: a "|" inside a text is kept as it is.
        { "a|b", "c", "", "", "", "a|b|c|||" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(key(c.surname, c.firstName, c.sheetDate, c.authorLast, c.authorFirst), c.expected);
    }
    IdentityFields fields;
    fields.take("cognome", "Neri");
    // Author is built first name first, but the key puts the last name first. The first name and
    // date were never taken and leave empty places, hence three bars after neri.
    EXPECT_EQ(key(fields, Author { "Ada", "Bianchi" }), "neri|||bianchi|ada");
}

TEST(BackupMergeRules, IdentityTakesTheFirstRowOfEachKeyAndIgnoresOthers)
{
    IdentityFields fields;
    fields.take("stagione", "2025");
    fields.take("nome", "Ada");
    fields.take("cognome", "Neri");
    fields.take("nome", "Eva");
    fields.take("dataScheda", "2025-03-05");
    fields.take("cognome", "Bianchi");
    EXPECT_EQ(fields.surname, "Neri");
    EXPECT_EQ(fields.firstName, "Ada");
    EXPECT_EQ(fields.sheetDate, "2025-03-05");

    // An empty surname therefore cannot serve as the sign that no row has been seen yet.
    IdentityFields empty;
    empty.take("cognome", "");
    empty.take("cognome", "Neri");
    EXPECT_EQ(empty.surname, "") << "a first row with an empty value still counts";
}

// A missing member is filled from the technician, each on its own. The placeholder goes into the
// last name when both resulting names are blank, so "Anna" with an empty last name is left alone.
TEST(BackupMergeRules, IncomingAuthorFallsBackMemberByMemberAndNamesNoAuthorAtAll)
{
    const Author backup { "Mario", "Rossi" };
    const Author nobody { "", "" };
    const struct
    {
        const char *name;
        // std::nullopt stands for a missing member and "" for a present, empty one; the two lead
        // to different authors.
        std::optional<std::string_view> first, last;
        Author technician;
        Author expected;
    } cases[] = {
        { "own members", "Anna", "Verdi", backup, { "Anna", "Verdi" } },
        { "no members", std::nullopt, std::nullopt, backup, { "Mario", "Rossi" } },
        { "first missing", std::nullopt, "Verdi", backup, { "Mario", "Verdi" } },
        { "last missing", "Anna", std::nullopt, backup, { "Anna", "Rossi" } },
        // Present but empty is not missing.
        { "empty members", "", "", backup, { "", unknownAuthor } },
        { "blank members", " ", "\u00a0", backup, { " ", unknownAuthor } },
        { "nobody anywhere", std::nullopt, std::nullopt, nobody, { "", unknownAuthor } },
        { "first name only", "Anna", "", nobody, { "Anna", "" } },
    };
    // The blank row returns its first name as " ": blanks are ignored when judging whether there
    // is a name, but not removed from the result.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Author author = incomingAuthor(c.first, c.last, c.technician);
        EXPECT_EQ(author.first, c.expected.first);
        EXPECT_EQ(author.last, c.expected.last);
    }
}

TEST(BackupMergeRules, OnlyTheLocalTechniciansOwnSheetsAreNotFlaggedImported)
{
    const Author local { "Mario", "Rossi" };
    EXPECT_FALSE(isImported({ "Mario", "Rossi" }, local));
    EXPECT_FALSE(isImported({ " MARIO", "rossi\u2003" }, local));
    EXPECT_TRUE(isImported({ "Mario", "Verdi" }, local));
    EXPECT_TRUE(isImported({ "Maria", "Rossi" }, local));
    // Even where the local technician has no name, a sheet without author counts as imported,
    // since the placeholder is compared with an empty name.
    EXPECT_TRUE(isImported({ "", unknownAuthor }, Author { "", "" }));
    EXPECT_TRUE(same("\u2003ÁVILA", "ávila "));
    EXPECT_FALSE(same("Avila", "Ávila")) << "accents are not folded";
}

TEST(BackupMergeRules, ImportedIdsCarryTheInstantAndTheRunningCount)
{
    // The count is written in plain decimal without padding, so 12 gives "_12".
    EXPECT_EQ(importedId(1718000000000000, 0), "import_1718000000000000_0");
    EXPECT_EQ(importedId(1718000000000123, 12), "import_1718000000000123_12");
}
