// kelmora-test: pg
#include "app/appcontext.h"
#include "app/messenger.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "data/datagrid.h"
#include "data/datamodule.h"
#include "printservices.h"
#include "reportengine.h"
#include "reportpresenter.h"
#include "reports/reportframe.h"
#include "support/scriptedmessenger.h"
#include "support/testdatabase.h"
#include "support/testsession.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {
// Stands in for the designer: keeps the columns of the data the template is given.
class DataColumnsPresenter : public ReportPresenter
{
public:
    DataColumnsPresenter() { ReportPresenter::setInstance(this); }
    ~DataColumnsPresenter() override { ReportPresenter::setInstance(nullptr); }
    void preview(const ReportEngine& engine) override { keep(engine); }
    void design(const ReportEngine& engine, const QString&) override { keep(engine); }
    QStringList columns;

private:
    void keep(const ReportEngine& engine)
    {
        const ReportDataSet* data = engine.dataSet(ReportEngine::masterName());
        columns = data ? data->columns() : QStringList();
    }
};

Session operatorWithPrices(bool prices)
{
    Session s = TestSession::admin();
    s.operCode = QStringLiteral("101");
    s.rPrice = prices;
    return s;
}
} // namespace

// Report behaviours written down as deliberate: what an operator without the
// price right gets to print, and what a failing query says.
class TestReportBehaviour : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void costsLeftOutOfPrintData_data();
    void costsLeftOutOfPrintData();
    void failedQueryShowsTheDatabaseMessage();

private:
    std::unique_ptr<TestDatabase> m_db;
};

void TestReportBehaviour::init()
{
    SysOptions::current() = SysOptions();
    Session::current() = TestSession::admin();
    m_db = std::make_unique<TestDatabase>(true);
    KELMORA_REQUIRE_DB(*m_db);
    // The windows act for the fixture's operator, on its database.
    AppContext::build(m_db->dataModule(), Session::current(), SysOptions::current());
}

void TestReportBehaviour::cleanup()
{
    m_db.reset();
    Session::current() = Session();
    PrintServices::setTemplateFolder(QString());
    PrintServices::setUserTemplateFolder(QString());
}

void TestReportBehaviour::costsLeftOutOfPrintData_data()
{
    QTest::addColumn<bool>("prices");
    QTest::newRow("with the price right") << true;
    QTest::newRow("without the price right") << false;
}

// The goods purchase-sale-stock report hands its template the costs beside the
// amounts; an operator without the price right gets neither, so a template he
// designs cannot print them.
void TestReportBehaviour::costsLeftOutOfPrintData()
{
    QFETCH(bool, prices);
    Session::current() = operatorWithPrices(prices);
    QTemporaryDir dir;
    PrintServices::setTemplateFolder(dir.path());
    PrintServices::setUserTemplateFolder(dir.path());
    DataColumnsPresenter presenter;
    ScriptedMessenger messenger;
    TFrmReportFrame w(711);
    QVERIFY(w.tbQueryClick());
    QVERIFY(w.grid()->rowCount() > 0);
    QVERIFY(w.tbSetClick());
    QVERIFY(presenter.columns.contains(QStringLiteral("F_goodcode"), Qt::CaseInsensitive));
    QVERIFY(presenter.columns.contains(QStringLiteral("F_begin"), Qt::CaseInsensitive));
    for (const char* cost :
        {"F_begin1", "F_enter1", "F_out1", "F_end1", "F_beginPrice", "F_enterPrice", "F_outPrice", "F_endPrice"})
        QVERIFY2(presenter.columns.contains(QLatin1String(cost), Qt::CaseInsensitive) == prices, cost);
    QCOMPARE(messenger.count(), 0);
}

// The fixed text alone does not say what went wrong; the database's own message
// follows it on the next line.
void TestReportBehaviour::failedQueryShowsTheDatabaseMessage()
{
    ScriptedMessenger messenger;
    TFrmReportFrame w(711);
    QVERIFY(w.tbQueryClick());
    QVERIFY(m_db->connection().exec(QStringLiteral("drop view chaixiezuzhuang")));
    QVERIFY(m_db->connection().exec(QStringLiteral("drop table DepotD")));
    QVERIFY(!w.tbQueryClick());
    QCOMPARE(messenger.lastKind(), int(Messenger::Error));
    const QStringList lines = messenger.lastText().split(QLatin1Char('\n'));
    QCOMPARE(lines.size() >= 2, true);
    QCOMPARE(lines.first(), DataModule::openFailText());
    QVERIFY2(lines.at(1).contains(QStringLiteral("depotd"), Qt::CaseInsensitive), qPrintable(messenger.lastText()));
}

QTEST_MAIN(TestReportBehaviour)
#include "tst_reportbehaviour.moc"
