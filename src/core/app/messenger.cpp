/*
 * Picks the messenger for each message: the calling thread's own if set, else the program-wide
 * one, else a stderr writer that lives as long as the program.
 */
#include "messenger.h"

#include <cstdio>

namespace {
StderrMessenger g_stderrMessenger;
Messenger* g_messenger = nullptr;
thread_local Messenger* t_messenger = nullptr;
} // namespace

Messenger* Messenger::instance()
{
    if (t_messenger)
        return t_messenger;
    return g_messenger ? g_messenger : &g_stderrMessenger;
}

void Messenger::setThreadInstance(Messenger* messenger)
{
    t_messenger = messenger;
}

void Messenger::setInstance(Messenger* messenger)
{
    g_messenger = messenger;
}

int ShowMess(const QString& text, int kind)
{
    return Messenger::instance()->showMess(text, kind);
}

int StderrMessenger::showMess(const QString& text, int kind)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    // Questions get No (2); every other kind gets 0.
    return kind == Question ? No : 0;
}
