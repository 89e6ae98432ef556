#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// What each section of the editor shows, taken from the sheet vocabulary and handed to
// QML as plain lists: the sections lay these out instead of naming some 120 inputs.
// Every entry of a field list is { key, label, lines }; a check group is
// { kind: "checks", label, options: [{ key, label }] }.
class SheetFormContent : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(QVariantList sections READ sections CONSTANT)
    Q_PROPERTY(QVariantList identityFields READ identityFields CONSTANT)
    Q_PROPERTY(QVariantList sportsProfileItems READ sportsProfileItems CONSTANT)
    Q_PROPERTY(QVariantList equipmentFields READ equipmentFields CONSTANT)
    Q_PROPERTY(QVariantMap equipmentNotes READ equipmentNotes CONSTANT)
    Q_PROPERTY(QVariantList fundamentalsExtras READ fundamentalsExtras CONSTANT)
    Q_PROPERTY(QVariantList indicatorRows READ indicatorRows CONSTANT)
    Q_PROPERTY(QVariantList executionExtras READ executionExtras CONSTANT)
    Q_PROPERTY(QVariantList mentalProfile READ mentalProfile CONSTANT)
    Q_PROPERTY(QVariantList priorityRows READ priorityRows CONSTANT)
    Q_PROPERTY(QVariantList smartRows READ smartRows CONSTANT)
    Q_PROPERTY(QVariantList verificationRows READ verificationRows CONSTANT)
    Q_PROPERTY(QVariantMap finalNotes READ finalNotes CONSTANT)
    Q_PROPERTY(QVariantList signatures READ signatures CONSTANT)
    Q_PROPERTY(QVariantMap season READ season CONSTANT)
    Q_PROPERTY(QString groupSportsProfile READ groupSportsProfile CONSTANT)
    Q_PROPERTY(QString groupEquipment READ groupEquipment CONSTANT)
    Q_PROPERTY(QString groupIndicators READ groupIndicators CONSTANT)
    Q_PROPERTY(QString groupMentalProfile READ groupMentalProfile CONSTANT)
    Q_PROPERTY(QString groupPriorities READ groupPriorities CONSTANT)
    Q_PROPERTY(QString groupSmart READ groupSmart CONSTANT)
    Q_PROPERTY(QString groupVerifications READ groupVerifications CONSTANT)
    Q_PROPERTY(QString notesLabel READ notesLabel CONSTANT)
    // The drop-down choices of an assessment row, as { text, value }: no empty choice.
    Q_PROPERTY(QVariantList scoreChoices READ scoreChoices CONSTANT)
    Q_PROPERTY(QVariantList priorityChoices READ priorityChoices CONSTANT)

public:
    using QObject::QObject;

    // { navigationLabel, heading, subHeading, radarTitle }, in editor order.
    QVariantList sections() const;
    QVariantList identityFields() const;
    // Fields and check groups; sessioniSett and oreSett come as one { kind: "pair", fields }.
    QVariantList sportsProfileItems() const;
    // The twelve one-line fields; the closing multi-line note is equipmentNotes.
    QVariantList equipmentFields() const;
    QVariantMap equipmentNotes() const;
    QVariantList fundamentalsExtras() const;
    // { label, fields } per indicator row.
    QVariantList indicatorRows() const;
    QVariantList executionExtras() const;
    QVariantList mentalProfile() const;
    // { number, fields } per row of each grid.
    QVariantList priorityRows() const;
    QVariantList smartRows() const;
    QVariantList verificationRows() const;
    QVariantMap finalNotes() const;
    QVariantList signatures() const;
    QVariantMap season() const;
    QString groupSportsProfile() const;
    QString groupEquipment() const;
    QString groupIndicators() const;
    QString groupMentalProfile() const;
    QString groupPriorities() const;
    QString groupSmart() const;
    QString groupVerifications() const;
    QString notesLabel() const;
    QVariantList scoreChoices() const;
    QVariantList priorityChoices() const;
};
