// Backup and restore of a generated business:
//   bench_maintenance [--backend sqlite|pg] [--pg "host=...;port=...;user=...;password="] [--dir DIR]
//                     [--goods N] [--depots N] [--lines N] [--backup-dir DIR] [--regenerate]
// The database is generated once per size and kept for later runs; the restore
// puts back the backup just made, so it is left as it was.
#include "app/messenger.h"
#include "benchutil.h"
#include "data/datamodule.h"
#include "maintenance/backupengine.h"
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
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    auto opt = [&](const QString& name, const QString& def) {
        const int i = int(args.indexOf(name));
        return i >= 0 && i + 1 < args.size() ? args[i + 1] : def;
    };
    const bool pg = opt(QStringLiteral("--backend"), QStringLiteral("sqlite")) == QLatin1String("pg");
    DataGenerator::Size size;
    size.goods = opt(QStringLiteral("--goods"), QStringLiteral("100000")).toInt();
    size.depots = opt(QStringLiteral("--depots"), QStringLiteral("20")).toInt();
    size.lines = opt(QStringLiteral("--lines"), QStringLiteral("1000000")).toLongLong();
    ScriptedMessenger messenger;
    DataModule data;
    DataModule::setInstance(&data);
    if (!Bench::openGenerated(data, args, pg, size, opt))
        return 1;
    const QString before = maintCounts(data);
    out() << before << Qt::endl;

    QTemporaryDir dir(opt(QStringLiteral("--backup-dir"), QDir::tempPath()) + QStringLiteral("/kelmora-backup-XXXXXX"));
    const QString file = QDir(dir.path()).filePath(QStringLiteral("dp.back"));
    QString error;
    bool ok = false;
    const double backupMs = msOf([&] { ok = BackupEngine::write(data.connection().settings(), file, &error); });
    if (!ok) {
        out() << "backup failed: " << error << Qt::endl;
        return 1;
    }
    RestoreEngine::Result r;
    const double restoreMs = msOf([&] { r = RestoreEngine::run(data, file); });
    if (r.outcome != RestoreEngine::Outcome::Restored) {
        out() << "restore failed: " << r.error << Qt::endl;
        return 1;
    }
    const QString after = maintCounts(data);
    const double target = pg ? 60000 : 20000;
    out() << "backup  " << QString::number(backupMs / 1000, 'f', 1) << " s (target " << target / 1000 << " s), file "
          << QString::number(QFileInfo(file).size() / 1048576.0, 'f', 1) << " MB" << Qt::endl;
    out() << "restore " << QString::number(restoreMs / 1000, 'f', 1) << " s (target " << target / 1000 << " s)"
          << Qt::endl;
    out() << "after the restore: " << after << (after == before ? " (as before)" : " (DIFFERENT)") << Qt::endl;
    return after == before && backupMs <= target && restoreMs <= target ? 0 : 2;
}
