/*
 * Lets the window close at once unless edits are pending and saving is failing; in that case it
 * refuses and carries the quit through itself. One round is a retry, a wait until it settles and,
 * if edits remain, a recovery file and a question whose answer starts another round or quits.
 */
#include "app/quit_guard.h"

#include "platform/async.h"
#include "screens/page_requests.h"
#include "services/unsaved_edits.h"

#include <QCoreApplication>

QuitGuard::QuitGuard(UnsavedEdits &edits, QObject *parent)
    : QObject(parent)
    , m_edits(edits)
{ }

bool QuitGuard::mayClose()
{
    if (m_leaving)
        return true;
    // A round is already running; a second close request must not open a second question.
    if (m_asking)
        return false;
    // With 3 edits pending and no failure the window closes, and runApplication stores them
    // afterwards.
    if (m_edits.count() == 0 || !m_edits.failing()) {
        m_leaving = true;
        return true;
    }
    m_asking = true;
    tryAgainThenAsk();
    return false;
}

void QuitGuard::tryAgainThenAsk()
{
    m_edits.retry();
    if (m_edits.settled()) {
        decide();
        return;
    }
    // Single-shot, or each new round would add one more call to decide().
    connect(&m_edits, &UnsavedEdits::settledChanged, this, &QuitGuard::decide, Qt::SingleShotConnection);
}

void QuitGuard::decide()
{
    if (m_edits.count() == 0) {
        leave();
        return;
    }
    const bool written = m_edits.writeRecoveryFile();
    const QString what = m_edits.count() == 1
        ? QStringLiteral("Le modifiche di una scheda non si possono salvare ora")
        : QStringLiteral("Le modifiche di %1 schede non si possono salvare ora").arg(m_edits.count());
    QString text = what + QStringLiteral(": ") + m_edits.lastError() + QStringLiteral(".\n\n");
    text += written ? QStringLiteral("Sono state scritte in un file di recupero, che Velmora proporrà di "
                                     "ripristinare al prossimo avvio.")
                    : QStringLiteral("Non è stato possibile nemmeno scriverle in un file di recupero: "
                                     "uscendo andranno perse.");
    auto *request = new ConfirmationRequest(
        QStringLiteral("Modifiche non salvate"), text, QStringLiteral("Riprova"), this);
    request->setCancelLabel(QStringLiteral("Esci comunque"));
    // Without an answer m_asking would stay true and mayClose() would go on refusing.
    request->setDismissible(false);
    QFuture<bool> answer = request->answer();
    emit confirmationRequested(request);
    Async::on(this, answer).then([this, request](bool again) {
        request->deleteLater();
        again ? tryAgainThenAsk() : leave();
    });
}

void QuitGuard::leave()
{
    // Set before quit(), which may ask the window to close and so call mayClose() again.
    m_leaving = true;
    m_asking = false;
    QCoreApplication::quit();
}
