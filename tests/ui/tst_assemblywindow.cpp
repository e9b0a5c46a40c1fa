// kelmora-test: pg
#include "app/clock.h"
#include "app/frmmain.h"
#include "app/messenger.h"
#include "app/navgroupbar.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "app/sysoptionsservice.h"
#include "cli/cliapp.h"
#include "data/datagrid.h"
#include "data/datamodule.h"
#include "data/dates.h"
#include "documents/dlggoodxz.h"
#include "documents/entrywindows.h"
#include "documents/frmassemblygl.h"
#include "documents/stocklookup.h"
#include "masterdata/numberedit.h"
#include "printservices.h"
#include "reportengine.h"
#include "reportpresenter.h"
#include "reportrenderer.h"
#include "support/scriptedmessenger.h"
#include "support/testdatabase.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <memory>
#include <utility>

namespace {
const QDate kAsmToday(2024, 1, 15);

// Stands in for the report presenter while it lives. The constructor registers it as the
// ReportPresenter instance and the destructor unregisters it, so a stack object covers exactly one
// test. It counts preview and design calls and copies the last engine and file name, so the test
// can inspect template, datasets and layout after the window's call has returned.
class AsmRecordingPresenter : public ReportPresenter
{
public:
    AsmRecordingPresenter() { ReportPresenter::setInstance(this); }
    // Clearing the instance on destruction leaves no pointer to this destroyed object registered
    // for later tests.
    ~AsmRecordingPresenter() override { ReportPresenter::setInstance(nullptr); }
    void preview(const ReportEngine& engine) override
    {
        ++previews;
        last = engine;
    }
    // The file name is kept as well, because printWithTitleAndPriceRule checks which form file a
    // design action targets.
    void design(const ReportEngine& engine, const QString& fileName) override
    {
        ++designs;
        last = engine;
        lastFile = fileName;
    }
    int previews = 0, designs = 0;
    ReportEngine last;
    QString lastFile;
};

// Runs a statement and reports the database error on failure. A failed QVERIFY2 inside this helper
// returns only from the helper, so the calling test keeps running after the failure is recorded.
void asmExec(const QString& sql, const SqlParams& p = {})
{
    QVERIFY2(dm().ExecSql(sql, p), qPrintable(dm().lastDbError()));
}

// Inserts a good with spec S1, unit 个, sale price 0 and memo 备. Tests read these back: the unit in
// the header's unit box, the memo on a picked line, and the address on the saved product line (苏州
// for P001).
void asmAddGood(const QString& code, const QString& name, double enterPrice, const QString& address)
{
    asmExec(QStringLiteral("insert into t_goods(F_Code,F_Name,F_Type,F_Spec,F_Unit,F_EnterPrice,F_SalePrice,F_Flag,"
                           "F_address,F_mem) values(:c,:n,'\\\\五金\\\\','S1','个',:e,0,0,:a,'备')"),
        {{QStringLiteral("c"), code}, {QStringLiteral("n"), name}, {QStringLiteral("e"), enterPrice},
            {QStringLiteral("a"), address}});
}

// Opening stock for one good in one depot, with the total stored as amount x price. For example,
// 10 at 2 stores 20.
void asmAddOpening(const QString& depot, const QString& good, double amount, double price)
{
    asmExec(QStringLiteral("insert into t_begDept(F_Depot,F_GoodCode,F_Amount,F_Price,F_totalPrice) "
                           "values(:d,:g,:a,:p,:t)"),
        {{QStringLiteral("d"), depot}, {QStringLiteral("g"), good}, {QStringLiteral("a"), amount},
            {QStringLiteral("p"), price}, {QStringLiteral("t"), amount * price}});
}

// Finds a child by object name and logs the missing name before returning null. The log then shows
// which name a later failure came from.
template <class T> T* asmChild(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    if (!c)
        qWarning("no component %s", name);
    return c;
}

// The enabled check comes first because click() on a disabled button does nothing. Without it, a
// refused action would pass silently instead of failing with the button's name.
void asmClick(QWidget* w, const char* name)
{
    auto* b = asmChild<QToolButton>(w, name);
    QVERIFY(b);
    QVERIFY2(b->isEnabled(), name);
    b->click();
}

// Writes straight into the grid's model with EditRole, bypassing any cell editor. This fails if
// the field has no column (-1) or the model refuses the value.
void asmSetCell(TFrmAssemblyGl& w, int row, const char* field, const QVariant& v)
{
    const int col = w.lineGrid()->columnOf(QString::fromLatin1(field));
    QVERIFY(col >= 0);
    QAbstractItemModel* m = w.lineGrid()->view()->model();
    QVERIFY(m->setData(m->index(row, col), v, Qt::EditRole));
}

// A goods code typed into a line and Enter in its cell.
void asmTypeCode(TFrmAssemblyGl& w, int row, const QString& code)
{
    asmSetCell(w, row, "F_GoodCode", code);
    // The current cell is moved to the code column before Return. The window then handles Enter as
    // it would for an operator: it looks the code up and, as assemblyLifeCycle checks, moves on to
    // F_Amount.
    w.lineGrid()->setCurrentCell(row, w.lineGrid()->columnOf(QStringLiteral("F_GoodCode")));
    QTest::keyClick(w.lineGrid()->view(), Qt::Key_Return);
}

// Text typed into a header box as an operator would, replacing what it held.
void asmType(QWidget* w, const char* name, const QString& text)
{
    auto* e = asmChild<QLineEdit>(w, name);
    QVERIFY(e);
    e->setFocus();
    // Select-all followed by Backspace empties the box through key events. The box therefore sees
    // an edit even when the new text matches the old.
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Backspace);
    for (const QChar c : text) {
        // ASCII characters go through keyClick(char). Other characters, such as ￥ in "￥45.5", go
        // as a key event that carries only their text, since keyClick takes a single char.
        if (c.unicode() < 0x80)
            QTest::keyClick(e, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, e, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void asmChooseDepots(QWidget* w, const QString& product, const QString& components)
{
    // cbbDepot takes the product depot and cbbDept the components depot. headerRefusals passes an
    // empty text for one of them and expects that box's "cannot be empty" refusal.
    for (auto [name, text] : {std::pair {"cbbDepot", product}, std::pair {"cbbDept", components}}) {
        auto* box = asmChild<QComboBox>(w, name);
        box->setCurrentIndex(box->findText(text));
    }
}

// Drives the goods picker without showing it. Mode kind*10+1 (121 for kind 12, 131 for kind 13) is
// used here for the header product, while pickedComponentsCarryRate uses plain kind for a line.
// The first tree node is selected so the code can be found, and choose() hands the good to the
// target window.
void asmPickProduct(TFrmAssemblyGl& w, const QString& code)
{
    TDlgGoodXz dlg(&w);
    dlg.setMode(w.kind() * 10 + 1);
    dlg.setTarget(&w);
    dlg.prepare();
    dlg.selectTreeNode(0);
    QVERIFY(dlg.setCurrentGoodsCode(code));
    dlg.choose();
}

// Used for count(*) and also for single flag values such as F_CheckFlag.
int asmCount(const QString& sql, const SqlParams& p = {})
{
    return int(dm().GetSqlInt(sql, p));
}

// Every column of the rows a statement returns, in order, as text; the keys the
// database hands out (F_ID) and the document code are left out.
QStringList asmRows(const QString& sql, const QString& code)
{
    QStringList out;
    QSqlQuery q(dm().db());
    // On a failed prepare or exec a single marker row is returned instead, so the failure text
    // appears in the compared lists.
    if (!q.prepare(sql))
        return {QStringLiteral("prepare failed")};
    // Each statement given here must use the :code placeholder.
    q.bindValue(QStringLiteral(":code"), code);
    if (!q.exec())
        return {QStringLiteral("exec failed")};
    while (q.next()) {
        const QSqlRecord r = q.record();
        QStringList cells;
        for (int i = 0; i < r.count(); ++i) {
            // Names are lowered so the skip test and the output do not depend on the case the
            // driver reports.
            const QString name = r.fieldName(i).toLower();
            // These two columns always differ between the window's document and the command
            // line's, so they are skipped.
            if (name == QLatin1String("f_id") || name == QLatin1String("f_code"))
                continue;
            const QVariant v = r.value(i);
            // Each cell becomes name=value. NULL is kept apart from an empty string, and doubles
            // are printed with 15 significant digits, so 1.5 prints as 1.5 and small differences
            // still show.
            cells << name + QLatin1Char('=')
                    + (v.isNull() ? QStringLiteral("NULL")
                                  : (v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 15)
                                                                     : v.toString()));
        }
        // One string per row, in the order the query returns. Callers therefore fix the row order
        // with ORDER BY.
        out << cells.join(QLatin1Char(';'));
    }
    return out;
}

struct AsmCliRun
{
    int status;
    QString out, err;
};

// Runs the command-line program in process, with its output and error streams written into
// strings. --config is placed first so the run uses the test's database. The streams are flushed
// before the strings are read, because QTextStream buffers. Trimming drops the trailing newline,
// which leaves the new document code in out for a post.
AsmCliRun asmCli(const TestDatabase& tdb, const QStringList& args, const QString& input)
{
    QString out, err;
    QTextStream o(&out), e(&err);
    CliApp app(o, e);
    const int status = app.run(QStringList {QStringLiteral("--config"), tdb.configPath()} + args, QString(), input);
    o.flush();
    e.flush();
    return {status, out.trimmed(), err.trimmed()};
}
} // namespace

// Every test starts from init's fresh database, session and options, and cleanup drops them again,
// so no test sees another's documents.
class TstAssemblyWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void assemblyLifeCycle();
    // Each _data slot supplies rows that the test of the same name reads with QFETCH.
    void stockEffect_data();
    void stockEffect();
    void availability_data();
    void availability();
    void shortfallAskedWhenNegativeStockAllowed();
    void pickedComponentsCarryRate_data();
    void pickedComponentsCarryRate();
    void editedTotalCountsComponentsOnly();
    void windowAndCliGiveSameRows_data();
    void windowAndCliGiveSameRows();
    void productFields();
    void productNumbersReadStrictly();
    void headerRefusals_data();
    void headerRefusals();
    void lineMessages();
    void emptyDocumentIsListed();
    void auditMovesToAuditDay();
    void deleteAndEmptyList();
    void navigationAtTheEnds_data();
    void navigationAtTheEnds();
    void printWithTitleAndPriceRule();
    void openedFromMainWindowAndModally();

private:
    // Created in init and reset in cleanup, so each test gets its own database.
    std::unique_ptr<TestDatabase> m_db;
    // Every message the windows show lands here. Tests read the text and kind afterwards and
    // script the answer to the next question with setNextAnswer, which must be set before the
    // click that asks.
    std::unique_ptr<ScriptedMessenger> m_msg;
    std::unique_ptr<TFrmAssemblyGl> open(int kind);
    // A saved document: product qty x P001, component qty x C001, both typed as an operator would.
    QString saveDocument(TFrmAssemblyGl& w, double productQty, double componentQty);
};

void TstAssemblyWindow::init()
{
    // The messenger and the session are built after the database, because the session reads the
    // operator's name from it.
    m_db = std::make_unique<TestDatabase>();
    KELMORA_REQUIRE_DB(*m_db);
    m_msg = std::make_unique<ScriptedMessenger>();
    // A fixed clock makes the first document code of the day ZZD20240115001 and the saved date
    // kAsmToday.
    Clock::setFixedDate(kAsmToday);
    Session s;
    s.operCode = QStringLiteral("000");
    // The administrator's name as stored, so that the command line's maker is the same.
    s.operName = dm().GetSqlStr(QStringLiteral("select F_Name from OperList where F_Code = '000'"));
    // All rights are granted, so each toolbar action is available. printWithTitleAndPriceRule
    // later removes the price right.
    s.rNew = s.rEdit = s.rDel = s.rCheck = s.rSet = s.rPrice = true;
    // This title is what the print test expects in the form's title object.
    s.companyTitle = QStringLiteral("凯尔莫拉五金厂");
    Session::current() = s;
    QVERIFY(SysOptionsService::load(SysOptions::current(), nullptr));
    // Loaded options are overridden so that a shortfall is refused outright.
    // shortfallAskedWhenNegativeStockAllowed turns this back on to get a question instead.
    SysOptions::current().negativeStock = false;
    // Exactly two depots remain, so the depot boxes list only these names.
    asmExec(QStringLiteral("delete from t_code where F_type = 'depot'"));
    for (const char* d : {"成品仓", "物料仓"})
        asmExec(QStringLiteral("insert into t_code(F_Name,F_type) values(:n,'depot')"),
            {{QStringLiteral("n"), QString::fromUtf8(d)}});
    asmAddGood(QStringLiteral("P001"), QStringLiteral("电机总成"), 50, QStringLiteral("苏州"));
    asmAddGood(QStringLiteral("C001"), QStringLiteral("螺丝"), 2, QStringLiteral("本地"));
    asmAddGood(QStringLiteral("C002"), QStringLiteral("螺母"), 1, QStringLiteral("本地"));
    // Stock the tests count on: C001 10 at 2 and C002 10 at 1 in 物料仓, and P001 3 at 50 in 成品仓. For
    // example, assembling 2 of P001 from 6 of C001 leaves C001 at 4 and P001 at 5.
    asmAddOpening(QStringLiteral("物料仓"), QStringLiteral("C001"), 10, 2);
    asmAddOpening(QStringLiteral("物料仓"), QStringLiteral("C002"), 10, 1);
    asmAddOpening(QStringLiteral("成品仓"), QStringLiteral("P001"), 3, 50);
}

void TstAssemblyWindow::cleanup()
{
    // The messenger goes before the database, and the clock is unfixed with a null date-time.
    m_msg.reset();
    m_db.reset();
    Clock::setFixed(QDateTime());
}

std::unique_ptr<TFrmAssemblyGl> TstAssemblyWindow::open(int kind)
{
    auto w = std::make_unique<TFrmAssemblyGl>(kind);
    // The unique_ptr owns the window. Without this line, a close() such as the one in
    // openedFromMainWindowAndModally would delete it under the pointer.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    // The window is shown so that visibility and focus checks answer as they would on screen.
    w->show();
    return w;
}

// Steps follow an operator's order: new, depots, product, quantity, then the component. The amount
// is set without Return, so no extra line is appended. Whether the save succeeded is left to the
// caller, which checks the messages or isBrowsing().
QString TstAssemblyWindow::saveDocument(TFrmAssemblyGl& w, double productQty, double componentQty)
{
    asmClick(&w, "tbNew");
    asmChooseDepots(&w, QStringLiteral("成品仓"), QStringLiteral("物料仓"));
    asmPickProduct(w, QStringLiteral("P001"));
    asmType(&w, "rceAmount", QString::number(productQty));
    asmTypeCode(w, 0, QStringLiteral("C001"));
    asmSetCell(w, 0, "F_Amount", componentQty);
    asmClick(&w, "tbSave");
    return w.currentCode();
}

void TstAssemblyWindow::assemblyLifeCycle()
{
    auto w = open(12);
    QCOMPARE(w->objectName(), QStringLiteral("TfrmInZuZhuangDeptGL"));
    QCOMPARE(w->windowTitle(), QStringLiteral("货品组装管理"));
    QCOMPARE(asmChild<QLabel>(w.get(), "lblTitle")->text(), QStringLiteral("货品组装单"));
    // A new window starts with the product depot box at -1.
    QCOMPARE(asmChild<QComboBox>(w.get(), "cbbDepot")->currentIndex(), -1); // no depot preselected
    QVERIFY(!w->lineGrid()->footerView()->isVisibleTo(w.get()));
    asmClick(w.get(), "tbNew");
    // The first new document of the fixed day is numbered 001 after the ZZD prefix and date.
    QCOMPARE(asmChild<QLineEdit>(w.get(), "edtCode")->text(), QStringLiteral("ZZD20240115001"));
    QCOMPARE(w->lineCount(), 1);
    asmChooseDepots(w.get(), QStringLiteral("成品仓"), QStringLiteral("物料仓"));

    // The product from the picker: price = cost price in the product depot, quantity 1.
    asmPickProduct(*w, QStringLiteral("P001"));
    QCOMPARE(asmChild<QLineEdit>(w.get(), "cbeGoodCode")->text(), QStringLiteral("P001"));
    QCOMPARE(asmChild<QLineEdit>(w.get(), "edtGoodName")->text(), QStringLiteral("电机总成"));
    QCOMPARE(asmChild<QLineEdit>(w.get(), "edtUnit")->text(), QStringLiteral("个"));
    // 50 is P001's opening price in 成品仓, and 2 x 50 gives the 100 checked after the quantity is
    // typed.
    QCOMPARE(w->headerProduct()->price, 50.0);
    QCOMPARE(w->headerProduct()->amount, 1.0);
    QCOMPARE(w->headerProduct()->totalPrice, 50.0);
    asmType(w.get(), "rceAmount", QStringLiteral("2"));
    QCOMPARE(w->headerProduct()->totalPrice, 100.0);

    // A component typed by code: cost price in the product depot, factor 1, then the quantity.
    asmTypeCode(*w, 0, QStringLiteral("C001"));
    QCOMPARE(w->line(0).goodName, QStringLiteral("螺丝"));
    QCOMPARE(w->line(0).rate.value_or(-1), 1.0);
    QCOMPARE(w->lineGrid()->column(w->lineGrid()->currentColumn()).fieldName, QStringLiteral("F_Amount"));
    asmSetCell(*w, 0, "F_Amount", 6);
    QTest::keyClick(w->lineGrid()->view(), Qt::Key_Return);
    // Return on a nonzero quantity appends the next empty line.
    QCOMPARE(w->lineCount(), 2); // a quantity appends the next line
    QCOMPARE(w->line(0).totalPrice, 6 * w->line(0).price);
    // No stock of C001 in the product depot: its cost there is the reference price.
    QCOMPARE(w->line(0).cbPrice, 6 * StockLookup::GetCostPrice(QStringLiteral("成品仓"), QStringLiteral("C001")));

    asmClick(w.get(), "tbSave");
    QVERIFY2(m_msg->count() == 0, qPrintable(m_msg->texts().join(QLatin1Char('|'))));
    QVERIFY(w->isBrowsing());
    QCOMPARE(w->currentCode(), QStringLiteral("ZZD20240115001"));
    QCOMPARE(w->lineCount(), 1); // the empty line is gone
    QSqlQuery q(dm().db());
    QVERIFY(
        q.exec(QStringLiteral("select F_Flag,F_OperFlag,F_Depot,F_Client,F_TotalPrice,F_Maker,F_Date from DepotM")));
    QVERIFY(q.next());
    // The header stores kind 12 and operation flag -1, the product depot as F_Depot and the
    // components depot as F_Client.
    QCOMPARE(q.value(0).toInt(), 12);
    QCOMPARE(q.value(1).toInt(), -1);
    QCOMPARE(q.value(2).toString(), QStringLiteral("成品仓"));
    QCOMPARE(q.value(3).toString(), QStringLiteral("物料仓"));
    QCOMPARE(q.value(4).toDouble(), 6 * w->line(0).price);
    QCOMPARE(q.value(5).toString(), Session::current().operName);
    QCOMPARE(Dates::toDate(q.value(6)), kAsmToday);
    QVERIFY(q.exec(QStringLiteral(
        "select F_GoodCode,F_Amount,F_Price,F_TotalPrice,F_CBprice,F_Address from DepotD where F_flag = 1")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("P001"));
    QCOMPARE(q.value(1).toDouble(), 2.0);
    QCOMPARE(q.value(2).toDouble(), 50.0);
    QCOMPARE(q.value(3).toDouble(), 100.0);
    QCOMPARE(q.value(4).toDouble(), 100.0);
    QCOMPARE(q.value(5).toString(), QStringLiteral("苏州"));
    // Exactly one product row is expected.
    QVERIFY(!q.next());

    // Cancel after an edit shows the saved product again.
    asmClick(w.get(), "tbEdit");
    asmType(w.get(), "rceAmount", QStringLiteral("7"));
    // Cancel reloads what was saved, so the typed 7 gives way to 2 and 100.
    asmClick(w.get(), "tbCancel");
    QCOMPARE(w->headerProduct()->amount, 2.0);
    QCOMPARE(w->headerProduct()->totalPrice, 100.0);
}

void TstAssemblyWindow::stockEffect_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("component");
    QTest::addColumn<double>("product");
    // Two products from six components: assembly leaves C001 at 10 - 6 = 4 and P001 at 3 + 2 = 5,
    // while dismantling gives 16 and 1.
    QTest::newRow("assembly") << 12 << 10.0 - 6 << 3.0 + 2;
    QTest::newRow("dismantling") << 13 << 10.0 + 6 << 3.0 - 2;
}

void TstAssemblyWindow::stockEffect()
{
    QFETCH(int, kind);
    QFETCH(double, component);
    QFETCH(double, product);
    auto w = open(kind);
    const QString code = saveDocument(*w, 2, 6);
    // When KELMORA_SHOTS names a folder, a picture of the window is saved there under its object
    // name.
    if (!qEnvironmentVariableIsEmpty("KELMORA_SHOTS"))
        w->grab().save(qEnvironmentVariable("KELMORA_SHOTS") + QStringLiteral("/%1.png").arg(w->objectName()));
    QVERIFY2(m_msg->count() == 0, qPrintable(m_msg->texts().join(QLatin1Char('|'))));
    // Only kind 12 gets the ZZD prefix, and other kinds are expected to get CXD.
    QVERIFY(code.startsWith(kind == 12 ? QStringLiteral("ZZD") : QStringLiteral("CXD")));
    QCOMPARE(StockLookup::GetStockAmount(QStringLiteral("物料仓"), QStringLiteral("C001")), component);
    QCOMPARE(StockLookup::GetStockAmount(QStringLiteral("成品仓"), QStringLiteral("P001")), product);
    // Neither depot sees the other side's goods.
    QCOMPARE(StockLookup::GetStockAmount(QStringLiteral("成品仓"), QStringLiteral("C001")), 0.0);
    QCOMPARE(StockLookup::GetStockAmount(QStringLiteral("物料仓"), QStringLiteral("P001")), 0.0);
}

void TstAssemblyWindow::availability_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("productQty");
    QTest::addColumn<double>("componentQty");
    QTest::addColumn<QString>("refusal"); // empty: saved
    // Assembly checks only components: 12 of C001 against 10 gives -2 and is refused, while 100
    // products pass. Dismantling checks only the product: 5 of P001 against 3 gives -2.
    QTest::newRow("assembly component short")
        << 12 << 1.0 << 12.0
        << QStringLiteral("货品 \"C001\" 在仓库 \"物料仓\" 中已经不足，操作会造成库存为 \"-2\"，当前操作不能继续！");
    QTest::newRow("assembly never checks the product") << 12 << 100.0 << 10.0 << QString();
    QTest::newRow("dismantling product short")
        << 13 << 5.0 << 1.0
        << QStringLiteral("货品 \"P001\" 在仓库 \"成品仓\" 中已经不足，操作会造成库存为 \"-2\"，当前操作不能继续！");
    QTest::newRow("dismantling never checks components") << 13 << 3.0 << 100.0 << QString();
}

void TstAssemblyWindow::availability()
{
    QFETCH(int, kind);
    QFETCH(double, productQty);
    QFETCH(double, componentQty);
    QFETCH(QString, refusal);
    auto w = open(kind);
    saveDocument(*w, productQty, componentQty);
    // An empty refusal means the row expects a save.
    if (refusal.isEmpty()) {
        QVERIFY2(m_msg->count() == 0, qPrintable(m_msg->texts().join(QLatin1Char('|'))));
        QVERIFY(w->isBrowsing());
        QCOMPARE(asmCount(QStringLiteral("select count(*) from DepotM")), 1);
        return;
    }
    QCOMPARE(m_msg->lastText(), refusal);
    QCOMPARE(m_msg->lastKind(), int(Messenger::Error));
    QVERIFY(!w->isBrowsing());
    // A refused save leaves the window editing with its line kept. Neither table gains a row, so
    // the save is all or nothing.
    QCOMPARE(w->lineCount(), 1);
    QCOMPARE(asmCount(QStringLiteral("select count(*) from DepotM")), 0);
    QCOMPARE(asmCount(QStringLiteral("select count(*) from DepotD")), 0);
}

void TstAssemblyWindow::shortfallAskedWhenNegativeStockAllowed()
{
    // With negative stock allowed, the same shortfall becomes a question. No keeps the window
    // editing, and Yes saves the document and drives P001 to 3 - 5 = -2.
    SysOptions::current().negativeStock = true;
    auto w = open(13);
    m_msg->setNextAnswer(Messenger::No);
    saveDocument(*w, 5, 1);
    QCOMPARE(m_msg->lastText(),
        QStringLiteral("货品 \"P001\" 在仓库 \"成品仓\" 中已经不足，操作会造成库存为 \"-2\"，当前操作继续吗？"));
    QVERIFY(!w->isBrowsing());
    QCOMPARE(asmCount(QStringLiteral("select count(*) from DepotM")), 0);
    m_msg->setNextAnswer(Messenger::Yes);
    asmClick(w.get(), "tbSave");
    QVERIFY(w->isBrowsing());
    QCOMPARE(StockLookup::GetStockAmount(QStringLiteral("成品仓"), QStringLiteral("P001")), -2.0);

    // Editing leaves the document's own lines out of the stock the check uses: 3 - 4 = -1.
    m_msg->clear();
    asmClick(w.get(), "tbEdit");
    // The scripted No answers the question the coming Save asks, so the edited document is not
    // saved.
    m_msg->setNextAnswer(Messenger::No);
    asmType(w.get(), "rceAmount", QStringLiteral("4"));
    asmClick(w.get(), "tbSave");
    QCOMPARE(m_msg->lastText(),
        QStringLiteral("货品 \"P001\" 在仓库 \"成品仓\" 中已经不足，操作会造成库存为 \"-1\"，当前操作继续吗？"));
}

// Components added from the picker have no quantity yet; once one is entered,
// the dismantling's cost (quantity x cost x factor) must not be 0.
void TstAssemblyWindow::pickedComponentsCarryRate_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("costing");
    QTest::addColumn<double>("price"); // C002's cost price in the product depot
    // With moving average and C002's 4 at 3 in 成品仓 (added by the test), the cost is 3. Fixed
    // pricing, costing 0, falls back to C002's reference price 1.
    QTest::newRow("assembly, moving average") << 12 << 1 << 3.0;
    QTest::newRow("dismantling, moving average") << 13 << 1 << 3.0;
    QTest::newRow("dismantling, fixed price") << 13 << 0 << 1.0; // the good's reference cost price
}

void TstAssemblyWindow::pickedComponentsCarryRate()
{
    QFETCH(int, kind);
    QFETCH(int, costing);
    QFETCH(double, price);
    // The costing mode is set before the window opens and before anything is priced.
    SysOptions::current().costingMode = costing;
    asmAddOpening(QStringLiteral("成品仓"), QStringLiteral("C002"), 4, 3);
    auto w = open(kind);
    asmClick(w.get(), "tbNew");
    asmChooseDepots(w.get(), QStringLiteral("成品仓"), QStringLiteral("物料仓"));
    asmPickProduct(*w, QStringLiteral("P001"));
    {
        // Plain kind as the mode makes the picker fill a line instead of the header product. The
        // dialog's scope ends before the checks, so it is gone by then.
        TDlgGoodXz dlg(w.get());
        dlg.setMode(kind);
        dlg.setTarget(w.get());
        dlg.prepare();
        dlg.selectTreeNode(0);
        QVERIFY(dlg.setCurrentGoodsCode(QStringLiteral("C002")));
        dlg.choose();
    }
    QCOMPARE(w->lineCount(), 1); // the empty line gave way
    const DocumentLine picked = w->line(0);
    QCOMPARE(picked.goodCode, QStringLiteral("C002"));
    QCOMPARE(picked.amount, 0.0); // no quantity from the picker
    QCOMPARE(picked.price, price);
    QCOMPARE(picked.mem, QStringLiteral("备"));
    QCOMPARE(picked.rate.value_or(-1), 1.0);
    asmSetCell(*w, 0, "F_Amount", 2);
    // Cost is amount x price x factor: 2 x 3 x 1 = 6, or 2 x 1 x 1 = 2 for fixed pricing.
    QCOMPARE(w->line(0).cbPrice, 2 * price);
    asmClick(w.get(), "tbSave");
    QVERIFY2(w->isBrowsing(), qPrintable(m_msg->texts().join(QLatin1Char('|'))));
    QSqlQuery q(dm().db());
    // Both the factor and the cost must reach DepotD, not only the window's line.
    QVERIFY(q.exec(QStringLiteral("select F_Rate,F_CBprice from DepotD where F_GoodCode = 'C002'")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toDouble(), 1.0);
    QCOMPARE(q.value(1).toDouble(), 2 * price);
}

void TstAssemblyWindow::editedTotalCountsComponentsOnly()
{
    auto w = open(12);
    const QString code = saveDocument(*w, 2, 6); // product amount 100, components 6 x 2
    const SqlParams p {{QStringLiteral("code"), code}};
    // C001 has no stock in the product depot, so its price there is the reference 2, and 6 x 2 =
    // 12. After the edit the total is 4 x 2 = 8, while the product line becomes 3 x 50 = 150.
    QCOMPARE(dm().GetSqlFloat(QStringLiteral("select F_TotalPrice from DepotM where F_Code = :code"), p), 12.0);
    asmClick(w.get(), "tbEdit");
    asmSetCell(*w, 0, "F_Amount", 4);
    asmType(w.get(), "rceAmount", QStringLiteral("3"));
    asmClick(w.get(), "tbSave");
    QVERIFY(w->isBrowsing());
    QCOMPARE(dm().GetSqlFloat(QStringLiteral("select F_TotalPrice from DepotM where F_Code = :code"), p), 8.0);
    // One product line, updated in place.
    QCOMPARE(asmCount(QStringLiteral("select count(*) from DepotD where F_Code = :code and F_flag = 1"), p), 1);
    QCOMPARE(dm().GetSqlFloat(QStringLiteral("select F_TotalPrice from DepotD where F_Code = :code and F_flag = 1"), p),
        150.0);
}

void TstAssemblyWindow::windowAndCliGiveSameRows_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("assembly") << 12;
    QTest::newRow("dismantling") << 13;
}

void TstAssemblyWindow::windowAndCliGiveSameRows()
{
    QFETCH(int, kind);
    // Enough of everything for both documents.
    asmAddOpening(QStringLiteral("成品仓"), QStringLiteral("P001"), 10, 50);
    asmAddOpening(QStringLiteral("物料仓"), QStringLiteral("C001"), 10, 2);
    auto w = open(kind);
    asmClick(w.get(), "tbNew");
    asmChooseDepots(w.get(), QStringLiteral("成品仓"), QStringLiteral("物料仓"));
    asmPickProduct(*w, QStringLiteral("P001"));
    asmType(w.get(), "rceAmount", QStringLiteral("2"));
    asmTypeCode(*w, 0, QStringLiteral("C001"));
    asmSetCell(*w, 0, "F_Amount", 3);
    QTest::keyClick(w->lineGrid()->view(), Qt::Key_Return);
    asmTypeCode(*w, 1, QStringLiteral("C002"));
    asmSetCell(*w, 1, "F_Amount", 1.5);
    asmClick(w.get(), "tbSave");
    QVERIFY2(w->isBrowsing(), qPrintable(m_msg->texts().join(QLatin1Char('|'))));
    const QString byWindow = w->currentCode();

    // post with "-" reads the document as JSON from the given input. It describes the same date,
    // depots, product and lines that were typed into the window.
    const AsmCliRun r = asmCli(*m_db, {QStringLiteral("post"), QStringLiteral("-")},
        QStringLiteral("{\"kind\":%1,\"date\":\"2024-01-15\",\"depot\":\"成品仓\",\"client\":\"物料仓\","
                       "\"product\":{\"goods\":\"P001\",\"amount\":2},"
                       "\"lines\":[{\"goods\":\"C001\",\"amount\":3},{\"goods\":\"C002\",\"amount\":1.5}]}")
            .arg(kind));
    QVERIFY2(r.status == CliApp::Ok, qPrintable(r.err));
    const QString byCli = r.out;
    // The command line's document is the second of the day, so its code differs. asmRows leaves
    // the code out when comparing.
    QVERIFY(byCli != byWindow);

    const QString header = QStringLiteral("select * from DepotM where F_Code = :code");
    // F_flag first puts each document's component rows ahead of its product row, and goods code
    // orders the components, so row order does not depend on insertion order.
    const QString lines = QStringLiteral("select * from DepotD where F_Code = :code order by F_flag, F_GoodCode");
    QCOMPARE(asmRows(header, byWindow).size(), 1);
    QCOMPARE(asmRows(header, byWindow), asmRows(header, byCli));
    // Three rows: C001, C002 and the product.
    QCOMPARE(asmRows(lines, byWindow).size(), 3);
    QCOMPARE(asmRows(lines, byWindow), asmRows(lines, byCli));
}

void TstAssemblyWindow::productFields()
{
    auto w = open(12);
    asmClick(w.get(), "tbNew");
    asmChooseDepots(w.get(), QStringLiteral("成品仓"), QStringLiteral("物料仓"));
    // A quantity entered before the product is chosen stays.
    asmType(w.get(), "rceAmount", QStringLiteral("3"));
    asmPickProduct(*w, QStringLiteral("P001"));
    QCOMPARE(w->headerProduct()->amount, 3.0);
    QCOMPARE(w->headerProduct()->totalPrice, 150.0);
    // An amount typed over stays until price or quantity change again.
    asmType(w.get(), "ceTotalPrice", QStringLiteral("140"));
    QCOMPARE(w->headerProduct()->totalPrice, 140.0);
    // A new price recomputes the total from the quantity and overwrites the typed 140: 3 x 40 =
    // 120.
    asmType(w.get(), "cePrice", QStringLiteral("40"));
    QCOMPARE(w->headerProduct()->totalPrice, 120.0);
    // The price box shows money; a price typed after its sign still reads.
    asmType(w.get(), "cePrice", QStringLiteral("￥45.5"));
    QCOMPARE(w->headerProduct()->price, 45.5);
    QCOMPARE(w->headerProduct()->totalPrice, 136.5);
    // A typed product code fills nothing else.
    asmType(w.get(), "cbeGoodCode", QStringLiteral("C001"));
    QCOMPARE(asmChild<QLineEdit>(w.get(), "edtGoodName")->text(), QStringLiteral("电机总成"));
    // Tab passes the amount by.
    QCOMPARE(asmChild<QLineEdit>(w.get(), "ceTotalPrice")->focusPolicy(), Qt::ClickFocus);
}

void TstAssemblyWindow::productNumbersReadStrictly()
{
    auto w = open(12);
    asmClick(w.get(), "tbNew");
    asmChooseDepots(w.get(), QStringLiteral("成品仓"), QStringLiteral("物料仓"));
    asmPickProduct(*w, QStringLiteral("P001"));
    // A trailing letter makes the quantity unreadable. headerProduct() then gives nothing, and
    // Save refuses with an information message about the quantity.
    asmType(w.get(), "rceAmount", QStringLiteral("2x"));
    QVERIFY(!w->headerProduct());
    asmClick(w.get(), "tbSave");
    QCOMPARE(m_msg->lastKind(), int(Messenger::Information));
    QVERIFY(m_msg->lastText().contains(QStringLiteral("数量")));
    QVERIFY(!w->isBrowsing());
    QCOMPARE(asmCount(QStringLiteral("select count(*) from DepotM")), 0);
    asmType(w.get(), "rceAmount", QStringLiteral("1"));
    asmClick(w.get(), "tbSave");
    QVERIFY(w->isBrowsing());

    // An amount shown rounded is saved again exactly as it was while it is left alone.
    asmExec(QStringLiteral("update DepotD set F_TotalPrice = 123.4567 where F_flag = 1"));
    w->setListDate(kAsmToday.addDays(-1));
    w->setListDate(kAsmToday);
    // The box rounds to two decimals for display.
    QCOMPARE(asmChild<QLineEdit>(w.get(), "ceTotalPrice")->text(), QStringLiteral("123.46"));
    asmClick(w.get(), "tbEdit");
    asmClick(w.get(), "tbSave");
    QVERIFY(w->isBrowsing());
    // Saving unchanged writes back 123.4567 in full, not the rounded 123.46, for both total and
    // cost.
    QCOMPARE(dm().GetSqlFloat(QStringLiteral("select F_TotalPrice from DepotD where F_flag = 1")), 123.4567);
    QCOMPARE(dm().GetSqlFloat(QStringLiteral("select F_CBprice from DepotD where F_flag = 1")), 123.4567);
}

void TstAssemblyWindow::headerRefusals_data()
{
    // Each row leaves one depot empty. It gives the refusal expected and the box that should then
    // hold focus.
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("components");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focused");
    QTest::newRow("product depot") << QString() << QStringLiteral("物料仓") << QStringLiteral("成品仓库不能为空！")
                                   << QStringLiteral("cbbDepot");
    QTest::newRow("components depot") << QStringLiteral("成品仓") << QString() << QStringLiteral("物料仓库不能为空！")
                                      << QStringLiteral("cbbDept");
}

void TstAssemblyWindow::headerRefusals()
{
    QFETCH(QString, product);
    QFETCH(QString, components);
    QFETCH(QString, message);
    QFETCH(QString, focused);
    auto w = open(13);
    // QApplication::focusWidget() is null while no window is active, so the window is made active
    // first.
    QApplication::setActiveWindow(w.get());
    asmClick(w.get(), "tbNew");
    asmChooseDepots(w.get(), product, components);
    asmClick(w.get(), "tbSave");
    QCOMPARE(m_msg->lastText(), message);
    QCOMPARE(m_msg->lastKind(), int(Messenger::Information));
    QVERIFY(!w->isBrowsing());
    QCOMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), focused);
    QCOMPARE(asmCount(QStringLiteral("select count(*) from DepotM")), 0);
}

void TstAssemblyWindow::lineMessages()
{
    auto w = open(12);
    asmClick(w.get(), "tbNew");
    asmChooseDepots(w.get(), QStringLiteral("成品仓"), QStringLiteral("物料仓"));
    // An unknown code leaves the line unfilled and the cursor on the code column.
    asmTypeCode(*w, 0, QStringLiteral("ZZZ"));
    QCOMPARE(m_msg->lastText(), QStringLiteral("商品\"ZZZ\"不存在，请检查输入？"));
    QCOMPARE(m_msg->lastKind(), int(Messenger::Information));
    QVERIFY(w->line(0).goodName.isEmpty());
    QCOMPARE(w->lineGrid()->column(w->lineGrid()->currentColumn()).fieldName, QStringLiteral("F_GoodCode"));

    asmTypeCode(*w, 0, QStringLiteral("C001"));
    m_msg->clear();
    // The messenger is cleared so that lastText can only come from this zero-quantity Return,
    // which must not append a line.
    asmSetCell(*w, 0, "F_Amount", 0);
    QTest::keyClick(w->lineGrid()->view(), Qt::Key_Return);
    QCOMPARE(m_msg->lastText(), QStringLiteral("对不起，货品数量不能为零！"));
    QCOMPARE(w->lineCount(), 1);

    // "删行" asks by the goods name; no keeps the line.
    m_msg->setNextAnswer(Messenger::No);
    // The button asks before deleting, naming the good on the line. With No the line stays.
    asmChild<QPushButton>(w.get(), "btnDelLine")->click();
    QCOMPARE(m_msg->lastText(), QStringLiteral("真的要删除当前商品 \"螺丝\" 吗？"));
    QCOMPARE(w->lineCount(), 1);
    m_msg->setNextAnswer(Messenger::Yes);
    // deleteLine() is called directly, with Yes scripted, so the question is answered and the line
    // removed.
    w->deleteLine();
    QCOMPARE(w->lineCount(), 0);
    // F9 appends an empty line, with its factor.
    QCOMPARE(asmChild<QAction>(w.get(), "actAddLine")->shortcut(), QKeySequence(Qt::Key_F9));
    asmChild<QAction>(w.get(), "actAddLine")->trigger();
    QCOMPARE(w->lineCount(), 1);
    QCOMPARE(w->line(0).rate.value_or(-1), 1.0);

    // The grid's popup menu holds only adding and removing lines.
    auto* menu = asmChild<QAction>(w.get(), "actAddLine")->parent();
    QVERIFY(qobject_cast<QMenu*>(menu));
    QStringList entries;
    for (QAction* a : qobject_cast<QMenu*>(menu)->actions())
        entries << a->text();
    QCOMPARE(entries, (QStringList {QStringLiteral("增行"), QStringLiteral("删行")}));
}

void TstAssemblyWindow::emptyDocumentIsListed()
{
    auto w = open(12);
    asmClick(w.get(), "tbNew");
    asmChooseDepots(w.get(), QStringLiteral("成品仓"), QStringLiteral("成品仓")); // the same depot is allowed
    asmClick(w.get(), "tbSave");
    QVERIFY2(w->isBrowsing(), qPrintable(m_msg->texts().join(QLatin1Char('|'))));
    QCOMPARE(w->listCodes(), QStringList {QStringLiteral("ZZD20240115001")});
    QSqlQuery q(dm().db());
    // A document with no product chosen still writes a product row, with an empty code and a
    // quantity of 0.
    QVERIFY(q.exec(QStringLiteral("select F_GoodCode,F_Amount from DepotD where F_flag = 1")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QString());
    QCOMPARE(q.value(1).toDouble(), 0.0);
    // A header without a product line is not listed.
    asmExec(QStringLiteral("insert into DepotM(F_Code,F_Depot,F_Client,F_Flag,F_OperFlag,F_Date) "
                           "values('ZZD20240115009','成品仓','物料仓',12,-1,:d)"),
        {{QStringLiteral("d"), Dates::sqlDate(kAsmToday)}});
    // Moving the list date away and back reloads the list from the database, now including the
    // inserted header.
    w->setListDate(kAsmToday.addDays(-1));
    w->setListDate(kAsmToday);
    QCOMPARE(w->listCodes(), QStringList {QStringLiteral("ZZD20240115001")});
}

void TstAssemblyWindow::auditMovesToAuditDay()
{
    auto w = open(12);
    // Both documents fall on the same fixed day. The list keeps their order, and the window shows
    // the one saved last.
    const QString first = saveDocument(*w, 1, 1);
    const QString second = saveDocument(*w, 1, 1);
    QCOMPARE(w->listCodes(), (QStringList {first, second}));
    QCOMPARE(w->currentCode(), second);
    // Audit is run a day later, and the document's date moves to the audit day.
    Clock::setFixedDate(kAsmToday.addDays(1));
    m_msg->setNextAnswer(Messenger::Yes);
    asmClick(w.get(), "tbCheck");
    QCOMPARE(m_msg->lastText(), QStringLiteral("审核记帐以后，单据不能再修改，真的要审核记帐吗？"));
    const SqlParams p {{QStringLiteral("code"), second}};
    QCOMPARE(asmCount(QStringLiteral("select F_CheckFlag from DepotM where F_Code = :code"), p), 1);
    QCOMPARE(Dates::toDate(dm().GetSqlStr(QStringLiteral("select F_Date from DepotM where F_Code = :code"), p)),
        kAsmToday.addDays(1));
    // The list date stays; the audited document has left it.
    QCOMPARE(w->listDate(), kAsmToday);
    QCOMPARE(w->listCodes(), QStringList {first});
    // When the current document leaves the list, the window falls back to the one that remains.
    QCOMPARE(w->currentCode(), first);
    QCOMPARE(asmChild<QLabel>(w.get(), "lblCheck")->text(), QStringLiteral("未审核"));

    // On the audit day it is audited; un-audit moves it again.
    w->setListDate(kAsmToday.addDays(1));
    QCOMPARE(w->currentCode(), second);
    QCOMPARE(asmChild<QLabel>(w.get(), "lblCheck")->text(), QStringLiteral("已审核"));
    QCOMPARE(asmChild<QLineEdit>(w.get(), "edtAuditer")->text(), Session::current().operName);
    m_msg->clear();
    // An audited document refuses edits with a warning.
    asmClick(w.get(), "tbEdit");
    QCOMPARE(m_msg->lastText(), QStringLiteral("此单据已经审核，不能再修改！"));
    QCOMPARE(m_msg->lastKind(), int(Messenger::Warning));
    Clock::setFixedDate(kAsmToday.addDays(2));
    m_msg->setNextAnswer(Messenger::Yes);
    // Un-audit on a third day clears the flag and moves the date again. COALESCE reads a NULL flag
    // as 0. The list for the audit day is left empty and the product box cleared.
    asmClick(w.get(), "tbFcheck");
    QCOMPARE(asmCount(QStringLiteral("select COALESCE(F_CheckFlag,0) from DepotM where F_Code = :code"), p), 0);
    QCOMPARE(Dates::toDate(dm().GetSqlStr(QStringLiteral("select F_Date from DepotM where F_Code = :code"), p)),
        kAsmToday.addDays(2));
    QVERIFY(w->listCodes().isEmpty());
    QVERIFY(w->currentCode().isEmpty());
    QCOMPARE(asmChild<QLineEdit>(w.get(), "cbeGoodCode")->text(), QString());
}

void TstAssemblyWindow::navigationAtTheEnds_data()
{
    // documents is how many to insert, clicks is a comma list of moves, shown is the expected
    // index, and the two bools give the buttons' expected enabled state.
    QTest::addColumn<int>("documents");
    QTest::addColumn<QString>("clicks");
    QTest::addColumn<int>("shown");
    QTest::addColumn<bool>("back"); // 首项 and 前项
    QTest::addColumn<bool>("on"); // 后项 and 末项
    // Enabled state follows the last move, not only the position. Opening on the last keeps all
    // four enabled, while next at the end disables next and last. With one document, first
    // disables only the back pair and last disables only the forward pair.
    QTest::newRow("opened on the last") << 2 << QString() << 1 << true << true;
    QTest::newRow("first") << 2 << QStringLiteral("first") << 0 << false << true;
    QTest::newRow("prior at the start") << 2 << QStringLiteral("first,prior") << 0 << false << true;
    QTest::newRow("next from the start") << 2 << QStringLiteral("first,next") << 1 << true << true;
    QTest::newRow("next at the end") << 2 << QStringLiteral("next") << 1 << true << false;
    QTest::newRow("last") << 2 << QStringLiteral("first,last") << 1 << true << false;
    QTest::newRow("prior from the end") << 2 << QStringLiteral("last,prior") << 0 << true << true;
    QTest::newRow("one document, first") << 1 << QStringLiteral("first") << 0 << false << true;
    QTest::newRow("one document, last") << 1 << QStringLiteral("last") << 0 << true << false;
}

// The navigation buttons follow the same rules as in every entry window.
void TstAssemblyWindow::navigationAtTheEnds()
{
    QFETCH(int, documents);
    QFETCH(QString, clicks);
    QFETCH(int, shown);
    QFETCH(bool, back);
    QFETCH(bool, on);
    QStringList codes;
    for (int i = 1; i <= documents; ++i) {
        // For i = 1 this gives ZZD20240115001, matching the window's own numbering.
        const SqlParams p {{QStringLiteral("c"), QStringLiteral("ZZD2024011500%1").arg(i)},
            {QStringLiteral("d"), Dates::sqlDate(kAsmToday)}};
        asmExec(QStringLiteral("insert into DepotM(F_Code,F_Depot,F_Client,F_Flag,F_OperFlag,F_Date,F_MakeDate) "
                               "values(:c,'成品仓','物料仓',12,-1,:d,:d)"),
            p);
        // Each header gets a product row with F_flag = 1, since emptyDocumentIsListed shows that a
        // header without one is not listed.
        asmExec(QStringLiteral("insert into DepotD(F_Code,F_GoodCode,F_GoodName,F_Amount,F_flag) "
                               "values(:c,'P001','电机总成',1,1)"),
            {{QStringLiteral("c"), p.value(QStringLiteral("c"))}});
        codes << p.value(QStringLiteral("c")).toString();
    }
    auto w = open(12);
    QCOMPARE(w->listCodes(), codes);
    // The slots are called directly rather than through the buttons, so a move such as prior at
    // the start reaches the slot even when its button is disabled.
    const QHash<QString, void (TFrmAssemblyGl::*)()> buttons {{QStringLiteral("first"), &TFrmAssemblyGl::tbFirstClick},
        {QStringLiteral("prior"), &TFrmAssemblyGl::tbPriorClick},
        {QStringLiteral("next"), &TFrmAssemblyGl::tbNextClick}, {QStringLiteral("last"), &TFrmAssemblyGl::tbLastClick}};
    // SkipEmptyParts makes an empty clicks string mean no moves at all.
    for (const QString& click : clicks.split(QLatin1Char(','), Qt::SkipEmptyParts))
        (w.get()->*buttons.value(click))();
    QCOMPARE(w->currentCode(), codes.at(shown));
    QCOMPARE(asmChild<QLineEdit>(w.get(), "cbeGoodCode")->text(), QStringLiteral("P001"));
    for (const char* b : {"tbFirst", "tbPrior"})
        QVERIFY2(asmChild<QToolButton>(w.get(), b)->isEnabled() == back, b);
    for (const char* b : {"tbNext", "tbLast"})
        QVERIFY2(asmChild<QToolButton>(w.get(), b)->isEnabled() == on, b);
}

void TstAssemblyWindow::deleteAndEmptyList()
{
    auto w = open(13);
    m_msg->clear();
    // Edit with nothing listed is refused as an error.
    asmClick(w.get(), "tbEdit");
    QCOMPARE(m_msg->lastText(), QStringLiteral("此表为空，没有记录需要修改！"));
    QCOMPARE(m_msg->lastKind(), int(Messenger::Error));
    const QString first = saveDocument(*w, 1, 1);
    const QString second = saveDocument(*w, 1, 1);
    m_msg->setNextAnswer(Messenger::No);
    // The question names the document code. With No, both headers stay.
    asmClick(w.get(), "tbDel");
    QCOMPARE(m_msg->lastText(), QStringLiteral("真的要删除当前货品拆卸单 ") + second + QStringLiteral("吗？"));
    QCOMPARE(asmCount(QStringLiteral("select count(*) from DepotM")), 2);
    m_msg->setNextAnswer(Messenger::Yes);
    asmClick(w.get(), "tbDel");
    // Header and every line of the code go, the product line too.
    const SqlParams p {{QStringLiteral("code"), second}};
    QCOMPARE(asmCount(QStringLiteral("select count(*) from DepotM where F_Code = :code"), p), 0);
    QCOMPARE(asmCount(QStringLiteral("select count(*) from DepotD where F_Code = :code"), p), 0);
    QCOMPARE(w->currentCode(), first);
    // The two remaining rows are the first document's product and component.
    QCOMPARE(asmCount(QStringLiteral("select count(*) from DepotD")), 2);
}

void TstAssemblyWindow::printWithTitleAndPriceRule()
{
    // Registered for the whole test, so every print and design call here is recorded.
    AsmRecordingPresenter presenter;
    // Templates are read from the resources folder next to the test data. The folder is reset to
    // empty at the end.
    PrintServices::setTemplateFolder(QDir::cleanPath(QStringLiteral(KELMORA_TEST_DATA "/../../resources/Qr")));
    auto w = open(12);
    // With nothing listed, Print shows no preview.
    asmClick(w.get(), "tbPrint"); // empty list: nothing
    QCOMPARE(presenter.previews, 0);
    saveDocument(*w, 2, 6);
    QCOMPARE(asmChild<QAction>(w.get(), "actPrint1")->text(), QStringLiteral("打印货品组装单(A4)"));
    QCOMPARE(asmChild<QAction>(w.get(), "actDesign2")->text(), QStringLiteral("设置货品组装单(不含单价和金额)"));
    asmClick(w.get(), "tbPrint");
    QCOMPARE(presenter.previews, 1);
    QCOMPARE(presenter.last.reportTemplate().name, QStringLiteral("frZuZhuangInDept"));
    // The form's title object carries the company title from the session.
    const ReportObject* title = presenter.last.reportTemplate().findObject(QStringLiteral("Memo34"));
    QVERIFY(title);
    QCOMPARE(title->text, QStringLiteral("凯尔莫拉五金厂"));
    const ReportDataSet* header = presenter.last.dataSet(ReportEngine::masterName());
    const ReportDataSet* lines = presenter.last.dataSet(ReportEngine::detailName());
    QVERIFY(header && lines);
    // The master dataset holds one row, the product, with its quantity 2 and total 100, while the
    // detail dataset holds only components.
    QCOMPARE(header->rowCount(), 1);
    QCOMPARE(header->value(0, QStringLiteral("F_goodcode")).toString(), QStringLiteral("P001"));
    QCOMPARE(header->value(0, QStringLiteral("F_amount")).toDouble(), 2.0);
    QCOMPARE(header->value(0, QStringLiteral("F_totalprice1")).toDouble(), 100.0);
    QCOMPARE(lines->rowCount(), 1); // the components only
    QCOMPARE(lines->value(0, QStringLiteral("F_GoodCode")).toString(), QStringLiteral("C001"));
    // The form lays out with the product and the component.
    const PreparedReport prepared = presenter.last.prepare();
    QCOMPARE(prepared.pageCount(), 1);
    if (!qEnvironmentVariableIsEmpty("KELMORA_SHOTS")) {
        QString error;
        QVERIFY2(ReportRenderer::exportPdf(
                     prepared, qEnvironmentVariable("KELMORA_SHOTS") + QStringLiteral("/assembly-print.pdf"), &error),
            qPrintable(error));
    }

    // The first design action targets the form file with suffix 1.
    asmChild<QAction>(w.get(), "actDesign1")->trigger();
    QCOMPARE(presenter.designs, 1);
    QVERIFY(presenter.lastFile.endsWith(QStringLiteral("frZuZhuangInDept1.frf")));

    // Without the price right only the form without prices is offered, and "打印" prints it.
    Session s = Session::current();
    // A second operator without the price right, in part 01, with a limit row for that part. The
    // window np opens after the session change.
    s.operCode = QStringLiteral("001");
    s.operName = QStringLiteral("仓管员");
    s.rPrice = false;
    s.partCode = QStringLiteral("01");
    asmExec(QStringLiteral("insert into PartLimit (F_PartCode, F_LmtCode) values ('01', '503')"));
    Session::current() = s;
    auto np = open(12);
    QVERIFY(!asmChild<QToolButton>(np.get(), "tbFcheck")->isVisibleTo(np.get()));
    // The header's unit price and amount stay visible to everyone.
    QVERIFY(asmChild<QLineEdit>(np.get(), "cePrice")->isVisibleTo(np.get()));
    QVERIFY(asmChild<QLineEdit>(np.get(), "ceTotalPrice")->isVisibleTo(np.get()));
    // Only the form without prices stays offered, and the grid hides the line price, total and
    // cost columns.
    QVERIFY(!asmChild<QAction>(np.get(), "actPrint0")->isVisible());
    QVERIFY(!asmChild<QAction>(np.get(), "actPrint1")->isVisible());
    QVERIFY(asmChild<QAction>(np.get(), "actPrint2")->isVisible());
    for (const char* f : {"F_Price", "F_TotalPrice", "F_CBprice"})
        QVERIFY2(!np->lineGrid()->isColumnVisible(np->lineGrid()->columnOf(QString::fromLatin1(f))), f);
    // Print then uses that form, named with suffix 2.
    asmClick(np.get(), "tbPrint");
    QCOMPARE(presenter.previews, 2);
    QCOMPARE(presenter.last.reportTemplate().name, QStringLiteral("frZuZhuangInDept2"));
    PrintServices::setTemplateFolder(QString());
}

void TstAssemblyWindow::openedFromMainWindowAndModally()
{
    {
        // The main window lives in its own scope, so it and its child windows are gone before the
        // modal part starts.
        TFrmMain main;
        main.applySession();
        for (int code : {503, 504}) {
            // Each action code must be handled. The two windows are then found by object name and
            // identified by kind.
            QVERIFY2(main.runAction(code), qPrintable(QString::number(code)));
        }
        auto* a = qobject_cast<TFrmAssemblyGl*>(main.findWindow(QStringLiteral("TfrmInZuZhuangDeptGL")));
        auto* d = qobject_cast<TFrmAssemblyGl*>(main.findWindow(QStringLiteral("TfrmOutChaiXieDeptGL")));
        QVERIFY(a && d);
        QCOMPARE(a->kind(), 12);
        QCOMPARE(d->kind(), 13);
        if (!qEnvironmentVariableIsEmpty("KELMORA_SHOTS")) {
            main.resize(1280, 800);
            main.show();
            main.navBar()->openGroup(QStringLiteral("rzg500"));
            a->parentWidget()->raise();
            QTest::qWait(50);
            main.grab().save(qEnvironmentVariable("KELMORA_SHOTS") + QStringLiteral("/main-assembly.png"));
        }
        // Closing all children must succeed before the main window is destroyed.
        QVERIFY(main.closeAllChildren());
    }

    // A document query opens the window modally on the document's entry date and code.
    auto w = open(13);
    const QString first = saveDocument(*w, 1, 1);
    saveDocument(*w, 1, 1);
    // The window is closed but not deleted, because open() cleared WA_DeleteOnClose.
    w->close();
    // The first document's date is moved three days back, so the modal window must list that date,
    // not today.
    asmExec(QStringLiteral("update DepotM set F_Date = :d where F_Code = :c"),
        {{QStringLiteral("d"), Dates::sqlDate(kAsmToday.addDays(-3))}, {QStringLiteral("c"), first}});
    QString shown;
    QDate listDate;
    bool modal = false;
    // showEntryDocumentModal blocks in its own event loop. This zero-delay timer runs inside that
    // loop, records the modal window's code and list date, and closes it so the call returns.
    QTimer::singleShot(0, this, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* m = qobject_cast<TFrmAssemblyGl*>(top);
            if (m && m->isVisible() && m->windowModality() == Qt::ApplicationModal) {
                shown = m->currentCode();
                listDate = m->listDate();
                modal = true;
                m->close();
            }
        }
    });
    // The call must succeed before the recorded values are compared.
    QVERIFY(showEntryDocumentModal(first));
    QVERIFY(modal);
    QCOMPARE(shown, first);
    QCOMPARE(listDate, kAsmToday.addDays(-3));
}

QTEST_MAIN(TstAssemblyWindow)
#include "tst_assemblywindow.moc"
