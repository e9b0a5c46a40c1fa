#include "messenger.h"

#include <cstdio>

namespace {
StderrMessenger g_stderrMessenger;
Messenger* g_messenger = nullptr;
} // namespace

Messenger* Messenger::instance()
{
    return g_messenger ? g_messenger : &g_stderrMessenger;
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
    return kind == Question ? No : 0;
}
