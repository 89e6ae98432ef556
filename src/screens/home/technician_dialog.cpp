/*
 * Keeps the two typed names and hands them over, trimmed, through a promise started in the
 * constructor and finished by the first submit() that finds both filled in. The setters ignore
 * unchanged text, so a two-way binding settles.
 */
#include "screens/home/technician_dialog.h"

#include "models/text_rules.h"

TechnicianDialogState::TechnicianDialogState(QObject *parent)
    : QObject(parent)
{
    m_result.start();
}

void TechnicianDialogState::setFirstName(const QString &text)
{
    if (text == m_firstName)
        return;
    m_firstName = text;
    emit textChanged();
}

void TechnicianDialogState::setLastName(const QString &text)
{
    if (text == m_lastName)
        return;
    m_lastName = text;
    emit textChanged();
}

QString TechnicianDialogState::required(const QString &text)
{
    return TextRules::trim(text).isEmpty() ? QStringLiteral("Campo obbligatorio") : QString();
}

bool TechnicianDialogState::submit()
{
    // Errors are computed only here, not while typing.
    m_firstNameError = required(m_firstName);
    m_lastNameError = required(m_lastName);
    emit errorsChanged();
    if (!m_firstNameError.isEmpty() || !m_lastNameError.isEmpty() || m_done)
        return false;
    // Set before the result is added, so a later submit() returns false above and the promise gets
    // one result.
    m_done = true;
    m_result.addResult(Technician { TextRules::trim(m_firstName), TextRules::trim(m_lastName) });
    m_result.finish();
    emit accepted();
    return true;
}
