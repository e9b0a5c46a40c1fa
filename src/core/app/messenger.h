#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Every message to the user goes through a Messenger. Core code never shows a
// window: the program installs a message-box implementation, tests a scripted one.
class Messenger
{
public:
    enum Kind { Information = 0, Question = 1, Warning = 2, Error = 3 };
    enum Answer { Yes = 1, No = 2 };

    virtual ~Messenger() = default;
    // Kind 1 returns 1 (yes) or 2 (no); other kinds return 0.
    virtual int showMess(const QString& text, int kind) = 0;

    static Messenger* instance();
    // Does not take ownership; nullptr restores the default (stderr) messenger.
    static void setInstance(Messenger* messenger);
    // A messenger for the calling thread only (a worker's), before the
    // program-wide one; nullptr removes it.
    static void setThreadInstance(Messenger* messenger);
};

// Shortcut used throughout the program, after the library function of the same name.
int ShowMess(const QString& text, int kind);

// Writes messages to stderr and answers questions with "no".
class StderrMessenger : public Messenger
{
public:
    int showMess(const QString& text, int kind) override;
};
