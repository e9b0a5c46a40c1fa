// Backup and restore of a generated business:
//   bench_maintenance [--backend sqlite|pg] [--pg "host=...;port=...;user=...;password="] [--dir DIR]
//                     [--goods N] [--depots N] [--lines N] [--profile uniform|realistic] [--backup-dir DIR]
//                     [--regenerate]
// The database is generated once per size and kept for later runs; the restore
// puts back the backup just made, so it is left as it was.
#include "app/messenger.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "benchutil.h"
#include "data/datamodule.h"
#include "maintenance/backupengine.h"
#include "maintenance/backupservice.h"
#include "maintenance/restoreengine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {
using Bench::msOf;
using Bench::out;

QString maintCounts(DataModule& d)
{
    return QStringLiteral("%1 lines, %2 documents, %3 goods")
        .arg(d.GetSqlInt(QStringLiteral("select count(*) from DepotD")))
        .arg(d.GetSqlInt(QStringLiteral("select count(*) from DepotM")))
        .arg(d.GetSqlInt(QStringLiteral("select count(*) from t_goods")));
}
} // namespace

int main(int argc, char* argv[])
{
    Bench::Program bench(argc, argv);
    if (!bench.open())
        return 1;
    const QString before = maintCounts(bench.data);
    out() << before << Qt::endl;

    QTemporaryDir dir(
        bench.opt(QStringLiteral("--backup-dir"), QDir::tempPath()) + QStringLiteral("/kelmora-backup-XXXXXX"));
    const QString file = QDir(dir.path()).filePath(QStringLiteral("dp.back"));
    QString error;
    // Both run on a worker as the backup window runs them, so the window's stall is measured too.
    const ConnectionSettings settings = bench.data.connection().settings();
    bool ok = false;
    double backupStall = 0, restoreStall = 0;
    const double backupMs = msOf([&] {
        backupStall = Bench::onWorker(settings, Session::current(), SysOptions::current(),
            [&](TaskControl&) { ok = BackupEngine::write(settings, file, &error); });
    });
    if (!ok) {
        out() << "backup failed: " << error << Qt::endl;
        return 1;
    }
    RestoreEngine::Result r;
    const double restoreMs = msOf([&] {
        restoreStall = Bench::onWorker(settings, Session::current(), SysOptions::current(),
            [&](TaskControl& control) { r = RestoreEngine::run(control.context().data(), file); });
    });
    // The window's own connection then joins the restored database, as the window's does.
    BackupService::reconnectAfterRestore(Bench::context(), settings, r);
    if (r.outcome != RestoreEngine::Outcome::Restored || !r.connected) {
        out() << "restore failed: " << r.error << Qt::endl;
        return 1;
    }
    const QString after = maintCounts(bench.data);
    const double target = bench.opt.pg() ? 60000 : 20000;
    out() << "backup  " << QString::number(backupMs / 1000, 'f', 1) << " s (target " << target / 1000 << " s), file "
          << QString::number(QFileInfo(file).size() / 1048576.0, 'f', 1) << " MB, stall " << backupStall << " ms"
          << Qt::endl;
    out() << "restore " << QString::number(restoreMs / 1000, 'f', 1) << " s (target " << target / 1000 << " s), stall "
          << restoreStall << " ms" << Qt::endl;
    out() << "after the restore: " << after << (after == before ? " (as before)" : " (DIFFERENT)") << Qt::endl;
    return after == before && backupMs <= target && restoreMs <= target ? 0 : 2;
}
