/*
 * Translates the sheet vocabulary into lists and maps that QML can read to build the form. The
 * results hold keys, labels and layout hints but no values of a sheet, and are built anew on each
 * call. Single fields, check groups and pairs carry a "kind" that tells their shapes apart, while
 * grid rows have a number and their cells instead. Several methods pick a definition by its
 * position, so reordering the vocabulary changes what they return.
 */
#include "screens/editor/sheet_form_content.h"

#include "data/assessment_definitions.h"
#include "data/sheet_vocabulary.h"

#include <algorithm>

namespace V = SheetVocabulary;

namespace {

// Every single field passes through here, also the two inside a pair, so they all have the same
// shape.
QVariantMap field(const V::FieldDefinition &definition)
{
    return { { QStringLiteral("kind"), QStringLiteral("field") },
        { QStringLiteral("key"), definition.key.toString() },
        { QStringLiteral("label"), definition.label.toString() },
        { QStringLiteral("lines"), definition.lines } };
}

// The key belongs to each option and not to the group, which has only a label: every check is
// stored on its own.
QVariantMap checkGroup(const V::CheckGroup &group)
{
    QVariantList options;
    for (const auto &check : group.checks)
        options.append(QVariantMap { { QStringLiteral("key"), check.key.toString() },
            { QStringLiteral("label"), check.editorLabel.toString() } });
    return { { QStringLiteral("kind"), QStringLiteral("checks") },
        { QStringLiteral("label"), group.label.toString() }, { QStringLiteral("options"), options } };
}

QVariantList fields(std::span<const V::FieldDefinition> definitions)
{
    QVariantList list;
    for (const auto &definition : definitions)
        list.append(field(definition));
    return list;
}

// Rows count from 1 and columns from 0, and grid.key() is called with exactly these numbers. A
// grid of 2 rows and 3 columns gives two maps, numbered 1 and 2, with three cells each.
QVariantList gridRows(const V::GridDefinition &grid)
{
    QVariantList rows;
    for (int row = 1; row <= grid.rows; ++row) {
        QVariantList cells;
        for (int column = 0; column < int(grid.columns.size()); ++column)
            cells.append(QVariantMap { { QStringLiteral("key"), grid.key(row, column) },
                { QStringLiteral("label"), grid.columns[std::size_t(column)].label.toString() } });
        rows.append(QVariantMap { { QStringLiteral("number"), row }, { QStringLiteral("fields"), cells } });
    }
    return rows;
}

} // namespace

QVariantList SheetFormContent::sections() const
{
    QVariantList list;
    for (const auto &section : V::sections())
        list.append(QVariantMap { { QStringLiteral("navigationLabel"), section.navigationLabel.toString() },
            { QStringLiteral("heading"), section.heading.toString() },
            { QStringLiteral("subHeading"), section.subHeading.toString() },
            { QStringLiteral("radarTitle"), section.radarTitle.toString() } });
    return list;
}

QVariantList SheetFormContent::identityFields() const
{
    return fields(V::identityFields());
}

QVariantList SheetFormContent::sportsProfileItems() const
{
    QVariantList items;
    const auto definitions = V::sportsProfileFields();
    // Runs by index because one item can use up two definitions. With four plain fields and
    // "sessioniSett" second, the result has three items: the first field, a pair of the second and
    // third, and the fourth. If "sessioniSett" came last, it would have no partner and would be
    // added as a plain field.
    for (std::size_t i = 0; i < definitions.size(); ++i) {
        const auto &definition = definitions[i];
        if (definition.kind == V::InputKind::CheckGroup) {
            // The definition's checkGroup serves as a position in V::checkGroups(), so the order
            // of that table must agree with it.
            items.append(checkGroup(V::checkGroups()[std::size_t(definition.checkGroup)]));
        } else if (definition.key == u"sessioniSett" && i + 1 < definitions.size()) {
            // Sessions and hours a week share one line.
            items.append(QVariantMap { { QStringLiteral("kind"), QStringLiteral("pair") },
                { QStringLiteral("fields"),
                    QVariantList { field(definition), field(definitions[i + 1]) } } });
            // Skips the partner just placed in the pair, which would otherwise appear a second
            // time on its own.
            ++i;
        } else {
            items.append(field(definition));
        }
    }
    return items;
}

// Leaves out the last definition, which equipmentNotes() returns on its own, so between them each
// one appears once. The list must not be empty: the unsigned size minus one would wrap around.
QVariantList SheetFormContent::equipmentFields() const
{
    const auto all = V::equipmentFields();
    return fields(all.first(all.size() - 1));
}

QVariantMap SheetFormContent::equipmentNotes() const
{
    return field(V::equipmentFields().back());
}

QVariantList SheetFormContent::fundamentalsExtras() const
{
    return fields(V::fundamentalsExtraFields());
}

QVariantList SheetFormContent::indicatorRows() const
{
    QVariantList rows = gridRows(V::indicatorGrid());
    const auto labels = V::indicatorRowLabels();
    // Labels count from 0 and row numbers from 1, so the row numbered 1 takes labels[0]. There
    // must be at least as many labels as grid rows.
    for (int i = 0; i < rows.size(); ++i) {
        QVariantMap row = rows[i].toMap();
        row.insert(QStringLiteral("label"), labels[std::size_t(i)].toString());
        // toMap() returned a copy, so without this the label would be lost.
        rows[i] = row;
    }
    return rows;
}

QVariantList SheetFormContent::executionExtras() const
{
    return fields(V::executionExtraFields());
}

QVariantList SheetFormContent::mentalProfile() const
{
    return fields(V::mentalProfileFields());
}

QVariantList SheetFormContent::priorityRows() const
{
    return gridRows(V::priorityPlanGrid());
}

QVariantList SheetFormContent::smartRows() const
{
    return gridRows(V::smartGrid());
}

QVariantList SheetFormContent::verificationRows() const
{
    return gridRows(V::verificationGrid());
}

// Takes the first closing field; signatures() returns all those after it, so a field put in front
// would swap their roles.
QVariantMap SheetFormContent::finalNotes() const
{
    return field(V::closingFields().front());
}

QVariantList SheetFormContent::signatures() const
{
    return fields(V::closingFields().subspan(1));
}

QVariantMap SheetFormContent::season() const
{
    // Chosen by position: the season has to stay the second header field.
    return field(V::headerFields()[1]);
}

QString SheetFormContent::groupSportsProfile() const
{
    return V::groupSportsProfile.toString();
}
QString SheetFormContent::groupEquipment() const
{
    return V::groupEquipment.toString();
}
QString SheetFormContent::groupIndicators() const
{
    return V::groupIndicators.toString();
}
QString SheetFormContent::groupMentalProfile() const
{
    return V::groupMentalProfile.toString();
}
QString SheetFormContent::groupPriorities() const
{
    return V::groupPriorities.toString();
}
QString SheetFormContent::groupSmart() const
{
    return V::groupSmart.toString();
}
QString SheetFormContent::groupVerifications() const
{
    return V::groupVerifications.toString();
}
QString SheetFormContent::notesLabel() const
{
    return V::assessmentNotesLabel.toString();
}

// Both ends are included, and they are the limits that AssessmentListModel::setScore() checks, so
// each choice offered is accepted.
QVariantList SheetFormContent::scoreChoices() const
{
    QVariantList list;
    for (int score = AssessmentScale::minScore; score <= AssessmentScale::maxScore; ++score)
        list.append(QVariantMap {
            { QStringLiteral("text"), QString::number(score) }, { QStringLiteral("value"), score } });
    return list;
}

QVariantList SheetFormContent::priorityChoices() const
{
    QVariantList list;
    // The leading :: reaches the catalogue table; without it the name would mean this method. The
    // value is the code that setPriority() looks up in the same table, and the text is only for
    // display.
    for (const PriorityChoice &choice : ::priorityChoices)
        list.append(QVariantMap { { QStringLiteral("text"), choice.label.toString() },
            { QStringLiteral("value"), choice.code.toString() } });
    return list;
}
