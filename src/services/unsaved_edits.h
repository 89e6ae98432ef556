#pragma once

#include "models/athlete_sheet.h"
#include "repositories/sheet_repository.h"

#include <QFuture>
#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <vector>

class AppDatabase;

// Every sheet whose edits are not stored yet, from its first change until a save of its
// latest state succeeds. It lives below the screens: an editor that is left while saving
// fails (a full disk, a read-only file, a database locked by another program) leaves its
// sheet here, and the list stores it once the fault clears, trying again after every save
// that succeeds and every few seconds while saves fail. On the way out of the program it
// stores what it still holds, and writes what cannot be stored to a recovery file beside
// the database, which the next start offers to bring back.
class UnsavedEdits : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application")
    Q_PROPERTY(int count READ count NOTIFY changed)
    // The last save failed and edits are waiting: the home screen says so.
    Q_PROPERTY(bool failing READ failing NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)

public:
    static constexpr int defaultRetryIntervalMs = 5000;
    static constexpr const char *recoveryFileName = "unsaved-edits.json";

    explicit UnsavedEdits(AppDatabase &database, QObject *parent = nullptr);
    ~UnsavedEdits() override;

    // `sheet` was changed in memory: it is held until a save of this state succeeds.
    void edited(const SheetPtr &sheet);
    // Hands the sheet's present state to the database; the future fails as the save does.
    // A sheet that is not held (nothing changed) is stored all the same.
    QFuture<void> store(const SheetPtr &sheet);
    // Stores again every held sheet whose last save failed and that has no save on its way.
    Q_INVOKABLE void retry();
    // The sheet was deleted: its edits need no storing any more.
    void forget(const SheetPtr &sheet);

    int count() const { return int(m_entries.size()); }
    bool failing() const { return m_failing; }
    QString summary() const;
    QString lastError() const { return m_lastError; }
    std::vector<SheetPtr> sheets() const;
    // No save of a held sheet is on its way.
    bool settled() const;
    void setRetryInterval(int milliseconds) { m_retryTimer.setInterval(milliseconds); }

    // For the way out, once the window is gone: stores each held sheet and waits for it,
    // stopping at the first failure (the same fault would fail the rest, one lock timeout
    // each). What is left is written to the recovery file, together with any sheets of an
    // earlier run's file that were not brought back yet. Returns the sheets left unsaved.
    std::vector<SheetPtr> storeBeforeExit();

    // The recovery file beside the database; empty before the database has been opened.
    QString recoveryFilePath() const;
    // Writes the held sheets, and those of an earlier run still on offer, to the recovery
    // file; false when it cannot be written (the disk full, no database folder).
    bool writeRecoveryFile();
    // The sheets of the recovery file at `path`; none when there is no file or it cannot be
    // read whole (a damaged file is left where it is). Safe on any thread.
    static std::vector<AthleteSheet> readRecoveryFile(const QString &path);
    // The sheets of an earlier run's file, once read, until they are brought back or
    // discarded: kept in any file this run writes.
    void setOffered(std::vector<AthleteSheet> sheets) { m_offered = std::move(sheets); }
    // The offer was answered: the file goes unless this run still needs it.
    void offerAnswered();

signals:
    void changed();
    // Every save of the queue that ended, with its sheet: storing changes no state in
    // memory, but views that sort by update time follow.
    void stored(const SheetPtr &sheet);
    // No save of a held sheet is on its way any more.
    void settledChanged();

private:
    struct Entry
    {
        SheetPtr sheet;
        // Edits counted as they come; the count that the last successful save had seen.
        quint64 edits = 0;
        quint64 stored = 0;
        int inFlight = 0;
        // Its last save failed: it is tried again without waiting for its editor.
        bool failed = false;
    };
    Entry *find(const SheetPtr &sheet);
    void setFailing(bool failing, const QString &error = {});
    void finishSave(const SheetPtr &sheet, quint64 edits, bool ok, const QString &error);

    AppDatabase &m_database;
    SheetRepository m_repository;
    std::vector<Entry> m_entries;
    std::vector<AthleteSheet> m_offered;
    QTimer m_retryTimer;
    bool m_failing = false;
    bool m_wroteRecoveryFile = false;
    QString m_lastError;
};
