#pragma once

#include "app/messenger.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Records every message and answers questions from a queue (default: no).
// Installs itself on construction and restores the previous messenger when destroyed.
class ScriptedMessenger : public Messenger
{
public:
    ScriptedMessenger();
    ~ScriptedMessenger() override;

    int showMess(const QString& text, int kind) override;

    void setNextAnswer(int answer) { m_answers.append(answer); }
    void setDefaultAnswer(int answer) { m_defaultAnswer = answer; }
    void clear() { m_messages.clear(); }

    const QList<QPair<QString, int>>& messages() const { return m_messages; }
    QStringList texts() const;
    QString lastText() const { return m_messages.isEmpty() ? QString() : m_messages.last().first; }
    int lastKind() const { return m_messages.isEmpty() ? -1 : m_messages.last().second; }
    int count() const { return int(m_messages.size()); }

private:
    QList<QPair<QString, int>> m_messages;
    QList<int> m_answers;
    int m_defaultAnswer = Messenger::No;
    Messenger* m_previous = nullptr;
};
