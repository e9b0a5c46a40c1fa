#pragma once

#include <QByteArray>

// A seam for the window tests: maintenance work on a worker thread holds at its
// named points (before anything is committed) so a test can watch the window
// while the work runs and cancel it there. Off unless a test sets it; never
// holds off a worker.
namespace MaintPause {
// Holds for ms milliseconds (or until the run is cancelled) at `point`, or at
// every point when it is empty. 0 turns it off.
void set(int ms, const QByteArray& point = {});
// Called by the work at its points.
void at(const char* point);
// A worker is holding at a point now.
bool holding();
} // namespace MaintPause
