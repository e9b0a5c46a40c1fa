#pragma once

#include "app/backgroundtask.h"
#include "app/messenger.h"
#include "app/servicecontext.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "data/connectionsettings.h"
#include "data/databasesetup.h"
#include "data/datamodule.h"
#include "datagen.h"
#include "support/scriptedmessenger.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QList>
#include <QStringList>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <ctime>
#include <functional>
#include <utility>

// Timing and output helpers shared by the benchmarks.
namespace Bench {
// A benchmark is its own composition root: the program's data module, operator and options.
inline ServiceContext context()
{
    return ServiceContext {&dm(), &Session::current(), &SysOptions::current()};
}

// Runs job on a worker as a window does and waits with the event loop turning.
// Returns the window's stall: the longest gap between two ticks of a 10 ms
// timer, in ms.
inline double onWorker(const ConnectionSettings& settings, const Session& session, const SysOptions& options,
    const std::function<void(TaskControl&)>& job)
{
    BackgroundTask task;
    QEventLoop loop;
    QObject::connect(&task, &BackgroundTask::finished, &loop, &QEventLoop::quit);
    QTimer tick;
    tick.setInterval(10);
    QElapsedTimer gap;
    qint64 worst = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] { worst = qMax(worst, gap.restart()); });
    gap.start();
    tick.start();
    task.start(settings, session, options, job);
    loop.exec();
    return double(qMax(worst, gap.elapsed()));
}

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

// A benchmark's command line: "--name value" options, each read with its default.
class Options
{
public:
    explicit Options(QStringList args)
        : m_args(std::move(args))
    { }
    QString operator()(const QString& name, const QString& def) const
    {
        const int i = int(m_args.indexOf(name));
        return i >= 0 && i + 1 < m_args.size() ? m_args[i + 1] : def;
    }
    bool has(const QString& flag) const { return m_args.contains(flag); }
    // --backend pg: the generated database on PostgreSQL (--pg), else SQLite (--dir).
    bool pg() const { return (*this)(QStringLiteral("--backend"), QStringLiteral("sqlite")) == QLatin1String("pg"); }
    // The generated business: --goods, --depots, --lines and --profile.
    DataGenerator::Size size() const
    {
        DataGenerator::Size s;
        s.goods = (*this)(QStringLiteral("--goods"), QStringLiteral("100000")).toInt();
        s.depots = (*this)(QStringLiteral("--depots"), QStringLiteral("20")).toInt();
        s.lines = (*this)(QStringLiteral("--lines"), QStringLiteral("1000000")).toLongLong();
        s.profile = (*this)(QStringLiteral("--profile"), s.profile);
        return s;
    }

private:
    QStringList m_args;
};

// Connects data to the generated database of this size the benchmarks share
// (SQLite in --dir, or PostgreSQL by --pg), creating and filling it first when it
// is not there or --regenerate is given. False, said on out(), when that fails.
inline bool openGenerated(DataModule& data, const Options& opt)
{
    const bool pg = opt.pg();
    const DataGenerator::Size size = opt.size();
    const QString name = size.databaseName();
    ConnectionSettings settings;
    if (pg) {
        settings = ConnectionSettings::fromKeyValues(
            opt(QStringLiteral("--pg"), QStringLiteral("host=127.0.0.1;port=54329;user=postgres;password=")), name);
    } else {
        const QString dir = opt(QStringLiteral("--dir"), QDir::temp().filePath(QStringLiteral("kelmora-bench")));
        QDir().mkpath(dir);
        settings.backend = ConnectionSettings::SQLite;
        settings.server = QStringLiteral("(Local)");
        settings.database = name;
        settings.sqlitePath = QDir(dir).absoluteFilePath(name + QStringLiteral(".db"));
    }
    const bool have = !opt.has(QStringLiteral("--regenerate")) && data.connect(settings)
        && data.GetSqlInt(QStringLiteral("select count(*) from DepotD")) > 0;
    if (!have) {
        data.disconnect();
        DatabaseSetup setup;
        DatabaseSetup::Options o;
        o.force = true;
        if (!setup.create(settings, o)) {
            out() << "cannot create the database: " << setup.errorString() << Qt::endl;
            return false;
        }
        if (!data.connect(settings)) {
            out() << "cannot connect: " << data.errorString() << Qt::endl;
            return false;
        }
        DataGenerator gen;
        out() << "generating " << name << " ..." << Qt::endl;
        if (!gen.generate(data.connection(), size)) {
            out() << "generation failed: " << gen.errorString() << Qt::endl;
            return false;
        }
        out() << gen.summary() << Qt::endl;
    }
    out() << (pg ? "PostgreSQL " : "SQLite ") << name << ": ";
    return true;
}

// A benchmark program: the application, its command line, a messenger that
// answers for the operator, and the program's data module, which open()
// connects to the generated database.
struct Program
{
    Program(int& argc, char** argv)
        : app(argc, argv)
        , opt(QCoreApplication::arguments().mid(1))
    {
        DataModule::setInstance(&data);
    }
    bool open() { return openGenerated(data, opt); }

    QCoreApplication app;
    const Options opt;
    ScriptedMessenger messenger;
    DataModule data;
};
} // namespace Bench
