/*
 * Runs a BackgroundTask for one window and keeps that window's busy look in step with it. begin()
 * sets the progress bar to busy mode, shows and enables the cancel button, sets a busy cursor and
 * starts the task, either with the current AppContext or locally. onFinished() restores the idle
 * look and shows the job's messages unless the run was cancelled or the runner is being destroyed.
 * It then passes the outcome to the stored done callback. run() and runLocal() wrap this in a
 * nested event loop that returns the outcome. The button, a close event on the window, a new start
 * and destruction each cancel through BackgroundTask::cancel().
 */
#include "taskrunner.h"

#include "app/appcontext.h"
#include "app/messenger.h"

#include <QAbstractButton>
#include <QEvent>
#include <QEventLoop>
#include <QProgressBar>
#include <QWidget>
#include <utility>

// The window is the QObject parent, so the runner is deleted along with it; the task is in turn a
// child of the runner.
TaskRunner::TaskRunner(QWidget* window, QProgressBar* bar, QAbstractButton* cancelButton)
    : QObject(window)
    , m_window(window)
    , m_bar(bar)
    , m_cancel(cancelButton)
    , m_task(new BackgroundTask(this))
{
    connect(m_task, &BackgroundTask::finished, this, &TaskRunner::onFinished);
    connect(m_task, &BackgroundTask::progress, this, &TaskRunner::onProgress);
    if (m_cancel)
        connect(m_cancel, &QAbstractButton::clicked, this, &TaskRunner::cancel);
    // Close events of the window reach eventFilter(), which cancels any run but lets the close go
    // on.
    window->installEventFilter(this);
    // Starts idle: the bar and the button show only while begin() has a run going.
    setIdle();
}

TaskRunner::~TaskRunner()
{
    // A caller waiting in run() hears Cancelled and leaves its loop; the window
    // is going, so nothing of it is touched.
    m_dying = true;
    // m_dying is set first, so when onFinished handles this cancellation it leaves the widgets and
    // messages alone and only calls the stored done callback.
    m_task->cancel();
}

void TaskRunner::start(Job job, Done done)
{
    begin(std::move(job), std::move(done), true);
}

void TaskRunner::begin(Job job, Done done, bool database)
{
    // Any run still going is cancelled before its callback in m_done is replaced.
    m_task->cancel();
    m_done = std::move(done);
    if (m_bar) {
        // A range of 0..0 turns the bar into an indeterminate busy indicator until onProgress
        // reports a positive total.
        m_bar->setRange(0, 0);
        m_bar->show();
    }
    if (m_cancel) {
        m_cancel->setEnabled(true);
        m_cancel->show();
    }
    m_window->setCursor(Qt::BusyCursor);
    emit busyChanged(true);
    if (database)
        m_task->start(AppContext::current(), std::move(job));
    else
        m_task->startLocal(std::move(job));
}

TaskOutcome TaskRunner::run(Job job, Done done)
{
    return wait(std::move(job), std::move(done), true);
}

TaskOutcome TaskRunner::runLocal(Job job, Done done)
{
    return wait(std::move(job), std::move(done), false);
}

TaskOutcome TaskRunner::wait(Job job, Done done, bool database)
{
    // The nested loop keeps the window repainting and movable while the caller waits here.
    QEventLoop loop;
    TaskOutcome result;
    result.status = TaskOutcome::Cancelled;
    bool over = false;
    begin(
        std::move(job),
        [&, done = std::move(done)](const TaskOutcome& outcome) {
            result = outcome;
            over = true;
            if (done)
                done(outcome);
            loop.quit();
        },
        database);
    // If the task finished inside begin(), the callback has already run, and its quit() on a loop
    // not yet running would be lost; skipping exec() keeps the call from hanging.
    if (!over)
        loop.exec();
    return result;
}

void TaskRunner::cancel()
{
    m_task->cancel();
}

void TaskRunner::showMessages(const TaskOutcome& outcome)
{
    for (const auto& m : outcome.messages)
        ShowMess(m.first, m.second);
}

bool TaskRunner::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Close)
        m_task->cancel();
    // Always false, so the window still receives and handles its close.
    return false;
}

void TaskRunner::onFinished(const TaskOutcome& outcome)
{
    if (!m_dying) {
        setIdle();
        emit busyChanged(false);
    }
    // A cancelled run's messages are dropped, and nothing is shown while the runner is being
    // destroyed.
    if (outcome.status != TaskOutcome::Cancelled && !m_dying)
        showMessages(outcome);
    // m_done is cleared before it is called, so a done that starts a new run keeps the callback it
    // stored.
    if (Done done = std::exchange(m_done, Done {}))
        done(outcome);
}

void TaskRunner::onProgress(qint64 done, qint64 total)
{
    emit progressed(done, total);
    if (!m_bar)
        return;
    // A non-positive total means the job cannot say how far it is, so the bar goes back to busy
    // mode.
    if (total <= 0) {
        m_bar->setRange(0, 0);
        return;
    }
    // The bar counts in int: large step counts are scaled to per mille.
    if (total > 1000000) {
        // Example: 3,000,000 of 6,000,000 becomes 500 of 1000, which fits in the bar's int range.
        done = done * 1000 / total;
        total = 1000;
    }
    m_bar->setRange(0, int(total));
    // qMin keeps a count that overshoots its total at a full bar.
    m_bar->setValue(int(qMin(done, total)));
}

void TaskRunner::setIdle()
{
    if (m_bar)
        m_bar->hide();
    if (m_cancel)
        m_cancel->hide();
    m_window->unsetCursor();
}
