/*
 * Lets a test hold worker maintenance at named points: set() stores the length and point under the
 * mutex, at() sleeps in 5 ms steps until the time passes or a cancel comes, and holding() counts
 * the workers inside at().
 */
#include "maintpause.h"

#include "app/backgroundtask.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <atomic>

namespace {
QMutex g_pauseMutex;
QByteArray g_pausePoint;
std::atomic<int> g_pauseMs {0};
std::atomic<int> g_holding {0};
} // namespace

namespace MaintPause {

void set(int ms, const QByteArray& point)
{
    QMutexLocker lock(&g_pauseMutex);
    g_pausePoint = point;
    g_pauseMs = ms;
}

void at(const char* point)
{
    const int ms = g_pauseMs.load();
    // Holds only while TaskControl::current() gives a task; otherwise it returns at once.
    if (ms <= 0 || !TaskControl::current())
        return;
    {
        QMutexLocker lock(&g_pauseMutex);
        if (!g_pausePoint.isEmpty() && g_pausePoint != point)
            return;
    }
    ++g_holding;
    QElapsedTimer held;
    held.start();
    while (held.elapsed() < ms && !TaskControl::cancelRequested())
        QThread::msleep(5);
    --g_holding;
}

bool holding()
{
    return g_holding.load() > 0;
}

} // namespace MaintPause
