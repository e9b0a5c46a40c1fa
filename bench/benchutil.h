#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QTextStream>
#include <algorithm>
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
} // namespace Bench
