#pragma once

#include "app/backgroundtask.h"

#include <QObject>
#include <QPointer>
#include <functional>

class QAbstractButton;
class QProgressBar;
class QWidget;

// A window's long work on a worker: the window's progress bar and its 取消
// button show while it runs, the window keeps repainting and can be moved,
// and closing the window cancels the run. What the job showed through the
// messenger is shown here once it finishes (not when it was cancelled).
class TaskRunner : public QObject
{
    Q_OBJECT
public:
    using Job = BackgroundTask::Job;
    using Done = std::function<void(const TaskOutcome&)>;

    // bar and cancelButton may be nullptr; both are hidden while idle.
    TaskRunner(QWidget* window, QProgressBar* bar = nullptr, QAbstractButton* cancelButton = nullptr);
    ~TaskRunner() override;

    // Runs job for the program's operator on a connection of its own; done gets
    // the outcome on this thread. A run still going is cancelled first (its done
    // gets Cancelled).
    void start(Job job, Done done);
    // start(), then waits with the event loop turning until the run ends, is
    // cancelled or replaced, or the window goes. The caller must not touch its
    // window after this returns unless it checked that the window still exists.
    TaskOutcome run(Job job, Done done = {});
    // The same for work that reads no database (a file written from rows in memory).
    TaskOutcome runLocal(Job job, Done done = {});
    void cancel();
    bool busy() const { return m_task->isRunning(); }

    // Shows the messages a job left, in order.
    static void showMessages(const TaskOutcome& outcome);

signals:
    void busyChanged(bool busy);
    // The job's progress as it reported it, for windows that show steps their own way.
    void progressed(qint64 done, qint64 total);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void begin(Job job, Done done, bool database);
    TaskOutcome wait(Job job, Done done, bool database);
    void onFinished(const TaskOutcome& outcome);
    void onProgress(qint64 done, qint64 total);
    void setIdle();

    QWidget* m_window;
    QPointer<QProgressBar> m_bar;
    QPointer<QAbstractButton> m_cancel;
    BackgroundTask* m_task;
    Done m_done;
    bool m_dying = false;
};
