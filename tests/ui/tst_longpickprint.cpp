// kelmora-test: pg
#include "app/backgroundtask.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "app/taskrunner.h"
#include "data/datamodule.h"
#include "data/gridmodel.h"
#include "data/transaction.h"
#include "documents/dlggoodxz.h"
#include "documents/goodpickertarget.h"
#include "documents/pickerservice.h"
#include "print/reportengine.h"
#include "print/reportfonts.h"
#include "printui/reportpreview.h"
#include "stock/stockbalance.h"
#include "support/scriptedmessenger.h"
#include "support/testdatabase.h"
#include "support/testsession.h"
#include "support/tickcounter.h"
#include "support/uicontext.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <cmath>

namespace {
// A picker target that has no document, accepts every good and ignores the picked product. This
// lets the dialog be driven without a document window.
class NoTarget : public GoodPickerTarget
{
public:
    Document pickerDocument() const override { return {}; }
    bool addPickedGood(const QString&) override { return true; }
    void setPickedProduct(const QSqlRecord&) override { }
};

// Enough goods that the stock build takes a while; each test function checks the long build
// through its event-loop ticks or progress bar.
constexpr int kGoods = 20000;

QString goodCode(int i)
{
    // goodCode(1) is "G100001" and goodCode(kGoods) is "G120000", matching the codes the SQL in
    // initTestCase() inserts.
    return QStringLiteral("G%1").arg(100000 + i);
}

// Stock rows as the grid shows them: depot text and the three figures.
struct ShownRow
{
    QString dept;
    double amount = 0, price = 0, total = 0;
};

QList<ShownRow> toShown(const QList<QVariantList>& rows)
{
    QList<ShownRow> out;
    for (const QVariantList& r : rows)
        out << ShownRow {r.value(0).toString(), r.value(1).toDouble(), r.value(2).toDouble(), r.value(3).toDouble()};
    return out;
}

QList<QVariantList> gridRows(GridModel* m)
{
    // All rows are fetched before rowCount() is read. Values are taken by column name in the order
    // F_dept, F_amount, F_price, F_totalPrice.
    m->fetchAll();
    QList<QVariantList> out;
    for (int r = 0; r < m->rowCount(); ++r)
        out << QVariantList {m->value(r, QStringLiteral("F_dept")), m->value(r, QStringLiteral("F_amount")),
            m->value(r, QStringLiteral("F_price")), m->value(r, QStringLiteral("F_totalPrice"))};
    return out;
}

// The per-good fill and the full build compute the same figures by different
// statements: they agree to rounding.
bool sameFigures(const QList<ShownRow>& a, const QList<ShownRow>& b, QString* why)
{
    // Rows are compared in order. Depot names must match exactly, while figures may differ by at
    // most 1e-9. The first difference is written to `why`, which must not be null.
    if (a.size() != b.size()) {
        *why = QStringLiteral("%1 rows vs %2").arg(a.size()).arg(b.size());
        return false;
    }
    for (int i = 0; i < a.size(); ++i) {
        const ShownRow& x = a.at(i);
        const ShownRow& y = b.at(i);
        if (x.dept != y.dept || std::fabs(x.amount - y.amount) > 1e-9 || std::fabs(x.price - y.price) > 1e-9
            || std::fabs(x.total - y.total) > 1e-9) {
            *why = QStringLiteral("row %1: %2 %3 %4 %5 vs %6 %7 %8 %9")
                       .arg(i)
                       .arg(x.dept)
                       .arg(x.amount)
                       .arg(x.price)
                       .arg(x.total)
                       .arg(y.dept)
                       .arg(y.amount)
                       .arg(y.price)
                       .arg(y.total);
            return false;
        }
    }
    return true;
}

QList<QVariantList> openStockRows(const ServiceContext& ctx, const QString& code)
{
    QString error;
    std::unique_ptr<QueryCursor> c = PickerService::openStock(ctx, code, &error);
    // On failure the error is logged and an empty list returned, so a comparison with a non-empty
    // expectation then fails.
    if (!c) {
        qWarning("%s", qPrintable(error));
        return {};
    }
    QList<QVariantList> out;
    QVariantList row;
    // The same `row` is refilled on each call to next() and copied into `out`.
    while (c->next(row))
        out << row;
    return out;
}

// A long list: every line has a text that wraps and stretches its row, and the
// page footer prints the page count (two layout runs).
ReportEngine longReport(int rows)
{
    ReportTemplate t = ReportTemplate::blank(QStringLiteral("long"));
    auto text = [](const QString& name, const QString& expr, double x, double w) {
        ReportObject o;
        o.name = name;
        o.text = expr;
        o.geometry = QRectF(x, 0, w, 5);
        return o;
    };
    ReportBand data;
    data.type = ReportBand::MasterData;
    data.name = QStringLiteral("MasterData1");
    data.height = 5;
    data.dataSet = ReportEngine::masterName();
    // Word wrap and stretch let a long name make its row taller, so row heights vary and the pages
    // cannot be cut at a fixed row count.
    ReportObject name = text(QStringLiteral("Name"), QStringLiteral("[frxDM.F_Name]"), 0, 40);
    name.wordWrap = true;
    name.stretch = true;
    data.objects << name << text(QStringLiteral("Amount"), QStringLiteral("[frxDM.F_Amount]"), 40, 30);
    t.bands << data;
    ReportBand footer;
    footer.type = ReportBand::PageFooter;
    footer.name = QStringLiteral("PageFooter1");
    footer.height = 6;
    // [TotalPages] in the footer makes the layout run twice, as the comment above says.
    footer.objects << text(QStringLiteral("Pages"), QStringLiteral("[Page]/[TotalPages]"), 0, 40)
                   << text(QStringLiteral("PageSum"), QStringLiteral("[SUM(frxDM.F_Amount)]"), 40, 40);
    t.bands << footer;
    ReportDataSet ds({QStringLiteral("F_Name"), QStringLiteral("F_Amount")});
    for (int i = 0; i < rows; ++i)
        ds.addRow({i % 5 == 0 ? QStringLiteral("货品名称很长很长很长很长很长很长很长很长%1").arg(i)
                              : QStringLiteral("货品%1").arg(i),
            double(i % 97)});
    ReportEngine e(t);
    e.setDataSet(ReportEngine::masterName(), ds);
    return e;
}

// Clicks the window's 取消 once its event loop turns with the work running.
void cancelSoon(QWidget* w)
{
    // With `w` as context, the click happens on the first turn of the window's loop after the
    // current call has started the work. It is dropped if the window is deleted first.
    QTimer::singleShot(0, w, [w] {
        auto* cancel = w->findChild<QToolButton*>(QStringLiteral("tbCancel"));
        QVERIFY(cancel && cancel->isVisible());
        cancel->click();
    });
}
} // namespace

// The picker's stock build and the preview's layout run on workers: the
// window's event loop keeps turning, and 取消 or closing leaves nothing behind.
class TestLongPickPrint : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void pickerBuildLeavesTheEventLoopTurning();
    void pickerStopFallsBackToPerGoodRows_data();
    void pickerStopFallsBackToPerGoodRows();
    void memoryRowsEqualOpenStock_data();
    void memoryRowsEqualOpenStock();

    void previewLayoutLeavesTheEventLoopTurning();
    void previewStopShowsNothing_data();
    void previewStopShowsNothing();
    void previewRelayoutStoppedKeepsItsPages();

private:
    QStringList sampleGoods() const;
    std::unique_ptr<TestDatabase> m_db;
};

// The goods and stock are built once for every test, not per test.
void TestLongPickPrint::initTestCase()
{
    ReportFonts::installSubstitutions();
    Session::current() = TestSession::admin();
    m_db = std::make_unique<TestDatabase>();
    KELMORA_REQUIRE_DB(*m_db);
    // Many goods in three depots (and some without a depot or stock), enough
    // that the build takes a while on either backend.
    Connection& c = m_db->connection();
    // The bulk inserts run in one transaction, between holdTriggers() and releaseAndRebuild().
    Transaction tx(c);
    QString error;
    QVERIFY2(StockBalance::holdTriggers(c, &error), qPrintable(error));
    QVERIFY2(c.exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                                   "insert into t_goods(F_Code,F_Name,F_EnterPrice,F_SalePrice,F_Flag) "
                                   "select 'G' || (100000 + i), 'good' || i, i % 13 + 1, i % 13 + 2, 0 from n")
                        .arg(kGoods)),
        qPrintable(c.errorString()));
    // Depot A仓 (k = 1) always gets a row. For k = 2 to 4, exactly one of i + k is a multiple of 3
    // and is skipped. For example, good 1 gets A仓, B仓 and the empty depot but not b仓. Its A仓 row
    // has amount 1 % 7 + 1 = 2, price 2 and total 4.
    QVERIFY2(c.exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1), "
                                   "d(name, k) as (values ('A仓', 1), ('b仓', 2), ('B仓', 3), ('', 4)) "
                                   "insert into t_begDept(F_Depot,F_GoodCode,F_Amount,F_Price,F_totalPrice) "
                                   "select d.name, 'G' || (100000 + i), (i % 7) + k, i % 5 + 1, "
                                   "((i % 7) + k) * (i % 5 + 1) from n, d where (i + k) % 3 <> 0 or k = 1")
                        .arg(kGoods)),
        qPrintable(c.errorString()));
    QVERIFY2(StockBalance::releaseAndRebuild(c, &error), qPrintable(error));
    QVERIFY(tx.commit());
}

void TestLongPickPrint::init()
{
    // Options and the session are reset for each test, because memoryRowsEqualOpenStock() changes
    // both.
    SysOptions::current() = SysOptions();
    Session::current() = TestSession::admin();
    buildAppContext(*m_db);
}

void TestLongPickPrint::cleanup()
{
    BackgroundTask::waitForAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestLongPickPrint::cleanupTestCase()
{
    m_db.reset();
    Session::current() = Session();
}

QStringList TestLongPickPrint::sampleGoods() const
{
    // Goods with rows in one to four depots, the last good, and one with no stock.
    return {goodCode(1), goodCode(2), goodCode(3), goodCode(777), goodCode(kGoods), QStringLiteral("NONE")};
}

void TestLongPickPrint::pickerBuildLeavesTheEventLoopTurning()
{
    ScriptedMessenger messenger;
    NoTarget target;
    TDlgGoodXz dlg;
    dlg.setTarget(&target);
    dlg.prepare();
    dlg.show();
    auto* runner = dlg.findChild<TaskRunner*>();
    QVERIFY(runner);
    TickCounter counter;
    int ticksWhenBuilt = -1;
    // The tick count is recorded when the runner stops being busy, so it shows whether the loop
    // turned during the whole build.
    connect(runner, &TaskRunner::busyChanged, this, [&](bool busy) {
        if (!busy)
            ticksWhenBuilt = counter.ticks;
    });
    // This starts the stock build and returns while it is still running.
    dlg.selectTreeNode(0);
    // The list is there while the stock is still being built, and usable: a
    // good shown meanwhile gets its rows one by one.
    QVERIFY(dlg.stockBuilding());
    QVERIFY(dlg.findChild<QProgressBar*>(QStringLiteral("ProgressBar1"))->isVisible());
    QVERIFY(dlg.goodsCount() >= kGoods);
    QVERIFY(dlg.setCurrentGoodsCode(goodCode(2)));
    QVERIFY(!dlg.stockInMemory());
    const QList<QVariantList> meanwhile = gridRows(dlg.stockModel());
    QVERIFY(!meanwhile.isEmpty());

    // The QTRY loop processes events while it waits, which is what lets the build's results
    // arrive.
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.stockBuilding(), 120000);
    QVERIFY2(ticksWhenBuilt >= 1, qPrintable(QString::number(ticksWhenBuilt)));
    QVERIFY(dlg.stockInMemory());
    QVERIFY(!dlg.findChild<QProgressBar*>(QStringLiteral("ProgressBar1"))->isVisible());
    QCOMPARE(messenger.count(), 0);
    // The good shown was filled anew from memory, with the same figures.
    QString why;
    QVERIFY2(sameFigures(toShown(gridRows(dlg.stockModel())), toShown(meanwhile), &why), qPrintable(why));
}

void TestLongPickPrint::pickerStopFallsBackToPerGoodRows_data()
{
    QTest::addColumn<bool>("closeIt");
    QTest::newRow("取消") << false;
    QTest::newRow("picker closed") << true;
}

void TestLongPickPrint::pickerStopFallsBackToPerGoodRows()
{
    QFETCH(bool, closeIt);
    // What the build gives, made here on the test's own connection.
    PickerService::StockRows expected;
    QString error;
    QVERIFY2(PickerService::buildStockRows(m_db->context(), &expected, &error), qPrintable(error));

    ScriptedMessenger messenger;
    NoTarget target;
    TDlgGoodXz dlg;
    dlg.setTarget(&target);
    dlg.prepare();
    dlg.show();
    // Either stop is queued before the build starts. It fires on the first loop turn inside the
    // QTRY wait below.
    if (closeIt)
        QTimer::singleShot(0, &dlg, [&dlg] { dlg.reject(); });
    else
        cancelSoon(&dlg);
    dlg.selectTreeNode(0);
    QVERIFY(dlg.stockBuilding());
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.stockBuilding(), 20000);
    // Nothing comes later either, once the worker has stopped.
    BackgroundTask::waitForAll();
    // Any results still queued from the worker are delivered here. The stock must still not be in
    // memory.
    QCoreApplication::processEvents();
    QVERIFY(!dlg.stockInMemory());
    QCOMPARE(messenger.count(), 0);
    QVERIFY(!dlg.findChild<QProgressBar*>(QStringLiteral("ProgressBar1"))->isVisible());
    QVERIFY(!dlg.findChild<QToolButton*>(QStringLiteral("tbCancel"))->isVisible());
    // Each good shown is filled on its own, with the figures of the build.
    for (const QString& code : sampleGoods()) {
        if (code == QLatin1String("NONE"))
            continue; // not in the list
        QVERIFY2(dlg.setCurrentGoodsCode(code), qPrintable(code));
        QVERIFY(!dlg.stockInMemory());
        QVERIFY2(sameFigures(toShown(gridRows(dlg.stockModel())), toShown(expected.rows(code)), &error),
            qPrintable(code + QLatin1Char(' ') + error));
    }
    // Good 3 has stock, so the loop above compared real rows and not two empty lists.
    QVERIFY(!expected.rows(goodCode(3)).isEmpty());
}

void TestLongPickPrint::memoryRowsEqualOpenStock_data()
{
    QTest::addColumn<bool>("restricted");
    QTest::addColumn<int>("costingMode");
    QTest::newRow("every depot, moving average") << false << 1;
    QTest::newRow("every depot, fixed price") << false << 0;
    QTest::newRow("two depots, average cost") << true << 2;
}

void TestLongPickPrint::memoryRowsEqualOpenStock()
{
    QFETCH(bool, restricted);
    QFETCH(int, costingMode);
    // The options are global, and init() restores them for the next row.
    SysOptions::current().costingMode = costingMode;
    if (restricted)
        Session::current() = TestSession::restrictedTo({QStringLiteral("A仓"), QStringLiteral("b仓")}, true);
    const ServiceContext ctx = m_db->context();
    PickerService::StockRows rows;
    QString error;
    QVERIFY2(PickerService::buildStockRows(ctx, &rows, &error), qPrintable(error));
    // The build left its table on this connection: openStock reads the same build.
    int compared = 0;
    for (const QString& code : sampleGoods()) {
        const QList<QVariantList> expected = openStockRows(ctx, code);
        QCOMPARE(rows.rows(code), expected);
        compared += int(expected.size());
    }
    QVERIFY(compared >= 6);
    QVERIFY(rows.rows(QStringLiteral("NONE")).isEmpty());
    // Rows without a depot are always there; other depots only when permitted.
    bool sawOther = false, sawNoDepot = false;
    for (const QString& code : sampleGoods())
        for (const QVariantList& r : rows.rows(code)) {
            sawOther = sawOther || r.at(0).toString() == QStringLiteral("B仓");
            sawNoDepot = sawNoDepot || r.at(0).toString().isEmpty();
        }
    QCOMPARE(sawOther, !restricted);
    QVERIFY(sawNoDepot);

    // The picker shows the same rows once its own build is in memory.
    NoTarget target;
    TDlgGoodXz dlg;
    dlg.setTarget(&target);
    dlg.prepare();
    dlg.selectTreeNode(0);
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.stockBuilding(), 120000);
    QVERIFY(dlg.stockInMemory());
    for (const QString& code : {goodCode(1), goodCode(777), goodCode(kGoods)}) {
        QVERIFY(dlg.setCurrentGoodsCode(code));
        QCOMPARE(gridRows(dlg.stockModel()), openStockRows(ctx, code));
    }
}

void TestLongPickPrint::previewLayoutLeavesTheEventLoopTurning()
{
    // The same engine is prepared directly on this thread, giving the pages the worker's layout
    // must reproduce.
    const ReportEngine engine = longReport(20000);
    const PreparedReport expected = engine.prepare();
    QVERIFY(expected.pageCount() > 100);
    ReportPreview preview(engine);
    auto* bar = preview.findChild<QProgressBar*>(QStringLiteral("ProgressBar1"));
    QVERIFY(bar);
    bool barShown = false, barMoved = false;
    QTimer probe;
    probe.setInterval(5);
    // The probe records whether the bar was ever visible and whether it ever advanced past zero
    // while the layout ran.
    connect(&probe, &QTimer::timeout, this, [&] {
        barShown = barShown || bar->isVisible();
        barMoved = barMoved || (bar->isVisible() && bar->maximum() > 0 && bar->value() > 0);
    });
    probe.start();
    TickCounter counter;
    // show() returns only after the layout. At least two ticks counted meanwhile show that the
    // loop turned inside it.
    preview.show(); // returns with the pages laid out
    QVERIFY2(counter.ticks >= 2, qPrintable(QString::number(counter.ticks)));
    QVERIFY(barShown);
    QVERIFY(barMoved);
    QVERIFY(!bar->isVisible());
    QVERIFY(preview.isReady());
    // Laid out off the window's thread, the pages are the same.
    QCOMPARE(preview.prepared().pageCount(), expected.pageCount());
    // The first two pages, a middle page and the last page are compared by their text and by each
    // item's rectangle.
    for (int page : {0, 1, expected.pageCount() / 2, expected.pageCount() - 1}) {
        QCOMPARE(preview.prepared().pageTexts(page), expected.pageTexts(page));
        const auto& got = preview.prepared().pages.at(page).items;
        const auto& want = expected.pages.at(page).items;
        QCOMPARE(got.size(), want.size());
        for (int i = 0; i < got.size(); ++i)
            QCOMPARE(got.at(i).rect, want.at(i).rect);
    }
    QVERIFY(preview.findChild<QToolButton*>(QStringLiteral("btnPrint"))->isEnabled());
    QVERIFY(preview.findChild<QToolButton*>(QStringLiteral("btnNext"))->isEnabled());
}

void TestLongPickPrint::previewStopShowsNothing_data()
{
    // 0 clicks 取消, 1 closes the window, and 2 closes a window that deletes itself on close.
    QTest::addColumn<int>("how");
    QTest::newRow("取消") << 0;
    QTest::newRow("closed") << 1;
    QTest::newRow("closed, freed on close") << 2;
}

void TestLongPickPrint::previewStopShowsNothing()
{
    QFETCH(int, how);
    ScriptedMessenger messenger;
    // A QPointer tells whether the window has been deleted, which matters in the last row.
    QPointer<ReportPreview> preview = new ReportPreview(longReport(20000));
    if (how == 2)
        preview->setAttribute(Qt::WA_DeleteOnClose);
    bool printable = false;
    // Once the layout has begun: nothing may be printed or exported meanwhile.
    QTimer::singleShot(0, preview, [&] {
        printable = preview->findChild<QToolButton*>(QStringLiteral("btnPrint"))->isEnabled()
            || preview->findChild<QToolButton*>(QStringLiteral("btnExport"))->isEnabled();
        if (how == 0) {
            auto* cancel = preview->findChild<QToolButton*>(QStringLiteral("tbCancel"));
            QVERIFY(cancel && cancel->isVisible());
            cancel->click();
        } else {
            preview->close();
        }
    });
    preview->show();
    QVERIFY(!printable);
    if (how == 2) {
        // Deferred deletes are flushed so the self-deleting window is really gone before it is
        // checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(preview.isNull());
    } else {
        QVERIFY(preview);
        QVERIFY(!preview->isReady());
        QCOMPARE(preview->prepared().pageCount(), 0);
        // The window goes without showing a page.
        QTRY_VERIFY(!preview->isVisible());
        QVERIFY(!preview->findChild<QToolButton*>(QStringLiteral("btnPrint"))->isEnabled());
    }
    // Any late result from the worker is delivered here. It must not fill in pages afterwards.
    BackgroundTask::waitForAll();
    QCoreApplication::processEvents();
    if (preview) {
        QCOMPARE(preview->prepared().pageCount(), 0);
        delete preview.data();
    }
    QCOMPARE(messenger.count(), 0);
}

// Laid out again (after page setup) and stopped: the pages shown before stay,
// whole, and can still be printed.
void TestLongPickPrint::previewRelayoutStoppedKeepsItsPages()
{
    ScriptedMessenger messenger;
    ReportPreview preview(longReport(20000));
    preview.show();
    QVERIFY(preview.isReady());
    const PreparedReport before = preview.prepared();
    QVERIFY(before.pageCount() > 100);
    // Going to the last page lets the check below see that the current page survives the stopped
    // layout.
    preview.lastPage();
    cancelSoon(&preview);
    // The stopped layout makes refresh() return false. The pages laid out before must remain.
    QVERIFY(!preview.refresh());
    BackgroundTask::waitForAll();
    QCoreApplication::processEvents();
    QVERIFY(preview.isReady());
    QVERIFY(preview.isVisible());
    QCOMPARE(preview.prepared().pageCount(), before.pageCount());
    QCOMPARE(preview.currentPage(), before.pageCount() - 1);
    QCOMPARE(preview.prepared().pageTexts(before.pageCount() - 1), before.pageTexts(before.pageCount() - 1));
    QVERIFY(preview.findChild<QToolButton*>(QStringLiteral("btnPrint"))->isEnabled());
    QVERIFY(!preview.findChild<QProgressBar*>(QStringLiteral("ProgressBar1"))->isVisible());
    QCOMPARE(messenger.count(), 0);
}

QTEST_MAIN(TestLongPickPrint)
#include "tst_longpickprint.moc"
