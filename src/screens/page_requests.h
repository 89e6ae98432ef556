#pragma once

#include "models/athlete_sheet.h"
#include "models/technician.h"

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

// The screens' C++ state asks the QML layer for a page or a dialog with one of these
// objects and continues when the user is done with it. QML completes the request; a
// request that is destroyed unanswered completes as dismissed.

// A page pushed above the home screen; completes when the page has been closed.
class PageRequest : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the screens")

public:
    explicit PageRequest(QObject *parent = nullptr);
    ~PageRequest() override;
    QFuture<void> closed() { return m_closed.future(); }
    // Called by QML once the page is gone from the stack.
    Q_INVOKABLE void markClosed();

private:
    QPromise<void> m_closed;
    bool m_done = false;
};

// A yes/no question in a modal dialog; a dismissal answers no.
class ConfirmationRequest : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the screens")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString text READ text CONSTANT)
    Q_PROPERTY(QString confirmLabel READ confirmLabel CONSTANT)
    Q_PROPERTY(QString cancelLabel READ cancelLabel CONSTANT)
    // False for a question that only its two buttons answer (no Escape, no click outside).
    Q_PROPERTY(bool dismissible READ dismissible CONSTANT)

public:
    ConfirmationRequest(QString title, QString text, QString confirmLabel, QObject *parent = nullptr);
    ~ConfirmationRequest() override;
    QString title() const { return m_title; }
    QString text() const { return m_text; }
    QString confirmLabel() const { return m_confirmLabel; }
    QString cancelLabel() const { return m_cancelLabel; }
    void setCancelLabel(const QString &label) { m_cancelLabel = label; }
    bool dismissible() const { return m_dismissible; }
    void setDismissible(bool dismissible) { m_dismissible = dismissible; }
    QFuture<bool> answer() { return m_answer.future(); }
    Q_INVOKABLE void respond(bool yes);

private:
    QString m_title;
    QString m_text;
    QString m_confirmLabel;
    QString m_cancelLabel = QStringLiteral("Annulla");
    bool m_dismissible = true;
    QPromise<bool> m_answer;
    bool m_done = false;
};

// A text edited in a dialog: the text on "Salva" or Enter, none when cancelled.
class TextInputRequest : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the screens")
    Q_PROPERTY(QString initialText READ initialText CONSTANT)

public:
    explicit TextInputRequest(QString initialText, QObject *parent = nullptr);
    ~TextInputRequest() override;
    QString initialText() const { return m_initialText; }
    QFuture<std::optional<QString>> result() { return m_result.future(); }
    Q_INVOKABLE void accept(const QString &text);
    Q_INVOKABLE void dismiss();

private:
    void finish(std::optional<QString> value);
    QString m_initialText;
    QPromise<std::optional<QString>> m_result;
    bool m_done = false;
};

// The action a transient message offers ("Annulla"): runs its work once, on the first trigger.
class MessageAction : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the screens")

public:
    explicit MessageAction(std::function<void()> work, QObject *parent = nullptr);
    Q_INVOKABLE void trigger();

private:
    std::function<void()> m_work;
};
