#pragma once

#include "data/assessment_definitions.h"
#include "models/athlete_sheet.h"
#include "models/branding_settings.h"
#include "screens/editor/pdf_actions.h"
#include "screens/page_requests.h"

#include <QAbstractListModel>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <span>
#include <vector>

class SheetEditorState;
class Clock;
class FileDialogs;
class PrintService;
class SheetPhotos;
class UnsavedEdits;

// The rows of one assessment section: each catalogue item with its entry in the sheet.
// A score or a priority notifies its own row and role; notes notify nothing, so the
// input being typed in keeps its text and caret.
class AssessmentListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the editor")
    Q_PROPERTY(QList<int> scores READ scores NOTIFY scoresChanged)
    // The same items on the athlete's previous sheet; empty when there is none.
    Q_PROPERTY(QList<int> previousScores READ previousScores NOTIFY previousScoresChanged)
    // What the radar's dashed outline stands for; empty when there is no previous sheet.
    Q_PROPERTY(QString comparisonLegend READ comparisonLegend NOTIFY previousScoresChanged)
    // False when the previous sheet rates no item of the section: its outline is not drawn.
    Q_PROPERTY(bool previousRatesAny READ previousRatesAny NOTIFY previousScoresChanged)
    Q_PROPERTY(int count READ count CONSTANT)

public:
    enum Role { ItemIdRole = Qt::UserRole + 1, NumberRole, LabelRole, ScoreRole, PriorityRole, NotesRole };

    AssessmentListModel(SheetEditorState &editor, std::span<const AssessmentDefinition> definitions);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_definitions.size()); }

    // The section's scores in catalogue order, 0 for an unscored item.
    QList<int> scores() const;
    QList<int> previousScores() const;
    bool previousRatesAny() const;
    // "Scheda precedente del 10/01/2025", or "… senza data" when that sheet has no date of
    // its own; ": nessun valore" follows when it rates nothing in the section.
    QString comparisonLegend() const;

    Q_INVOKABLE void setScore(int row, int score);
    Q_INVOKABLE void setPriority(int row, const QString &code);
    Q_INVOKABLE void setNotes(int row, const QString &notes);

signals:
    void scoresChanged();
    void previousScoresChanged();

private:
    AssessmentEntry *entryAt(int row) const;

    SheetEditorState &m_editor;
    std::span<const AssessmentDefinition> m_definitions;
};

// The editor page of one sheet. It writes every edit straight into the very sheet of the
// home screen's list, and asks for it to be stored (saveRequested) 450 ms after the last
// change, at once on "Salva", and once more when the page goes away. Every edit also puts
// the sheet in the list of unsaved edits at once, which stores it on any way out of the
// program, even one that never lets the page go away.
class SheetEditorState : public PageRequest
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the home screen")
    Q_PROPERTY(QString brandingTitle READ brandingTitle CONSTANT)
    Q_PROPERTY(QString displayName READ displayName NOTIFY displayNameChanged)
    Q_PROPERTY(QString sheetDate READ sheetDate NOTIFY sheetDateChanged)
    Q_PROPERTY(int sectionIndex READ sectionIndex WRITE setSectionIndex NOTIFY sectionIndexChanged)
    Q_PROPERTY(QString logoSource READ logoSource CONSTANT)
    Q_PROPERTY(QString photoSource READ photoSource NOTIFY photoChanged)
    Q_PROPERTY(AssessmentListModel *fundamentals READ fundamentals CONSTANT)
    Q_PROPERTY(AssessmentListModel *execution READ execution CONSTANT)
    Q_PROPERTY(AssessmentListModel *mental READ mental CONSTANT)
    Q_PROPERTY(PdfActions *pdf READ pdf CONSTANT)
    Q_PROPERTY(bool hasPreviousSheet READ hasPreviousSheet NOTIFY previousSheetChanged)
    Q_PROPERTY(bool compareWithPrevious READ compareWithPrevious WRITE setCompareWithPrevious NOTIFY
            compareWithPreviousChanged)

public:
    static constexpr int saveDelayMs = 450;
    static constexpr int sectionCount = 5;

    SheetEditorState(SheetPtr sheet, const BrandingSettings &branding, const Clock &clock,
        FileDialogs &fileDialogs, PrintService &printer, SheetPhotos &photos, UnsavedEdits &unsavedEdits,
        QObject *parent = nullptr);
    ~SheetEditorState() override;

    const SheetPtr &sheet() const { return m_sheet; }
    const std::optional<QByteArray> &logoBytes() const { return m_logoBytes; }
    QString brandingTitle() const { return m_brandingTitle; }
    QString displayName() const { return m_sheet->displayName(); }
    QString sheetDate() const { return m_sheet->text(u"dataScheda"); }
    int sectionIndex() const { return m_sectionIndex; }
    void setSectionIndex(int index);
    QString logoSource() const { return m_logoSource; }
    QString photoSource() const;
    AssessmentListModel *fundamentals() { return &m_fundamentals; }
    AssessmentListModel *execution() { return &m_execution; }
    AssessmentListModel *mental() { return &m_mental; }
    PdfActions *pdf() { return &m_pdf; }
    bool savePending() const { return m_saveTimer.isActive(); }
    // The page has gone away (or is going).
    bool disposed() const { return m_disposed; }

    // The athlete's sheets (this one among them or not), for the radars' comparison with
    // the sheet that comes right before this one by date.
    void setAthleteSheets(std::vector<SheetPtr> sheets);
    const SheetPtr &previousSheet() const { return m_previousSheet; }
    bool hasPreviousSheet() const { return m_previousSheet != nullptr; }
    bool compareWithPrevious() const { return m_compareWithPrevious; }
    // Shows or hides the comparison; only a change of the user's announces itself through
    // compareWithPreviousChosen, so that the home screen can remember it.
    void setCompareWithPrevious(bool on);
    Q_INVOKABLE void chooseCompareWithPrevious(bool on);

    Q_INVOKABLE QString text(const QString &key) const { return m_sheet->text(key); }
    Q_INVOKABLE void setText(const QString &key, const QString &value);
    Q_INVOKABLE bool check(const QString &key) const { return m_sheet->check(key); }
    Q_INVOKABLE void setCheck(const QString &key, bool value);

    // "Salva": stores now; a pending delayed save still runs.
    Q_INVOKABLE void save();
    Q_INVOKABLE void pickPhoto();
    Q_INVOKABLE void removePhoto();
    // The page is gone: the pending save is replaced by one at once.
    Q_INVOKABLE void dispose();

    // After every edit: refreshes the update time and restarts the delayed save.
    void changed();
    const Clock &clock() const { return m_clock; }

signals:
    void saveRequested();
    void displayNameChanged();
    void sheetDateChanged();
    void sectionIndexChanged();
    void photoChanged();
    void previousSheetChanged();
    void compareWithPreviousChanged();
    void compareWithPreviousChosen(bool on);
    // A transient message for the bottom of the window.
    void messageRequested(const QString &text);

private:
    void findPreviousSheet();

    SheetPtr m_sheet;
    QString m_brandingTitle;
    std::optional<QByteArray> m_logoBytes;
    QString m_logoSource;
    const Clock &m_clock;
    FileDialogs &m_fileDialogs;
    SheetPhotos &m_photos;
    UnsavedEdits &m_unsavedEdits;
    int m_sectionIndex = 0;
    std::vector<SheetPtr> m_athleteSheets;
    SheetPtr m_previousSheet;
    bool m_compareWithPrevious = false;
    bool m_disposed = false;
    QTimer m_saveTimer;
    AssessmentListModel m_fundamentals;
    AssessmentListModel m_execution;
    AssessmentListModel m_mental;
    PdfActions m_pdf;
};
