#pragma once

#include <QByteArrayView>
#include <functional>

// Runs a piece of work in a child process of its own, so that a crash, a hang or
// runaway memory in it costs only that piece of work: the workbook reader runs
// FreeXL so. The child sends its answer as bytes; the parent takes them as they
// come.
//
// Starting and watching the child is the platform's part (isolatedrun.posix.cpp);
// another platform adds its own file, or answers NotStarted.
namespace IsolatedRun {

// What the child sends with: false once the parent has gone.
using Send = std::function<bool(const char* data, qsizetype size)>;

struct Options
{
    // Address space the child may take beyond what it starts with; 0: no cap.
    qint64 extraMemory = 0;
    // The child is stopped after this many milliseconds.
    int timeoutMs = 120 * 1000;
};

enum Outcome {
    NotStarted, // no child could be started: the caller runs the work itself
    Finished, // the child sent everything and ended normally
    Failed, // it crashed, ended with an error, or the pipe failed
    TimedOut,
    Cancelled, // keepGoing answered false
    Stopped, // receive answered false
};

// In the child: work(send), then the child ends. In the parent: receive(bytes)
// for each piece the child sent, and keepGoing() between pieces and at least
// every tenth of a second. A child that did not finish is killed before this
// returns.
Outcome run(const std::function<void(const Send& send)>& work, const std::function<bool(QByteArrayView)>& receive,
    const std::function<bool()>& keepGoing, const Options& options = {});

} // namespace IsolatedRun
