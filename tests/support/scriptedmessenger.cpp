/*
 * Replaces the global Messenger while alive; it logs every message and answers questions from the
 * queue first, then with the default.
 */
#include "scriptedmessenger.h"

ScriptedMessenger::ScriptedMessenger()
    : m_previous(Messenger::instance())
{
    Messenger::setInstance(this);
}

ScriptedMessenger::~ScriptedMessenger()
{
    // Restores only if still installed, so a later replacement stays.
    if (Messenger::instance() == this)
        Messenger::setInstance(m_previous);
}

int ScriptedMessenger::showMess(const QString& text, int kind)
{
    m_messages.append({text, kind});
    if (kind != Question)
        return 0;
    if (!m_answers.isEmpty())
        return m_answers.takeFirst();
    return m_defaultAnswer;
}

QStringList ScriptedMessenger::texts() const
{
    QStringList out;
    for (const auto& m : m_messages)
        out << m.first;
    return out;
}
