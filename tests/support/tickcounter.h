#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// Counts the ticks of a 10 ms timer on the window's thread, and the longest gap
// between two, while it lives: ticks during long work show the window's event
// loop kept turning.
class TickCounter
{
public:
    TickCounter()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            ++ticks;
            longest = qMax(longest, m_since.restart());
        });
        m_since.start();
        m_timer.start();
    }
    int ticks = 0;
    qint64 longest = 0;

private:
    QTimer m_timer;
    QElapsedTimer m_since;
};
