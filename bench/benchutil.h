#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QTextStream>
#include <algorithm>
#include <ctime>
#include <functional>

// Timing and output helpers shared by the benchmarks.
namespace Bench {
inline QTextStream& out()
{
    static QTextStream s(stdout);
    return s;
}

inline double medianOf(QList<double> v)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

inline double msOf(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed() / 1e6;
}

// The processor time of this process so far: on a machine shared with other work,
// what an embedded-database build costs itself, apart from the waits for a core.
inline double cpuMs()
{
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}
} // namespace Bench
