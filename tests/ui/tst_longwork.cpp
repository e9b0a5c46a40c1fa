// kelmora-test: pg
#include "app/backgroundtask.h"
#include "app/messenger.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "app/taskrunner.h"
#include "data/datagrid.h"
#include "data/datamodule.h"
#include "data/export/gridexporter.h"
#include "data/gridservices.h"
#include "data/transaction.h"
#include "reports/frmjingyingtotaltj.h"
#include "reports/reportcatalog.h"
#include "reports/reportframe.h"
#include "reports/reportregistry.h"
#include "stock/stockbalance.h"
#include "support/scriptedmessenger.h"
#include "support/testdatabase.h"
#include "support/testsession.h"
#include "support/tickcounter.h"
#include "support/uicontext.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {
// Clicks the window's 取消 as soon as its event loop turns.
void cancelSoon(QWidget* w)
{
    // The zero-delay timer fires only once an event loop turns, which during query() is the loop
    // the build keeps running, so the click lands mid-build. The lambda belongs to w and is
    // dropped if w goes first. A failing QVERIFY here only returns from the lambda.
    QTimer::singleShot(0, w, [w] {
        auto* cancel = w->findChild<QToolButton*>(QStringLiteral("tbCancel"));
        QVERIFY(cancel && cancel->isVisible());
        cancel->click();
    });
}

// For a report frame this is its grid's row count; the 708 window has no grid, so it gives 1 when
// its result holds any rows and 0 otherwise.
int shownRows(QWidget* w)
{
    if (auto* f = qobject_cast<TFrmReportFrame*>(w))
        return f->grid()->rowCount();
    auto* j = qobject_cast<TfrmJingYingTotalTJ*>(w);
    return j && !j->result().rows.isEmpty() ? 1 : 0;
}

// Both window kinds expose tbQueryClick. The tests treat true as a finished build and false as one
// that was cancelled, replaced or cut off by closing.
bool query(QWidget* w)
{
    if (auto* f = qobject_cast<TFrmReportFrame*>(w))
        return f->tbQueryClick();
    return qobject_cast<TfrmJingYingTotalTJ*>(w)->tbQueryClick();
}

// Action 708 has its own window class; every other code used here goes through the shared report
// frame.
QWidget* openWindow(int action)
{
    if (action == 708)
        return new TfrmJingYingTotalTJ;
    return new TFrmReportFrame(action);
}
} // namespace

// Report builds run on a worker: the window's event loop keeps turning, 取消
// and closing stop them, and a newer build replaces an older one.
class TestLongWork : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void buildLeavesTheEventLoopTurning_data();
    void buildLeavesTheEventLoopTurning();
    void cancelShowsNothing_data();
    void cancelShowsNothing();
    void secondQueryShowsOnlyItsRows();
    void connectionThatCannotOpenShowsItsMessage();
    void closingDuringBuildDoesNotCrash_data();
    void closingDuringBuildDoesNotCrash();
    void exportLeavesTheEventLoopTurning_data();
    void exportLeavesTheEventLoopTurning();
    void cancelledExportWritesNoFile_data();
    void cancelledExportWritesNoFile();

private:
    void windows();
    std::unique_ptr<TestDatabase> m_db;
};

void TestLongWork::initTestCase()
{
    Session::current() = TestSession::admin();
    m_db = std::make_unique<TestDatabase>(true);
    KELMORA_REQUIRE_DB(*m_db);
    // The demo's lines many times over: enough that a build takes a while on
    // either backend.
    QStringList columns;
    // The column list is read from the live table and leaves out F_ID, so the copied lines do not
    // name an id and the table fills it in.
    const QSqlRecord r = m_db->dataModule().db().record(QStringLiteral("depotd"));
    for (int i = 0; i < r.count(); ++i)
        if (r.fieldName(i).compare(QLatin1String("F_ID"), Qt::CaseInsensitive) != 0)
            columns << r.fieldName(i);
    const QString list = columns.join(QLatin1Char(','));
    // As the bulk writers do: the balance is made once, not line by line.
    Connection& c = m_db->connection();
    Transaction tx(c);
    QString error;
    QVERIFY2(StockBalance::holdTriggers(c, &error), qPrintable(error));
    // The recursive n yields 1 to 100, and the cross join copies every existing line once per
    // value, so N lines become 101·N. For example, 250 lines become 25,250. %1 stands both for the
    // insert's column list and for the select's.
    QVERIFY2(c.exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 100) "
                                   "insert into DepotD (%1) select %1 from DepotD, n")
                        .arg(list)),
        qPrintable(c.errorString()));
    QVERIFY2(StockBalance::releaseAndRebuild(c, &error), qPrintable(error));
    QVERIFY(tx.commit());
    QSqlQuery q(m_db->dataModule().db());
    QVERIFY(q.exec(QStringLiteral("select count(*) from DepotD")) && q.next());
    // With the ×101 growth, this holds only if DepotD started with at least 199 lines, because
    // 198·101 is 19,998.
    QVERIFY2(q.value(0).toLongLong() > 20000, qPrintable(q.value(0).toString()));
}

// Every row resets options, session and app context, because earlier rows or tests may have
// changed them.
void TestLongWork::init()
{
    SysOptions::current() = SysOptions();
    Session::current() = TestSession::admin();
    buildAppContext(*m_db);
}

// This waits for every worker the row started, then runs deferred deletes, so no late worker or
// closed window spills into the next row.
void TestLongWork::cleanup()
{
    BackgroundTask::waitForAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestLongWork::cleanupTestCase()
{
    m_db.reset();
    Session::current() = Session();
}

// The rows cover both window kinds that query() and shownRows() handle.
void TestLongWork::windows()
{
    QTest::addColumn<int>("action");
    QTest::newRow("711 frame") << 711;
    QTest::newRow("708 boxes") << 708;
}

void TestLongWork::buildLeavesTheEventLoopTurning_data()
{
    windows();
}

void TestLongWork::buildLeavesTheEventLoopTurning()
{
    QFETCH(int, action);
    ScriptedMessenger messenger;
    std::unique_ptr<QWidget> w(openWindow(action));
    // The unique_ptr owns the window, so delete-on-close is turned off to keep a close from
    // deleting it a second time.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->show();
    auto* bar = w->findChild<QProgressBar*>(QStringLiteral("ProgressBar1"));
    QVERIFY(bar);
    bool barShown = false;
    QTimer probe;
    probe.setInterval(5);
    // The probe fires only while the event loop turns, so barShown can become true only if the bar
    // was visible during the build.
    connect(&probe, &QTimer::timeout, [&] { barShown = barShown || bar->isVisible(); });
    probe.start();
    TickCounter counter;
    QElapsedTimer took;
    took.start();
    QVERIFY(query(w.get()));
    const qint64 elapsed = took.elapsed();
    // The counter has to reach two ticks while query() ran; the message reports ticks and
    // milliseconds so a slow machine can be told apart from a blocked loop.
    QVERIFY2(counter.ticks >= 2, qPrintable(QStringLiteral("%1 ticks in %2 ms").arg(counter.ticks).arg(elapsed)));
    QVERIFY(barShown);
    QVERIFY(!bar->isVisible());
    QVERIFY(shownRows(w.get()) > 0);
    QCOMPARE(messenger.count(), 0);
}

void TestLongWork::cancelShowsNothing_data()
{
    windows();
}

void TestLongWork::cancelShowsNothing()
{
    QFETCH(int, action);
    ScriptedMessenger messenger;
    std::unique_ptr<QWidget> w(openWindow(action));
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->show();
    cancelSoon(w.get());
    // The click was posted before query() started, so it lands on the build's own first loop turn
    // and the build must report false.
    QVERIFY(!query(w.get()));
    QCOMPARE(shownRows(w.get()), 0);
    // Nothing comes later either, once the worker has stopped.
    BackgroundTask::waitForAll();
    QCoreApplication::processEvents();
    QCOMPARE(shownRows(w.get()), 0);
    QCOMPARE(messenger.count(), 0);
    QVERIFY(!w->findChild<QProgressBar*>(QStringLiteral("ProgressBar1"))->isVisible());
    QVERIFY(!w->findChild<QToolButton*>(QStringLiteral("tbCancel"))->isVisible());
    // The window still builds afterwards.
    QVERIFY(query(w.get()));
    QVERIFY(shownRows(w.get()) > 0);
}

void TestLongWork::secondQueryShowsOnlyItsRows()
{
    ScriptedMessenger messenger;
    TFrmReportFrame w(711);
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.show();
    auto* goods = w.findChild<QLineEdit*>(QStringLiteral("cbeGoodCode"));
    QVERIFY(goods);
    // One good: the rows the second build must show, and all goods' for contrast.
    QSqlQuery q(m_db->dataModule().db());
    // min() picks one good code that is sure to exist among the lines.
    QVERIFY(q.exec(QStringLiteral("select min(F_GoodCode) from DepotD")) && q.next());
    const QString good = q.value(0).toString();
    QVERIFY(!good.isEmpty());
    const ReportEntry& entry = *ReportCatalog::find(711);
    ReportResult all, one;
    // The reference results are built directly through the registry, with the same filter the
    // window uses. They are computed once without the good code and once with it.
    QVERIFY(ReportRegistry::run(m_db->context(), entry, w.filter(), all));
    goods->setText(good);
    QVERIFY(ReportRegistry::run(m_db->context(), entry, w.filter(), one));
    // The field is cleared so the first click below runs unfiltered; the timer sets the code again
    // before the second click.
    goods->clear();
    QVERIFY(one.rows.size() < all.rows.size());

    bool second = false;
    // The second click runs inside the first build's event loop and replaces it. The outer call
    // must return false and the inner one true, and the shown rows must match only the filtered
    // reference.
    QTimer::singleShot(0, &w, [&] {
        goods->setText(good);
        second = w.tbQueryClick();
    });
    QVERIFY(!w.tbQueryClick()); // replaced
    QVERIFY(second);
    BackgroundTask::waitForAll();
    QCoreApplication::processEvents();
    QCOMPARE(w.result().rows, one.rows);
    QCOMPARE(w.grid()->rowCount(), int(one.rows.size()));
    QCOMPARE(messenger.count(), 0);
}

void TestLongWork::connectionThatCannotOpenShowsItsMessage()
{
    ScriptedMessenger messenger;
    TFrmReportFrame w(711);
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    // The window is not shown; only its build's attempt to open a fresh connection is made to
    // fail.
    const ConnectionSettings& s = m_db->settings();
    // The window's own connection stays open; a new one cannot be made.
    const QString moved = s.sqlitePath + QStringLiteral(".away");
    // A database cannot shut off its own connections: the server's own database does it.
    Connection server;
    if (s.isPostgres()) {
        ConnectionSettings other = s;
        other.database = QStringLiteral("postgres");
        QVERIFY2(server.open(other), qPrintable(server.errorString()));
        // The database name is put into the statement as it stands.
        QVERIFY(server.exec(QStringLiteral("alter database %1 allow_connections false").arg(s.database)));
    } else
        QVERIFY(QFile::rename(s.sqlitePath, moved));
    Connection probe;
    // A probe with the same settings records the exact error the build should hit; the expected
    // message is that error wrapped by openFailText.
    const bool opened = probe.open(s);
    const QString expected = probe.errorString();
    // Access is put back right after the build and before any check, so a failing comparison does
    // not leave the database unreachable for later tests.
    const bool built = w.tbQueryClick();
    if (s.isPostgres())
        QVERIFY(server.exec(QStringLiteral("alter database %1 allow_connections true").arg(s.database)));
    else
        QVERIFY(QFile::rename(moved, s.sqlitePath));
    QVERIFY(!opened);
    QVERIFY(!built);
    QCOMPARE(w.grid()->rowCount(), 0);
    QVERIFY(!w.hasResult());
    QCOMPARE(messenger.count(), 1);
    QCOMPARE(messenger.lastKind(), int(Messenger::Error));
    QCOMPARE(messenger.lastText(), ReportRegistry::openFailText(expected));
    QVERIFY(messenger.lastText().startsWith(DataModule::openFailText()));
}

void TestLongWork::closingDuringBuildDoesNotCrash_data()
{
    windows();
}

void TestLongWork::closingDuringBuildDoesNotCrash()
{
    QFETCH(int, action);
    ScriptedMessenger messenger;
    // Delete-on-close stays on here, so a QPointer tracks the window and turns null once the
    // close's deferred delete has run.
    QPointer<QWidget> w = openWindow(action);
    w->show();
    QTimer::singleShot(0, w, [w] { w->close(); });
    QVERIFY(!query(w));
    // Deferred deletes are run by hand; after that the window must be gone while its worker may
    // still be finishing.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(w.isNull());
    BackgroundTask::waitForAll();
    QCoreApplication::processEvents();
    QCOMPARE(messenger.count(), 0);
}

namespace {
// A window with a grid of many rows, its bar and its 取消, as a list window has.
struct ExportWindow
{
    // The grid has 100,000 rows of four columns. Each code is "G" plus six zero-padded digits,
    // such as G000042, so in text and CSV the code column alone passes 100,000 bytes.
    ExportWindow()
    {
        auto* v = new QVBoxLayout(&window);
        grid = new DataGrid(&window);
        v->addWidget(grid);
        bar = new QProgressBar(&window);
        v->addWidget(bar);
        cancel = new QToolButton(&window);
        cancel->setObjectName(QStringLiteral("tbCancel"));
        v->addWidget(cancel);
        // The runner gets the window, bar and cancel button, the same three parts a list window
        // gives it.
        runner = new TaskRunner(&window, bar, cancel);
        QList<GridColumnDef> defs;
        QStringList fields;
        for (const char* f : {"F_code", "F_name", "F_amount", "F_price"}) {
            GridColumnDef d;
            d.fieldName = QString::fromLatin1(f);
            d.caption = d.fieldName;
            defs << d;
            fields << d.fieldName;
        }
        grid->setColumns(defs);
        QList<QVariantList> rows;
        for (int i = 0; i < 100000; ++i)
            rows << QVariantList {QStringLiteral("G%1").arg(i, 6, 10, QLatin1Char('0')),
                QStringLiteral("货品名称%1").arg(i), i % 97, 1.25 * i};
        grid->setRows(fields, rows);
        window.show();
    }
    QWidget window;
    DataGrid* grid;
    QProgressBar* bar;
    QToolButton* cancel;
    TaskRunner* runner;
};

// The type is passed as an int, and answerSaveDialog picks filters.at(type - 1), so each enum
// value minus one must be that type's position in the dialog's filter list.
void exportTypes()
{
    QTest::addColumn<int>("type");
    QTest::newRow("txt") << int(GridExporter::Txt);
    QTest::newRow("csv") << int(GridExporter::Csv);
    QTest::newRow("xlsx") << int(GridExporter::Xlsx);
}

// The save dialog answers with path and the type asked for; no file is opened.
void answerSaveDialog(const QString& path, int type)
{
    GridServices::setSaveDialog(
        [path, type](QWidget*, const QString&, const QStringList& filters, QString* chosen, QString* fileName) {
            *chosen = filters.at(type - 1);
            *fileName = path;
            return true;
        });
    // The opener stub reports success without opening anything.
    GridServices::setFileOpener([](const QString&) { return true; });
}
} // namespace

void TestLongWork::exportLeavesTheEventLoopTurning_data()
{
    exportTypes();
}

void TestLongWork::exportLeavesTheEventLoopTurning()
{
    QFETCH(int, type);
    ScriptedMessenger messenger;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.") + GridExporter::extension(type));
    answerSaveDialog(path, type);
    ExportWindow w;
    TickCounter counter;
    // exportGrid returns the path it wrote to; the hooks are reset straight away so later tests
    // see the defaults.
    const QString written = GridServices::exportGrid(w.grid, QStringLiteral("out"), type, &w.window, w.runner);
    GridServices::setSaveDialog({});
    GridServices::setFileOpener({});
    QCOMPARE(written, path);
    QVERIFY(QFileInfo(path).size() > 100000);
    QVERIFY2(counter.ticks >= 2, qPrintable(QString::number(counter.ticks)));
    // The question whether to open the file, once written.
    QCOMPARE(messenger.count(), 1);
    QCOMPARE(messenger.lastKind(), int(Messenger::Question));
}

void TestLongWork::cancelledExportWritesNoFile_data()
{
    exportTypes();
}

void TestLongWork::cancelledExportWritesNoFile()
{
    QFETCH(int, type);
    ScriptedMessenger messenger;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.") + GridExporter::extension(type));
    answerSaveDialog(path, type);
    ExportWindow w;
    cancelSoon(&w.window);
    const QString written = GridServices::exportGrid(w.grid, QStringLiteral("out"), type, &w.window, w.runner);
    // All workers are waited for before the directory is listed, so a worker still writing cannot
    // create a file after the check.
    BackgroundTask::waitForAll();
    GridServices::setSaveDialog({});
    GridServices::setFileOpener({});
    QVERIFY(written.isEmpty());
    QCOMPARE(messenger.count(), 0);
    // Neither the file nor a part of it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

QTEST_MAIN(TestLongWork)
#include "tst_longwork.moc"
