#pragma once

#include "screens/page_requests.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
class UnsavedEdits;

// Whether the window may close (its close button, Alt+F4, Ctrl+Q). Edits not stored yet do
// not hold it up: they are stored on the way out, after the window has gone. Only when saving
// is known to fail does closing wait: the edits are tried once more, and if they still cannot
// be stored they are written to the recovery file and the coach chooses "Riprova" or "Esci
// comunque".
class QuitGuard : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application")

public:
    explicit QuitGuard(UnsavedEdits &edits, QObject *parent = nullptr);

    // Asked by the window as it is about to close: true when it may close now. When it may
    // not, the guard goes on and quits the application itself once that is settled.
    Q_INVOKABLE bool mayClose();

signals:
    void confirmationRequested(ConfirmationRequest *request);

private:
    void tryAgainThenAsk();
    void decide();
    void leave();

    UnsavedEdits &m_edits;
    bool m_leaving = false;
    bool m_asking = false;
};
