// kelmora-test: pg
#include "app/backgroundtask.h"
#include "app/clock.h"
#include "app/messenger.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "app/taskrunner.h"
#include "data/connection.h"
#include "data/datamodule.h"
#include "data/export/xlsxexport.h"
#include "data/transaction.h"
#include "documents/entryhooks.h"
#include "documents/frmdeptgl.h"
#include "import/frmexcelimport.h"
#include "import/importservice.h"
#include "support/scriptedmessenger.h"
#include "support/testdatabase.h"
#include "support/testsession.h"
#include "support/tickcounter.h"
#include "support/uicontext.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {
// The work each row of the tables runs on its worker.
enum Work {
    Preview, // mapping a sheet of clients onto the preview
    Clients, // writing clients
    Goods, // writing goods with their opening stock
    Lines, // making lines for an entry window
};

// Finds a child of type T by object name; Qt's findChild gives a null pointer when none matches.
template <class T> T* part(QWidget* w, const char* name)
{
    return w->findChild<T*>(QString::fromLatin1(name));
}

// Writes the rows under the titles to an xlsx file and returns path, or an empty string when the
// writer fails. The error text is dropped, so callers only check for emptiness. Each column's
// second field is left empty.
QString writeBook(const QString& path, const QStringList& titles, const QList<QVariantList>& rows)
{
    QList<ExportTable::Column> cols;
    for (const QString& t : titles)
        cols << ExportTable::Column {t, QString()};
    QString err;
    return XlsxExport::write(ExportTable::fromRows(cols, rows), path, &err) ? path : QString();
}

QString code(int i)
{
    // Width 6, base 10, zero padding: code(42) gives K000042, so codes sort in row order up to row
    // 999999.
    return QStringLiteral("K%1").arg(i, 6, 10, QLatin1Char('0'));
}

// A sheet of many rows with the stored mapping's titles for the work.
QString bigSheet(const QString& dir, Work work, int rows)
{
    QStringList titles;
    QList<QVariantList> data;
    data.reserve(rows);
    // Preview and Clients share one sheet of client columns, as the preview maps a sheet of
    // clients.
    switch (work) {
    case Preview:
    case Clients:
        titles = QStringList {QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("类型"),
            QStringLiteral("联系人"), QStringLiteral("固定电话"), QStringLiteral("手机"), QStringLiteral("传真"),
            QStringLiteral("邮编"), QStringLiteral("地址"), QStringLiteral("期初欠款"), QStringLiteral("开户银行"),
            QStringLiteral("银行帐号"), QStringLiteral("纳税号"), QStringLiteral("电子邮箱"), QStringLiteral("备注")};
        // Values change with i so rows differ: the opening debt repeats every 300 rows, so row 305
        // owes 5.
        for (int i = 0; i < rows; ++i)
            data << QVariantList {code(i), QStringLiteral("客户%1").arg(i), QStringLiteral("批发客户"),
                QStringLiteral("联系人%1").arg(i % 50), QStringLiteral("0571-%1").arg(80000000 + i), QString(),
                QString(), QStringLiteral("310000"), QStringLiteral("杭州市文三路%1号").arg(i), double(i % 300),
                QString(), QString(), QString(), QString(), QString()};
        break;
    case Goods:
        titles = QStringList {QStringLiteral("货品编码"), QStringLiteral("货品名称"), QStringLiteral("货品类型"),
            QStringLiteral("商品规格"), QStringLiteral("计量单位"), QStringLiteral("货品条码"),
            QStringLiteral("成本价"), QStringLiteral("参考售价"), QStringLiteral("期初数量"),
            QStringLiteral("库存上限"), QStringLiteral("库存下限"), QStringLiteral("产地"), QStringLiteral("备注")};
        // Row 41 gets cost 1.5 + 1 = 2.5, sale price 3.5 and opening quantity 41; values follow
        // the order of the titles.
        for (int i = 0; i < rows; ++i)
            data << QVariantList {code(i), QStringLiteral("货品%1").arg(i), QString(), QStringLiteral("24瓶"),
                QStringLiteral("箱"), QString(), 1.5 + i % 40, 2.5 + i % 40, i % 100, 0, 0, QString(), QString()};
        break;
    case Lines:
        titles = QStringList {QStringLiteral("货品编码"), QStringLiteral("货品名称"), QStringLiteral("商品规格"),
            QStringLiteral("计量单位"), QStringLiteral("数量"), QStringLiteral("单价"), QStringLiteral("实盘数量"),
            QStringLiteral("备注")};
        // Each line names goods code(i) with quantity 1 at price 30; storeGoods writes the same
        // codes so the lines find their goods.
        for (int i = 0; i < rows; ++i)
            data << QVariantList {
                code(i), QStringLiteral("货品%1").arg(i), QString(), QStringLiteral("箱"), 1, 30, QString(), QString()};
        break;
    }
    // The file is always big.xlsx in dir, so a second call in one test would overwrite the first.
    return writeBook(QDir(dir).filePath(QStringLiteral("big.xlsx")), titles, data);
}

int countOf(const QString& sql)
{
    return int(dm().GetSqlInt(sql));
}

// Counts only lines that are not empty, so blank lines the window keeps do not count.
int nonEmptyLines(const TFrmDeptGl& entry)
{
    int n = 0;
    for (const DocumentLine& l : entry.lines())
        n += l.isEmpty() ? 0 : 1;
    return n;
}
} // namespace

// The import's preview, its write and the lines it makes run on a worker: the
// window's event loop keeps turning, its bar counts the rows, and 取  消 or
// closing the window leaves nothing behind.
class TestLongImport : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void eventLoopTurnsDuringWork_data();
    void eventLoopTurnsDuringWork();
    void cancelLeavesNothing_data();
    void cancelLeavesNothing();
    void workerRefusalsAreShown_data();
    void workerRefusalsAreShown();

private:
    // The wizard for work with its sheet of rows read and, unless work is the
    // preview, its preview built; an entry window is made for lines.
    void openWizard(Work work, int rows);
    // Goods K000000… with stock in 总仓库, for lines to name.
    void storeGoods(int rows);

    // Owned here so cleanup can destroy them in a set order.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ScriptedMessenger> m_msg;
    std::unique_ptr<QTemporaryDir> m_dir;
    // Made only for Lines; otherwise null, and the wizard is given no entry window.
    std::unique_ptr<TFrmDeptGl> m_entry;
    std::unique_ptr<TfrmExcelImport> m_wizard;
};

void TestLongImport::init()
{
    m_db = std::make_unique<TestDatabase>();
    KELMORA_REQUIRE_DB(*m_db);
    Session::current() = TestSession::admin();
    SysOptions::current() = SysOptions();
    buildAppContext(*m_db);
    m_msg = std::make_unique<ScriptedMessenger>();
    m_dir = std::make_unique<QTemporaryDir>();
    // Pins the clock, so dated records do not depend on the day the test runs.
    Clock::setFixedDate(QDate(2024, 1, 15));
}

void TestLongImport::cleanup()
{
    // The wizard goes first, as it was given the entry window through setEntryWindow. Workers are
    // then waited for and deferred deletions delivered before the messenger and the database go.
    m_wizard.reset();
    m_entry.reset();
    BackgroundTask::waitForAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Removes the hook openWizard may set, so the next test starts without it.
    EntryHooks::setExcelImport({});
    m_msg.reset();
    m_dir.reset();
    m_db.reset();
    Clock::setFixed(QDateTime());
}

void TestLongImport::storeGoods(int rows)
{
    Connection& c = m_db->connection();
    // All inserts share one transaction and are committed together at the end.
    Transaction tx(c);
    QSqlQuery goods(m_db->dataModule().db());
    QSqlQuery stock(m_db->dataModule().db());
    // Each statement is prepared once with positional placeholders and bound again for each row;
    // each good gets unit 箱, prices 20 and 30 and flag 0.
    QVERIFY(goods.prepare(QStringLiteral("insert into t_goods(F_Code,F_Name,F_Unit,F_EnterPrice,F_SalePrice,F_Flag) "
                                         "values(?,?,'箱',20,30,0)")));
    // Each good gets opening stock of 100 at 20, 2000 in all, in 总仓库.
    QVERIFY(stock.prepare(QStringLiteral("insert into t_begDept(F_Depot,F_GoodCode,F_Amount,F_Price,F_totalPrice) "
                                         "values('总仓库',?,100,20,2000)")));
    for (int i = 0; i < rows; ++i) {
        goods.addBindValue(code(i));
        goods.addBindValue(QStringLiteral("货品%1").arg(i));
        QVERIFY2(goods.exec(), qPrintable(goods.lastError().text()));
        stock.addBindValue(code(i));
        QVERIFY2(stock.exec(), qPrintable(stock.lastError().text()));
    }
    QVERIFY(tx.commit());
}

void TestLongImport::openWizard(Work work, int rows)
{
    const QString path = bigSheet(m_dir->path(), work, rows);
    QVERIFY(!path.isEmpty());
    // Goods use type 2, clients and the preview use 1; for lines the entry window decides.
    int type = work == Goods ? 2 : 1;
    if (work == Lines) {
        storeGoods(rows);
        // The entry window says which lines it takes when asked for an import.
        EntryHooks::setExcelImport([&type](TFrmDeptGl*, int t) { type = t; });
        m_entry = std::make_unique<TFrmDeptGl>(-2);
        // Keeps the window alive after it closes, so the unique_ptr stays its only owner.
        m_entry->setAttribute(Qt::WA_DeleteOnClose, false);
        m_entry->show();
        // tbNew leaves browsing mode so the window takes lines; the depot is chosen before sbExcel
        // asks for the import.
        part<QToolButton>(m_entry.get(), "tbNew")->click();
        QVERIFY(!m_entry->isBrowsing());
        auto* depot = part<QComboBox>(m_entry.get(), "cbbDepot");
        depot->setCurrentIndex(depot->findText(QStringLiteral("总仓库")));
        part<QToolButton>(m_entry.get(), "sbExcel")->click();
        QVERIFY(type >= 10);
    }
    m_wizard = std::make_unique<TfrmExcelImport>(type);
    m_wizard->setEntryWindow(m_entry.get());
    m_wizard->show();
    part<QLineEdit>(m_wizard.get(), "edtFileName")->setText(path);
    // Two steps read the file; the wizard then stands at step 2 with every row of the sheet.
    m_wizard->nextClick();
    m_wizard->nextClick();
    QCOMPARE(m_wizard->step(), 2);
    QCOMPARE(m_wizard->sheet().rows.size(), rows);
    // For writes, one more step builds the preview, which is complete when nextClick returns.
    if (work != Preview) {
        m_wizard->nextClick();
        QCOMPARE(m_wizard->step(), 3);
        QCOMPARE(m_wizard->previewRows().rows.size(), rows);
    }
    QCOMPARE(m_msg->count(), 0);
}

namespace {
void works()
{
    QTest::addColumn<int>("work");
    QTest::addColumn<int>("rows");
    // The preview has the most rows and lines the fewest.
    QTest::newRow("preview") << int(Preview) << 20000;
    QTest::newRow("clients") << int(Clients) << 5000;
    QTest::newRow("goods") << int(Goods) << 3000;
    QTest::newRow("lines") << int(Lines) << 600;
}
} // namespace

void TestLongImport::eventLoopTurnsDuringWork_data()
{
    works();
}

void TestLongImport::eventLoopTurnsDuringWork()
{
    QFETCH(int, work);
    QFETCH(int, rows);
    openWizard(Work(work), rows);
    // A failed QVERIFY in openWizard returns only from it, so the test stops here.
    if (QTest::currentTestFailed())
        return;
    auto* runner = m_wizard->findChild<TaskRunner*>();
    QVERIFY(runner);
    auto* bar = part<QProgressBar>(m_wizard.get(), "ProgressBar1");
    qint64 lastDone = -1, lastTotal = -1;
    auto* next = part<QPushButton>(m_wizard.get(), "btnNext");
    bool barShown = false, nextEnabled = false;
    // Records the last done/total pair and whether the bar was seen or Next enabled at any
    // progress signal, since both are back to rest once the work ends.
    connect(runner, &TaskRunner::progressed, this, [&](qint64 done, qint64 total) {
        lastDone = done;
        lastTotal = total;
        barShown = barShown || bar->isVisible();
        nextEnabled = nextEnabled || next->isEnabled();
    });
    const int linesBefore = m_entry ? m_entry->lineCount() : 0;
    TickCounter counter;
    // The work has ended when nextClick returns; TickCounter's ticks must reach 1, which the class
    // comment ties to the event loop turning meanwhile.
    m_wizard->nextClick();
    QVERIFY2(counter.ticks >= 1, qPrintable(QString::number(counter.ticks)));
    // The bar counted the rows of the sheet up to their end.
    QVERIFY(barShown);
    QCOMPARE(lastTotal, qint64(rows));
    QCOMPARE(lastDone, qint64(rows));
    QVERIFY(!bar->isVisible());
    // Only 取  消 answers while the work runs.
    QVERIFY(!nextEnabled);
    switch (Work(work)) {
    case Preview:
        QCOMPARE(m_wizard->step(), 3);
        QVERIFY(next->isEnabled());
        QVERIFY(part<QPushButton>(m_wizard.get(), "btnPrior")->isEnabled());
        QCOMPARE(m_msg->count(), 0);
        QCOMPARE(part<QTableView>(m_wizard.get(), "gridPreview")->model()->rowCount(), rows);
        QCOMPARE(m_wizard->previewRows().rows.value(rows - 1).value(0), code(rows - 1));
        // sheetRows gives each preview row's sheet row: with 20000 rows, index 19999 maps to row
        // 20001, as titles take row 1 and data start at row 2.
        QCOMPARE(m_wizard->previewRows().sheetRows.value(rows - 1), rows + 1);
        break;
    case Clients:
        QCOMPARE(m_msg->lastText(), ImportService::successText());
        QCOMPARE(m_wizard->result(), int(QDialog::Accepted));
        QCOMPARE(countOf(QStringLiteral("select count(*) from t_client where F_operFlag = 1")), rows);
        break;
    case Goods:
        QCOMPARE(m_msg->lastText(), ImportService::successText());
        QCOMPARE(m_wizard->result(), int(QDialog::Accepted));
        QCOMPARE(countOf(QStringLiteral("select count(*) from t_goods")), rows);
        QCOMPARE(countOf(QStringLiteral("select count(*) from t_begDept")), rows);
        break;
    case Lines:
        QCOMPARE(m_msg->lastText(), ImportService::successText());
        QCOMPARE(m_msg->lastKind(), int(Messenger::Information));
        QCOMPARE(m_wizard->result(), int(QDialog::Accepted));
        QCOMPARE(nonEmptyLines(*m_entry), rows);
        // The bound allows lineCount to be one below linesBefore plus rows.
        QVERIFY(m_entry->lineCount() >= linesBefore + rows - 1);
        break;
    }
}

void TestLongImport::cancelLeavesNothing_data()
{
    QTest::addColumn<int>("work");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("close"); // closing the window instead of 取  消
    // Every work is run twice: once with 取  消, once by closing the window.
    for (bool close : {false, true}) {
        const char* how = close ? "close" : "cancel";
        QTest::addRow("preview %s", how) << int(Preview) << 20000 << close;
        QTest::addRow("clients %s", how) << int(Clients) << 5000 << close;
        QTest::addRow("goods %s", how) << int(Goods) << 3000 << close;
        QTest::addRow("lines %s", how) << int(Lines) << 600 << close;
    }
}

void TestLongImport::cancelLeavesNothing()
{
    QFETCH(int, work);
    QFETCH(int, rows);
    QFETCH(bool, close);
    openWizard(Work(work), rows);
    if (QTest::currentTestFailed())
        return;
    const int linesBefore = m_entry ? m_entry->lineCount() : 0;
    auto* runner = m_wizard->findChild<TaskRunner*>();
    QVERIFY(runner);
    // As soon as the window's event loop turns, while the work runs.
    bool busyAtClick = false;
    QPointer<TfrmExcelImport> w = m_wizard.get();
    // Fires on the first turn of the event loop inside nextClick, while the worker runs; QPointer
    // w as context drops the timer if the wizard is gone.
    QTimer::singleShot(0, w, [w, runner, close, &busyAtClick] {
        busyAtClick = runner->busy();
        if (close)
            w->close();
        else
            part<QPushButton>(w, "btnCancel")->click();
    });
    m_wizard->nextClick();
    QVERIFY(busyAtClick);
    // nextClick came back with the runner idle, so the cancel ended the work.
    QVERIFY(!runner->busy());
    // The worker has ended: nothing comes later either.
    BackgroundTask::waitForAll();
    QCoreApplication::processEvents();
    QVERIFY(!m_wizard->isVisible());
    QCOMPARE(m_wizard->result(), int(QDialog::Rejected));
    QCOMPARE(m_msg->count(), 0);
    // The preview grid stays empty for Preview, whose build was cut off; for writes it keeps the
    // rows openWizard built.
    QCOMPARE(part<QTableView>(m_wizard.get(), "gridPreview")->model()->rowCount(), work == Preview ? 0 : rows);
    QCOMPARE(countOf(QStringLiteral("select count(*) from t_client")), 0);
    // For Lines, storeGoods wrote these rows before; the cancelled import adds none.
    QCOMPARE(countOf(QStringLiteral("select count(*) from t_goods")), work == Lines ? rows : 0);
    QCOMPARE(countOf(QStringLiteral("select count(*) from t_begDept")), work == Lines ? rows : 0);
    // Neither the import nor its record in the log.
    QCOMPARE(countOf(QStringLiteral("select count(*) from t_operlog where F_Kind = 'import'")), 0);
    if (m_entry) {
        QCOMPARE(m_entry->lineCount(), linesBefore);
        QCOMPARE(nonEmptyLines(*m_entry), 0);
    }
}

void TestLongImport::workerRefusalsAreShown_data()
{
    QTest::addColumn<int>("work");
    QTest::addColumn<bool>("unreachable"); // the worker's connection cannot open; else no right to goods
    QTest::newRow("goods right") << int(Goods) << false;
    QTest::newRow("no connection") << int(Clients) << true;
}

void TestLongImport::workerRefusalsAreShown()
{
    QFETCH(int, work);
    QFETCH(bool, unreachable);
    // Fifty rows are enough, as only the refusal is under test.
    openWizard(Work(work), 50);
    if (QTest::currentTestFailed())
        return;
    QString expected;
    int kind = Messenger::Warning;
    const ConnectionSettings& s = m_db->settings();
    const QString moved = s.sqlitePath + QStringLiteral(".away");
    Connection server;
    if (unreachable) {
        // The window's own connection stays open; a new one cannot be made.
        if (s.isPostgres()) {
            ConnectionSettings other = s;
            other.database = QStringLiteral("postgres");
            QVERIFY2(server.open(other), qPrintable(server.errorString()));
            QVERIFY(server.exec(QStringLiteral("alter database %1 allow_connections false").arg(s.database)));
        } else {
            QVERIFY(QFile::rename(s.sqlitePath, moved));
        }
        // The probe shows a new connection fails and gives the error text the wizard should show
        // after failText.
        Connection probe;
        QVERIFY(!probe.open(s));
        expected = ImportService::failText() + QLatin1Char('\n') + probe.errorString();
        kind = Messenger::Error;
    } else {
        // Not the built-in administrator, and without the right to edit goods.
        Session::current().operCode = QStringLiteral("101");
        Session::current().partCode = QStringLiteral("000");
        Session::current().rHPedit = false;
        buildAppContext(*m_db);
        expected = QStringLiteral("您没有编辑货品资料的权限！");
    }
    m_wizard->nextClick();
    // Access is restored right after the attempt so the checks below and cleanup can reach the
    // database.
    if (unreachable) {
        if (s.isPostgres())
            QVERIFY(server.exec(QStringLiteral("alter database %1 allow_connections true").arg(s.database)));
        else
            QVERIFY(QFile::rename(moved, s.sqlitePath));
    }
    // Exactly one message, of the expected text and kind.
    QCOMPARE(m_msg->count(), 1);
    QCOMPARE(m_msg->lastText(), expected);
    QCOMPARE(m_msg->lastKind(), kind);
    // The wizard stays on its preview, ready for another try.
    QVERIFY(m_wizard->isVisible());
    QCOMPARE(m_wizard->step(), 3);
    QCOMPARE(m_wizard->previewRows().rows.size(), 50);
    QVERIFY(part<QPushButton>(m_wizard.get(), "btnNext")->isEnabled());
    // Nothing was written to either table.
    QCOMPARE(countOf(QStringLiteral("select count(*) from t_client")), 0);
    QCOMPARE(countOf(QStringLiteral("select count(*) from t_goods")), 0);
}

QTEST_MAIN(TestLongImport)
#include "tst_longimport.moc"
