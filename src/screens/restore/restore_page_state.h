#pragma once

#include <QFuture>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class AppDatabase;
class HomeScreenState;
class Router;
class SnapshotStore;

// "Ripristino": every snapshot beside the database, checked one by one on the database
// worker, and the restore of one of them, asked for first, on the worker, with the home
// screen read again afterwards. Undoing an import restores the same way, unasked.
class RestorePageState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application")
    // [{ path, takenAt, reason, detail, damaged, checked }], newest first. `detail` is
    // "12 atleti · 40 schede · 3,2 MB" once checked, "Copia danneggiata · 3,2 MB" when damaged.
    Q_PROPERTY(QVariantList snapshots READ snapshots NOTIFY snapshotsChanged)
    Q_PROPERTY(bool restoring READ restoring NOTIFY restoringChanged)

public:
    RestorePageState(AppDatabase &database, const SnapshotStore &store, HomeScreenState &sheets, Router &router,
        QObject *parent = nullptr);

    QVariantList snapshots() const { return m_snapshots; }
    bool restoring() const { return m_restoring; }

    // Lists the snapshots again and checks each.
    Q_INVOKABLE void refresh();
    // Asks, then restores the listed snapshot at `index`; a damaged one is never restored.
    Q_INVOKABLE void restoreAt(int index);

    // Restores the snapshot at `path`, unasked, then reads the home screen again and tells
    // `successMessage`; true once restored. A failure is told, and leaves the database as it was.
    QFuture<bool> restore(const QString &path, const QString &successMessage);

    // When the database was found damaged and set aside at the start (by its first opening, or
    // with `everyPage` by a check of every page, made now), says so and offers the newest sound
    // snapshot, restoring it when the coach agrees. Completes once all that is over: true when
    // the database was set aside, false at once when it was sound.
    QFuture<bool> offerRecoveryAtStart(bool everyPage);

signals:
    void snapshotsChanged();
    void restoringChanged();
    // A restore has replaced the database.
    void restored();

private:
    void checkNext(quint64 generation, int index);
    void setRestoring(bool restoring);

    AppDatabase &m_database;
    const SnapshotStore &m_store;
    HomeScreenState &m_sheets;
    Router &m_router;
    QVariantList m_snapshots;
    // Bumped by each refresh, so that the checks of an earlier listing land nowhere.
    quint64 m_generation = 0;
    bool m_restoring = false;
};
