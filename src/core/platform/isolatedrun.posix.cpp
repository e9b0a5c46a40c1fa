/*
 * Forks a child that writes its answer into a pipe, while the parent polls the read end, hands
 * each chunk to receive and checks keepGoing and the deadline between polls. The child caps its
 * own address space, then leaves through _exit so it never returns into the caller's code. However
 * the loop ends, the child is reaped with waitpid before run returns.
 */
#include "isolatedrun.h"

#include <QDeadlineTimer>
#include <QFile>
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define KELMORA_RUN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELMORA_RUN_ASAN 1
#endif
#endif

namespace {
bool irWriteAll(int fd, const char* p, qsizetype left)
{
    // Loops because write may take only part of the buffer. A write interrupted by a signal is
    // retried, and a zero or failing write ends the send with false.
    while (left > 0) {
        const ssize_t n = write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

// Caps the child's address space at what it has now plus its allowance. Under
// AddressSanitizer the shadow memory alone exceeds any sensible cap, so there the
// child runs without one.
void irLimitMemory(qint64 extra)
{
#ifndef KELMORA_RUN_ASAN
    if (extra <= 0)
        return;
    QFile statm(QStringLiteral("/proc/self/statm"));
    qint64 pages = 0;
    if (statm.open(QIODevice::ReadOnly))
        pages = statm.readLine().split(' ').value(0).toLongLong();
    // The first field of statm is the program size in pages. For example, 5000 pages of 4096 bytes
    // with a 100 MB allowance caps the child near 20 MB plus 100 MB. An unreadable or zero size
    // leaves the child uncapped.
    const qint64 now = pages * sysconf(_SC_PAGESIZE);
    if (now <= 0)
        return;
    rlimit lim;
    lim.rlim_cur = lim.rlim_max = rlim_t(now + extra);
    setrlimit(RLIMIT_AS, &lim);
#else
    Q_UNUSED(extra);
#endif
}

[[noreturn]] void irChild(int fd, const std::function<void(const IsolatedRun::Send&)>& work, qint64 extraMemory)
{
    irLimitMemory(extraMemory);
    int code = 0;
    try {
        work([fd](const char* data, qsizetype size) { return irWriteAll(fd, data, size); });
    } catch (...) {
        // Never let an exception carry the child back into the parent's code.
        code = 1;
    }
    close(fd);
    _exit(code);
}
} // namespace

namespace IsolatedRun {

Outcome run(const std::function<void(const Send& send)>& work, const std::function<bool(QByteArrayView)>& receive,
    const std::function<bool()>& keepGoing, const Options& options)
{
    int fds[2];
    if (pipe(fds) != 0)
        return NotStarted;
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return NotStarted;
    }
    if (pid == 0) {
        close(fds[0]);
        irChild(fds[1], work, options.extraMemory);
    }
    // The parent drops its copy of the write end so read sees end of file once the child closes
    // its end; with it open, the loop would run until the deadline.
    close(fds[1]);
    QDeadlineTimer deadline(options.timeoutMs);
    enum { Reading, Done, Broken, Late, Cancel, Stop } state = Reading;
    char chunk[65536];
    while (state == Reading) {
        if (!keepGoing()) {
            state = Cancel;
            break;
        }
        if (deadline.hasExpired()) {
            state = Late;
            break;
        }
        pollfd pfd {fds[0], POLLIN, 0};
        // Waits at most 100 ms, or less when the deadline is nearer, so keepGoing is asked often
        // enough; a negative remaining time is clamped to 0.
        const int pr = poll(&pfd, 1, int(qMin<qint64>(100, qMax<qint64>(0, deadline.remainingTime()))));
        if (pr == 0)
            continue;
        if (pr < 0) {
            if (errno == EINTR)
                continue;
            state = Broken;
            break;
        }
        const ssize_t n = read(fds[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            state = Done;
            break;
        }
        if (!receive(QByteArrayView(chunk, n)))
            state = Stop;
    }
    close(fds[0]);
    // Only a child that closed the pipe is left to end by itself; every other state kills it, and
    // waitpid reaps it either way.
    if (state != Done)
        kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    switch (state) {
    case Cancel:
        return Cancelled;
    case Stop:
        return Stopped;
    case Late:
        return TimedOut;
    case Done:
        // End of file alone is not success: a child that crashed after sending, or whose work
        // threw (exit code 1), gives Failed.
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Finished : Failed;
    default:
        return Failed;
    }
}

} // namespace IsolatedRun
