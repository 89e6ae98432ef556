#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP (a logout, `kill`, Ctrl+C or a closed terminal) delivered as a
// Qt signal on the thread that made this object, so that the program quits the way it does
// when its window is closed, storing what is not stored yet, instead of being cut off by the
// default action. The handler only writes a byte to a pipe; the rest runs in the event loop.
// A second signal of the same kind takes the default action: a quit that hangs can still
// be ended. One instance at a time; the previous handlers come back when it goes.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

signals:
    void received(int signal);

private:
    static void handle(int signal);
    void readPipe();

    QSocketNotifier *m_notifier = nullptr;
};
