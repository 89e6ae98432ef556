#pragma once

#include <QObject>
#include <QTimer>

class AppDatabase;
class SnapshotStore;

// The daily snapshot: taken a little after the start when none was taken today, and looked
// for again every hour the app stays open, so that a session that runs past midnight has its
// day's copy too. Taken on the database worker, never on the window's thread.
class DailySnapshots : public QObject
{
    Q_OBJECT

public:
    // `store` must outlive this. The first look comes `firstDelayMs` after start(), once the
    // home screen has had the worker to itself; then one every `intervalMs`.
    DailySnapshots(AppDatabase &database, const SnapshotStore &store, int firstDelayMs = 10'000,
        int intervalMs = 3'600'000, QObject *parent = nullptr);

    void start();

signals:
    // A snapshot could not be taken; said once a session, however often it fails.
    void failed(const QString &message);

private:
    void takeIfDue();

    AppDatabase &m_database;
    const SnapshotStore &m_store;
    QTimer m_timer;
    int m_intervalMs;
    bool m_failureShown = false;
};
