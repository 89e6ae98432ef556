#pragma once

#include <QStringView>
#include <array>
#include <span>

// One assessed item: "sec" + section number + "_" + two-digit item number, and its label.
struct AssessmentDefinition
{
    QStringView id;
    QStringView label;
};

extern const std::array<AssessmentDefinition, 12> fundamentalsDefinitions;
extern const std::array<AssessmentDefinition, 12> executionDefinitions;
extern const std::array<AssessmentDefinition, 16> mentalDefinitions;

// The three lists above, concatenated in that order (40 items).
std::span<const AssessmentDefinition> assessmentCatalogue();

// The list of section 2, 3 or 4; empty for any other number.
std::span<const AssessmentDefinition> assessmentSection(int section);

namespace AssessmentScale {
inline constexpr int notScored = 0;
inline constexpr int minScore = 1;
inline constexpr int maxScore = 5;
} // namespace AssessmentScale

// Priority codes: "" (none), "A", "M", "B".
struct PriorityChoice
{
    QStringView code;
    QStringView label;
};
inline constexpr std::array<PriorityChoice, 3> priorityChoices { {
    { u"A", u"A - Alta" },
    { u"M", u"M - Media" },
    { u"B", u"B - Bassa" },
} };
