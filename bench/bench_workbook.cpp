// Workbook reader benchmark: reading a 65,535-row .xls and a 100,000-row .xlsx,
// both written by our own exporters (8 columns of codes, names, numbers and dates).
// Prints the time to open and to read the first sheet, the peak memory of the
// process, and, only where LibreOffice is installed, its own time to convert the
// same file to CSV for comparison.
// Run: build/bin/bench_workbook [xlsRows] [xlsxRows]
#include "data/export/gridexporter.h"
#include "data/workbook/workbookreader.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <ctime>
#include <sys/resource.h>

namespace {
ExportTable benchWorkbookTable(int rows)
{
    QList<ExportTable::Column> cols;
    for (const char* t : {"货品编号", "货品名称", "规格", "单位", "数量", "单价", "金额", "日期"})
        cols << ExportTable::Column {QString::fromUtf8(t), QString(), -1};
    cols[5].displayFormat = QStringLiteral(",0.00");
    cols[6].displayFormat = QStringLiteral(",0.00");
    ExportTable t;
    t.columns = cols;
    t.rowCount = rows;
    const QDate base(2024, 1, 1);
    t.value = [base](qsizetype r, int c) -> QVariant {
        switch (c) {
        case 0:
            return QStringLiteral("G%1").arg(r, 6, 10, QLatin1Char('0'));
        case 1:
            return QStringLiteral("货品名称%1").arg(r % 5000);
        case 2:
            return QStringLiteral("%1x%2").arg(r % 40).arg(r % 17);
        case 3:
            return r % 3 ? QStringLiteral("个") : QStringLiteral("箱");
        case 4:
            return double(r % 997) + 0.5;
        case 5:
            return double(r % 1000) / 4.0;
        case 6:
            return (double(r % 997) + 0.5) * double(r % 1000) / 4.0;
        default:
            return base.addDays(r % 3650);
        }
    };
    return t;
}

// Processor time, apart from the waits for a core on a shared machine.
// The .xls is read in a child process: its time counts too, once it has ended.
double cpuMs()
{
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    rusage children {};
    getrusage(RUSAGE_CHILDREN, &children);
    const auto ms = [](const timeval& tv) { return tv.tv_sec * 1e3 + tv.tv_usec / 1e3; };
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6 + ms(children.ru_utime) + ms(children.ru_stime);
}

long peakKiB()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

int benchWorkbookRun(QTextStream& out, const QString& file, int expectRows)
{
    QElapsedTimer t;
    t.start();
    const double cpu0 = cpuMs();
    QString err;
    int progressCalls = 0;
    auto reader = WorkbookReader::open(file, &err, [&progressCalls](int) {
        ++progressCalls;
        return true;
    });
    if (!reader) {
        out << "  cannot open: " << err << Qt::endl;
        return 1;
    }
    const double openMs = t.nsecsElapsed() / 1e6;
    t.restart();
    QList<QStringList> rows;
    if (!reader->readSheet(0, &rows)) {
        out << "  cannot read: " << reader->errorString() << Qt::endl;
        return 1;
    }
    const double readMs = t.nsecsElapsed() / 1e6;
    const double cpu = cpuMs() - cpu0;
    out << QStringLiteral("  %1: %2 rows x %3 columns, open %4 ms, read sheet %5 ms, total %6 ms "
                          "(CPU %9 ms), progress calls %7, peak RSS %8 MiB")
               .arg(QFileInfo(file).fileName())
               .arg(rows.size())
               .arg(rows.value(0).size())
               .arg(openMs, 0, 'f', 0)
               .arg(readMs, 0, 'f', 0)
               .arg(openMs + readMs, 0, 'f', 0)
               .arg(progressCalls)
               .arg(peakKiB() / 1024)
               .arg(cpu, 0, 'f', 0)
        << Qt::endl;
    if (rows.size() != expectRows + 1) {
        out << "  unexpected row count" << Qt::endl;
        return 1;
    }
    return 0;
}

void benchWorkbookLibreOffice(QTextStream& out, const QString& file, const QString& dir)
{
    const QString lo = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
    if (lo.isEmpty())
        return;
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(lo,
        {QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("csv"),
            QStringLiteral("--outdir"), dir, file});
    p.waitForFinished(600000);
    out << QStringLiteral("  libreoffice --convert-to csv: %1 ms").arg(t.elapsed()) << Qt::endl;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int xlsRows = argc > 1 ? std::atoi(argv[1]) : 65535;
    const int xlsxRows = argc > 2 ? std::atoi(argv[2]) : 100000;
    QTextStream out(stdout);
    QTemporaryDir dir;
    int failures = 0;
    const struct
    {
        int type;
        int rows;
        const char* name;
    } runs[] = {{GridExporter::Xls, xlsRows, "bench.xls"}, {GridExporter::Xlsx, xlsxRows, "bench.xlsx"}};
    for (const auto& run : runs) {
        const QString file = dir.filePath(QLatin1String(run.name));
        QString err;
        QElapsedTimer t;
        t.start();
        // A title row plus the rows: 65,535 data rows fill an .xls sheet.
        if (!GridExporter::write(benchWorkbookTable(run.rows), file, run.type, &err)) {
            out << "cannot write " << run.name << ": " << err << Qt::endl;
            return 1;
        }
        out << QStringLiteral("%1 written in %2 ms (%3 KiB)")
                   .arg(QLatin1String(run.name))
                   .arg(t.elapsed())
                   .arg(QFileInfo(file).size() / 1024)
            << Qt::endl;
        failures += benchWorkbookRun(out, file, run.rows);
        benchWorkbookLibreOffice(out, file, dir.path());
    }
    return failures ? 1 : 0;
}
