#pragma once

#include "models/technician.h"

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QtQml/qqmlregistration.h>

// The start-up dialog that asks for the technician's names. It can only be left with
// both names filled in: submit() is its one way out.
class TechnicianDialogState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the home screen")
    Q_PROPERTY(QString firstName READ firstName WRITE setFirstName NOTIFY textChanged)
    Q_PROPERTY(QString lastName READ lastName WRITE setLastName NOTIFY textChanged)
    Q_PROPERTY(QString firstNameError READ firstNameError NOTIFY errorsChanged)
    Q_PROPERTY(QString lastNameError READ lastNameError NOTIFY errorsChanged)

public:
    explicit TechnicianDialogState(QObject *parent = nullptr);

    QString firstName() const { return m_firstName; }
    QString lastName() const { return m_lastName; }
    void setFirstName(const QString &text);
    void setLastName(const QString &text);
    QString firstNameError() const { return m_firstNameError; }
    QString lastNameError() const { return m_lastNameError; }

    // "Campo obbligatorio" for an empty or blank text, "" otherwise.
    static QString required(const QString &text);

    // Validates both fields; when both are filled, completes the result with the trimmed names.
    Q_INVOKABLE bool submit();
    QFuture<Technician> result() { return m_result.future(); }

signals:
    void textChanged();
    void errorsChanged();
    void accepted();

private:
    QString m_firstName;
    QString m_lastName;
    QString m_firstNameError;
    QString m_lastNameError;
    QPromise<Technician> m_result;
    bool m_done = false;
};
