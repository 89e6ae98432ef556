/*
 * Backs the page, confirmation and text requests with a promise started in the constructor and
 * completed once. `m_done` lets the first answer win, and the destructors answer for a request
 * still open, so a waiting continuation is not left hanging.
 */
#include "screens/page_requests.h"

PageRequest::PageRequest(QObject *parent)
    : QObject(parent)
{
    m_closed.start();
}

PageRequest::~PageRequest()
{
    markClosed();
}

void PageRequest::markClosed()
{
    if (m_done)
        return;
    m_done = true;
    m_closed.finish();
}

ConfirmationRequest::ConfirmationRequest(QString title, QString text, QString confirmLabel, QObject *parent)
    : QObject(parent)
    , m_title(std::move(title))
    , m_text(std::move(text))
    , m_confirmLabel(std::move(confirmLabel))
{
    m_answer.start();
}

ConfirmationRequest::~ConfirmationRequest()
{
    respond(false);
}

void ConfirmationRequest::respond(bool yes)
{
    if (m_done)
        return;
    m_done = true;
    m_answer.addResult(yes);
    m_answer.finish();
}

TextInputRequest::TextInputRequest(QString initialText, QObject *parent)
    : QObject(parent)
    , m_initialText(std::move(initialText))
{
    m_result.start();
}

TextInputRequest::~TextInputRequest()
{
    dismiss();
}

void TextInputRequest::accept(const QString &text)
{
    finish(text);
}

void TextInputRequest::dismiss()
{
    finish(std::nullopt);
}

void TextInputRequest::finish(std::optional<QString> value)
{
    if (m_done)
        return;
    m_done = true;
    m_result.addResult(std::move(value));
    m_result.finish();
}

MessageAction::MessageAction(std::function<void()> work, QObject *parent)
    : QObject(parent)
    , m_work(std::move(work))
{ }

void MessageAction::trigger()
{
    // The work is moved out of the member before it runs, so a trigger from inside the work finds
    // nothing to run, and what the work captured is released when this call ends.
    if (const std::function<void()> work = std::exchange(m_work, nullptr))
        work();
}
