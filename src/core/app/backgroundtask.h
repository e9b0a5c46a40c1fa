#pragma once

#include "app/servicecontext.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "data/connectionsettings.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>

class DataModule;

// What a job sees on its worker thread: its own connection and context (the
// same operator and options as the window that started it), the cancel flag it
// polls, and the progress it reports.
class TaskControl
{
public:
    virtual ~TaskControl() = default;

    // The worker's own context; its data module is connected on this thread
    // (empty for a job started without a database).
    virtual const ServiceContext& context() const = 0;
    virtual bool cancelled() const = 0;
    // done of total steps; total 0 means "busy, no steps".
    virtual void setProgress(qint64 done, qint64 total) = 0;
    // The job is about to commit: true when it may (a cancel no longer stops it
    // from here on, and closing the program waits for it), false when it was
    // cancelled first and must leave nothing behind.
    virtual bool beginCommit() = 0;

    // The control of the job running on this thread; nullptr on any other thread.
    static TaskControl* current();
    // For code that may run either way: false off a worker.
    static bool cancelRequested()
    {
        const TaskControl* c = current();
        return c && c->cancelled();
    }
    // beginCommit() on a worker; true elsewhere.
    static bool mayCommit()
    {
        TaskControl* c = current();
        return !c || c->beginCommit();
    }
    static void progress(qint64 done, qint64 total)
    {
        if (TaskControl* c = current())
            c->setProgress(done, total);
    }
};

// How a run ended, handed to the starter on its own thread.
struct TaskOutcome
{
    enum Status {
        Finished, // the job ran to its end (it keeps its own result and errors)
        Cancelled, // cancelled, or replaced by a newer run, before it finished
        NoConnection, // the worker's connection did not open: error has its message
    };
    Status status = Finished;
    QString error;
    // What the job showed through the messenger, in order (text, kind); shown by
    // the starter on its own thread.
    QList<QPair<QString, int>> messages;
};

// Runs one job at a time for its owner (a window) on a worker thread with a
// connection of its own. Starting a run cancels the one before it, whose
// outcome is then never delivered. Destroying the task cancels its run; the
// worker finishes on its own (a write rolls back or commits) and
// waitForAll() waits for every such worker.
class BackgroundTask : public QObject
{
    Q_OBJECT
public:
    using Job = std::function<void(TaskControl&)>;

    explicit BackgroundTask(QObject* parent = nullptr);
    ~BackgroundTask() override;

    // Opens a connection with settings for the session's operator and options
    // (copied: the worker never reads the starter's), then runs job. finished
    // arrives on this object's thread.
    void start(const ConnectionSettings& settings, const Session& session, const SysOptions& options, Job job);
    // The same settings, operator and options as ctx.
    void start(const ServiceContext& ctx, Job job);
    // For work that reads no database (writing a file from rows in memory): no
    // connection is opened and the job's context is empty.
    void startLocal(Job job);
    // Asks the run to stop; its outcome is Cancelled. Nothing when idle.
    void cancel();
    bool isRunning() const;

    // Cancels every run that has not begun its commit and waits for every worker
    // thread to end (a write in progress finishes or rolls back).
    static void waitForAll();
    // Worker threads still running.
    static int runningWorkers();

    // One run's shared state (the worker's side of it lives in the .cpp).
    struct Run;

signals:
    void progress(qint64 done, qint64 total);
    void finished(const TaskOutcome& outcome);

private:
    void start(
        const ConnectionSettings& settings, const Session& session, const SysOptions& options, Job job, bool database);

    std::shared_ptr<Run> m_run;
};

Q_DECLARE_METATYPE(TaskOutcome)
