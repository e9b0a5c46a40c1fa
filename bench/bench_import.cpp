// Import benchmark: 10,000 goods with their opening stock from a workbook, as
// the wizard and "kelmora-cli import goods" do it: read the sheet, map it, write
// it in one transaction. Each run starts from an empty goods table. The
// wizard reads, maps and writes on workers; what its own thread does is to show
// the preview's rows, timed as "show".
//
//   bench_import [--goods N] [--runs R] [--pg CONNINFO] [--dir DIR]
//
// Targets: SQLite at most 5 s, PostgreSQL at most 10 s for 10,000 goods; the
// preview shown in at most 100 ms, also for 100,000 goods.
#include "app/messenger.h"
#include "app/servicecontext.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "data/connectionsettings.h"
#include "data/databasesetup.h"
#include "data/datamodule.h"
#include "data/export/biff8writer.h"
#include "data/export/xlsxexport.h"
#include "import/importmapping.h"
#include "import/importrowsmodel.h"
#include "import/importservice.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTableView>
#include <QTextStream>

namespace {
// One text stream on standard output, created on first call and shared by every message the
// program prints.
QTextStream& benchOut()
{
    static QTextStream s(stdout);
    return s;
}

// Returns the argument that follows the option's name, or the fallback when the name is absent or
// is the last argument. For example, "--runs 5" gives "5", while a trailing "--runs" gives "3"; a
// bare "--pg" therefore still turns PostgreSQL on, with the default connection string.
QString benchOpt(const QStringList& args, const QString& name, const QString& fallback)
{
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
}

// A goods sheet with the default mapping's titles and believable values.
ExportTable benchGoodsTable(int goods)
{
    // Each row built below holds its values in this order, one per title, so the titles and the
    // row values must keep the same order.
    const QStringList titles {QStringLiteral("货品编码"), QStringLiteral("货品名称"), QStringLiteral("货品类型"),
        QStringLiteral("商品规格"), QStringLiteral("计量单位"), QStringLiteral("货品条码"), QStringLiteral("成本价"),
        QStringLiteral("参考售价"), QStringLiteral("期初数量"), QStringLiteral("产地"), QStringLiteral("备注")};
    const QStringList names {QStringLiteral("矿泉水"), QStringLiteral("方便面"), QStringLiteral("洗衣粉"),
        QStringLiteral("圆珠笔"), QStringLiteral("螺丝刀"), QStringLiteral("插线板"), QStringLiteral("卷纸")};
    const QStringList units {QStringLiteral("瓶"), QStringLiteral("箱"), QStringLiteral("袋"), QStringLiteral("支"),
        QStringLiteral("把"), QStringLiteral("个"), QStringLiteral("提")};
    QList<ExportTable::Column> cols;
    for (const QString& t : titles)
        cols << ExportTable::Column {t, QString()};
    QList<QVariantList> rows;
    rows.reserve(goods);
    // Rows are numbered from 1. The same index k picks both the name and the unit. For i = 8: k =
    // 1, the code is "HP000008" and the barcode is "69" followed by eight padded to eleven digits,
    // thirteen characters in all.
    for (int i = 1; i <= goods; ++i) {
        const int k = i % names.size();
        rows << QVariantList {QStringLiteral("HP%1").arg(i, 6, 10, QLatin1Char('0')),
            names[k] + QStringLiteral("%1号").arg(i), QStringLiteral("\\\\日用百货"),
            QStringLiteral("规格%1").arg(i % 13), units[k], QStringLiteral("69%1").arg(i, 11, 10, QLatin1Char('0')),
            1.5 + i % 40, 2.5 + i % 40, double(i % 100), QStringLiteral("浙江义乌"), QString()};
    }
    return ExportTable::fromRows(cols, rows);
}
} // namespace

int main(int argc, char* argv[])
{
    qputenv(
        "QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // A value that is not a number reads as 0 through toInt.
    const int goods = benchOpt(args, QStringLiteral("--goods"), QStringLiteral("10000")).toInt();
    const int runs = benchOpt(args, QStringLiteral("--runs"), QStringLiteral("3")).toInt();
    const bool pg = args.contains(QStringLiteral("--pg"));
    StderrMessenger quiet;
    Messenger::setInstance(&quiet);

    ConnectionSettings settings;
    const QString name = QStringLiteral("kbench_import");
    // Without --dir, the workbooks and the SQLite file go to a folder under the system's temporary
    // folder, created if it is missing.
    const QString dir = benchOpt(args, QStringLiteral("--dir"), QDir::temp().filePath(QStringLiteral("kelmora-bench")));
    QDir().mkpath(dir);
    if (pg) {
        // With --pg, every connection setting comes from the key-value string, and the database
        // takes the benchmark's name.
        settings = ConnectionSettings::fromKeyValues(
            benchOpt(args, QStringLiteral("--pg"), QStringLiteral("host=127.0.0.1;port=54400;user=postgres;password=")),
            name);
    } else {
        settings.backend = ConnectionSettings::SQLite;
        settings.server = QStringLiteral("(Local)");
        settings.database = name;
        settings.sqlitePath = QDir(dir).absoluteFilePath(name + QStringLiteral(".db"));
    }
    DatabaseSetup setup;
    DatabaseSetup::Options o;
    o.force = true;
    if (!setup.create(settings, o)) {
        benchOut() << "cannot create the database: " << setup.errorString() << Qt::endl;
        return 1;
    }
    DataModule data;
    DataModule::setInstance(&data);
    if (!data.connect(settings)) {
        benchOut() << "cannot connect: " << data.errorString() << Qt::endl;
        return 1;
    }
    // The operator code and flag set here reach ImportMapping::load and importMaster through the
    // ServiceContext built from Session::current().
    Session::current().operCode = QStringLiteral("000");
    Session::current().rHPedit = true;

    const ExportTable table = benchGoodsTable(goods);
    const QString xls = QDir(dir).filePath(QStringLiteral("bench_import.xls"));
    const QString xlsx = QDir(dir).filePath(QStringLiteral("bench_import.xlsx"));
    QString err;
    QStringList paths;
    // An Excel 97 sheet holds at most 65,536 rows: larger runs read the xlsx only.
    if (goods < 65536) {
        // The workbook is built in memory first. A short write counts as a failure because the
        // byte count is compared with the buffer's size.
        QByteArray bytes;
        QFile f(xls);
        if (!Biff8Writer::workbook(table, &bytes, &err) || !f.open(QIODevice::WriteOnly)
            || f.write(bytes) != bytes.size()) {
            benchOut() << "cannot write the workbooks: " << err << Qt::endl;
            return 1;
        }
        paths << xls;
    }
    // The xlsx file is written at every size, so it is always among the files read.
    if (!XlsxExport::write(table, xlsx, &err)) {
        benchOut() << "cannot write the workbooks: " << err << Qt::endl;
        return 1;
    }
    paths << xlsx;

    benchOut() << (pg ? "PostgreSQL" : "SQLite") << ", " << goods << " goods with opening stock" << Qt::endl;
    // The exit status is 0 when every run meets its targets and 2 when any run misses one.
    // Failures return 1 at once.
    int status = 0;
    for (const QString& path : paths) {
        for (int run = 0; run < runs; ++run) {
            // Both tables are emptied before each run, so importMaster has to add every one of the
            // goods again and the count check below holds per run.
            if (!data.ExecSql(QStringLiteral("delete from t_begDept"))
                || !data.ExecSql(QStringLiteral("delete from t_goods")))
                return 1;
            // As a database that never held these goods: no dead rows of the last run.
            if (pg
                && (!data.ExecSql(QStringLiteral("vacuum analyze t_goods"))
                    || !data.ExecSql(QStringLiteral("vacuum analyze t_begDept"))
                    || !data.ExecSql(QStringLiteral("vacuum analyze StockBalance"))))
                return 1;
            // A single timer spans reading, preview, showing and writing. Each phase's figure is
            // derived from its elapsed time.
            QElapsedTimer all;
            all.start();
            ImportSheet sheet;
            if (!ImportService::readSheet(path, 0, &sheet, &err)) {
                benchOut() << "read failed: " << err << Qt::endl;
                return 1;
            }
            const qint64 readMs = all.elapsed();
            ImportMapping mapping;
            ImportPreview preview;
            QString bad;
            if (!ImportMapping::load(ServiceContext {&dm(), &Session::current(), &SysOptions::current()},
                    QStringLiteral("t_goods"), &mapping)) {
                benchOut() << "cannot read the mapping" << Qt::endl;
                return 1;
            }
            // The stock limits are not in this sheet: left out, as the operator would.
            for (ImportMapping::Row& r : mapping.rows())
                if (!sheet.columns.contains(r.excelColumn))
                    r.excelColumn.clear();
            if (ImportService::buildPreview(sheet, mapping, &preview, &bad) != ImportService::PreviewResult::Done) {
                benchOut() << "preview failed: " << bad << Qt::endl;
                return 1;
            }
            // The preview time includes loading the mapping and clearing the titles the sheet
            // lacks, not only buildPreview.
            const qint64 previewMs = all.elapsed() - readMs;
            // The rows handed to the window's grid and painted once.
            QElapsedTimer shown;
            // The show phase is timed on its own and taken out of the total. For example, read
            // 200, preview 300, show 50 and import 1000 give an elapsed 1550, a total of 1500 and
            // a write figure of 1500 - 200 - 300 = 1000.
            shown.start();
            {
                QTableView view;
                // The block ends before the import, so the view and model are destroyed inside the
                // show timing and take no part in the write.
                ImportRowsModel model(true);
                view.setModel(&model);
                view.show();
                model.setRows(preview.captions, preview.fields, preview.rows, preview.sheetRows);
                // Processing events here delivers the view's show and its paint of the rows just
                // set.
                QApplication::processEvents();
            }
            const qint64 showMs = shown.elapsed();
            const ImportOutcome outcome
                = ImportService::importMaster(ServiceContext {&dm(), &Session::current(), &SysOptions::current()}, 2,
                    preview, QStringLiteral("总仓库"));
            const qint64 totalMs = all.elapsed() - showMs;
            // Any row left out counts as a failure, because the import must bring in exactly the
            // number of goods generated.
            if (!outcome.done() || outcome.imported != goods) {
                benchOut() << "import failed: " << outcome.message << Qt::endl;
                return 1;
            }
            // The targets are in milliseconds: 10,000 for PostgreSQL and 5,000 for SQLite on the
            // total. The show target is 100 on its own.
            const double limit = pg ? 10000 : 5000;
            if (totalMs > limit || showMs > 100)
                status = 2;
            benchOut() << QFileInfo(path).suffix() << " run " << run + 1 << ": read " << readMs << " ms, preview "
                       << previewMs << " ms, write " << totalMs - readMs - previewMs << " ms, total " << totalMs
                       << " ms (target " << limit << " ms), show " << showMs << " ms (target 100 ms)" << Qt::endl;
        }
    }
    // Each run empties t_begDept first, so this count reflects only the last run's import.
    const qint64 stored = data.GetSqlInt(QStringLiteral("select count(*) from t_begDept"));
    benchOut() << "opening lines stored: " << stored << Qt::endl;
    return status;
}
