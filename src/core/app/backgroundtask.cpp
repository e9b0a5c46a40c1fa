#include "backgroundtask.h"

#include "app/messenger.h"
#include "data/datamodule.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <atomic>

namespace workerdetail {
thread_local TaskControl* t_current = nullptr;

// Every worker thread still running with its run, so closing the program can
// cancel and wait for them.
struct Worker
{
    QThread* thread;
    std::shared_ptr<void> run;
    std::function<void()> cancel;
};
QMutex g_threadsMutex;
QList<Worker> g_threads;
bool g_postRoutine = false;

// Messages a job shows go to its own list; they are shown by the starter on
// its thread. Installed for the worker's thread only, so the starter's
// messenger (a test's) is never swapped.
class WorkerMessenger : public Messenger
{
public:
    int showMess(const QString& text, int kind) override;
};

void forgetThread(QThread* thread)
{
    QMutexLocker lock(&g_threadsMutex);
    g_threads.removeIf([thread](const Worker& w) { return w.thread == thread; });
}

enum RunState { RunActive, RunCancelled, RunCommitting };
} // namespace workerdetail

struct BackgroundTask::Run
{
    ConnectionSettings settings;
    Session session;
    SysOptions options;
    Job job;
    bool database = true;
    // A PostgreSQL worker's server process, and the starter's connection to ask
    // the server to stop its statement with: a cancelled build does not keep the
    // server busy to the end of a long statement.
    std::atomic<int> backendPid {0};
    QString starterConnection;
    std::atomic<int> state {workerdetail::RunActive};
    // The task to deliver to; cleared (under the lock) when the run is cancelled,
    // replaced or its task destroyed, so nothing is ever posted to a dead object.
    QMutex mutex;
    BackgroundTask* owner = nullptr;

    bool tryCancel()
    {
        int expected = workerdetail::RunActive;
        return state.compare_exchange_strong(expected, workerdetail::RunCancelled)
            || expected == workerdetail::RunCancelled;
    }
    void detach()
    {
        QMutexLocker lock(&mutex);
        owner = nullptr;
    }
};

namespace workerdetail {
class WorkerControl : public TaskControl
{
public:
    explicit WorkerControl(std::shared_ptr<BackgroundTask::Run> run)
        : m_run(std::move(run))
    {
        t_current = this;
    }
    ~WorkerControl() override { t_current = nullptr; }

    const ServiceContext& context() const override { return m_ctx; }
    bool cancelled() const override { return m_run->state.load() == workerdetail::RunCancelled; }
    void setProgress(qint64 done, qint64 total) override;
    bool beginCommit() override
    {
        int expected = workerdetail::RunActive;
        return m_run->state.compare_exchange_strong(expected, workerdetail::RunCommitting)
            || expected == workerdetail::RunCommitting;
    }

    ServiceContext m_ctx;
    QList<QPair<QString, int>> m_messages;

private:
    std::shared_ptr<BackgroundTask::Run> m_run;
    QElapsedTimer m_sincePosted;
};

int WorkerMessenger::showMess(const QString& text, int kind)
{
    if (auto* c = static_cast<WorkerControl*>(t_current)) {
        // A worker cannot wait for an answer the starter's thread would have to
        // give while it may itself be waiting: a job asks before it starts.
        c->m_messages.append({text, kind});
        return kind == Question ? No : 0;
    }
    StderrMessenger fallback;
    return fallback.showMess(text, kind);
}
void postProgress(const std::shared_ptr<BackgroundTask::Run>& run, qint64 done, qint64 total)
{
    QMutexLocker lock(&run->mutex);
    if (BackgroundTask* owner = run->owner)
        QMetaObject::invokeMethod(
            owner,
            [owner, run, done, total] {
                // A later run may have taken its place meanwhile.
                QMutexLocker again(&run->mutex);
                if (run->owner != owner)
                    return;
                again.unlock();
                emit owner->progress(done, total);
            },
            Qt::QueuedConnection);
}

void WorkerControl::setProgress(qint64 done, qint64 total)
{
    // The window repaints its bar a few times a second at most: no flood of events.
    if (done < total && m_sincePosted.isValid() && m_sincePosted.elapsed() < 40)
        return;
    m_sincePosted.start();
    postProgress(m_run, done, total);
}

} // namespace workerdetail

TaskControl* TaskControl::current()
{
    return workerdetail::t_current;
}

BackgroundTask::BackgroundTask(QObject* parent)
    : QObject(parent)
{
    static const int registered = qRegisterMetaType<TaskOutcome>();
    Q_UNUSED(registered)
}

BackgroundTask::~BackgroundTask()
{
    if (m_run) {
        m_run->tryCancel();
        m_run->detach();
    }
}

void BackgroundTask::start(const ServiceContext& ctx, Job job)
{
    start(ctx.data().connection().settings(), ctx.who(), ctx.opts(), std::move(job));
    if (m_run && ctx.data().connection().isPostgres())
        m_run->starterConnection = ctx.data().connection().connectionName();
}

void BackgroundTask::startLocal(Job job)
{
    start(ConnectionSettings(), Session(), SysOptions(), std::move(job), false);
}

void BackgroundTask::start(
    const ConnectionSettings& settings, const Session& session, const SysOptions& options, Job job)
{
    start(settings, session, options, std::move(job), true);
}

void BackgroundTask::start(
    const ConnectionSettings& settings, const Session& session, const SysOptions& options, Job job, bool database)
{
    cancel();
    if (m_run) {
        // Its commit has begun: it finishes on its own, unheard.
        m_run->detach();
        m_run.reset();
    }
    auto run = std::make_shared<Run>();
    run->settings = settings;
    run->session = session;
    run->options = options;
    run->job = std::move(job);
    run->database = database;
    run->owner = this;
    m_run = run;

    if (!workerdetail::g_postRoutine) {
        workerdetail::g_postRoutine = true;
        qAddPostRoutine(&BackgroundTask::waitForAll);
    }

    QThread* thread = QThread::create([run] {
        struct ThreadMessenger
        {
            workerdetail::WorkerMessenger messenger;
            ThreadMessenger() { Messenger::setThreadInstance(&messenger); }
            ~ThreadMessenger() { Messenger::setThreadInstance(nullptr); }
        } threadMessenger;
        workerdetail::WorkerControl control(run);
        TaskOutcome outcome;
        if (!run->database) {
            run->job(control);
            if (run->state.load() == workerdetail::RunCancelled)
                outcome.status = TaskOutcome::Cancelled;
        } else {
            DataModule data;
            if (!data.connect(run->settings)) {
                outcome.status = TaskOutcome::NoConnection;
                outcome.error = data.errorString();
            } else {
                // What the connection said on opening (an upgrade notice) was
                // shown when the program connected.
                control.m_messages.clear();
                if (data.connection().isPostgres()) {
                    QSqlQuery q(data.db());
                    if (q.exec(QStringLiteral("select pg_backend_pid()")) && q.next())
                        run->backendPid = q.value(0).toInt();
                }
                control.m_ctx = ServiceContext {&data, &run->session, &run->options};
                run->job(control);
                if (run->state.load() == workerdetail::RunCancelled)
                    outcome.status = TaskOutcome::Cancelled;
            }
            control.m_ctx = ServiceContext {};
            data.disconnect();
        }
        outcome.messages = control.m_messages;
        QMutexLocker lock(&run->mutex);
        if (BackgroundTask* owner = run->owner)
            QMetaObject::invokeMethod(
                owner,
                [owner, run, outcome] {
                    if (owner->m_run != run)
                        return;
                    owner->m_run.reset();
                    run->detach();
                    emit owner->finished(outcome);
                },
                Qt::QueuedConnection);
    });
    {
        QMutexLocker lock(&workerdetail::g_threadsMutex);
        workerdetail::g_threads.append(workerdetail::Worker {thread, run, [run] { run->tryCancel(); }});
    }
    connect(thread, &QThread::finished, thread, [thread] {
        workerdetail::forgetThread(thread);
        thread->deleteLater();
    });
    thread->start();
}

void BackgroundTask::cancel()
{
    if (!m_run || !m_run->tryCancel())
        return; // idle, or its commit has begun and its outcome will come
    const std::shared_ptr<Run> run = std::move(m_run);
    run->detach();
    // Nothing of the run can be committed now: its statement may stop at once. A
    // refusal changes nothing (the worker stops at its next check), so it is not reported.
    if (const int pid = run->backendPid.load(); pid > 0 && !run->starterConnection.isEmpty()) {
        QSqlDatabase db = QSqlDatabase::database(run->starterConnection, false);
        if (db.isOpen()) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("select pg_cancel_backend(:pid)"));
            q.bindValue(QStringLiteral(":pid"), pid);
            q.exec();
        }
    }
    TaskOutcome outcome;
    outcome.status = TaskOutcome::Cancelled;
    emit finished(outcome);
}

bool BackgroundTask::isRunning() const
{
    return bool(m_run);
}

void BackgroundTask::waitForAll()
{
    QList<workerdetail::Worker> workers;
    {
        QMutexLocker lock(&workerdetail::g_threadsMutex);
        workers = workerdetail::g_threads;
    }
    for (const workerdetail::Worker& w : workers)
        w.cancel();
    // Threads are deleted on this thread's event loop only, which does not turn
    // while waiting, so every pointer copied stays valid.
    for (const workerdetail::Worker& w : workers) {
        w.thread->wait();
        workerdetail::forgetThread(w.thread);
    }
}

int BackgroundTask::runningWorkers()
{
    QMutexLocker lock(&workerdetail::g_threadsMutex);
    return int(workerdetail::g_threads.size());
}
