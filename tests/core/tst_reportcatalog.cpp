#include "app/actions.h"
#include "reports/reportcatalog.h"
#include "reports/reportregistry.h"

#include <QSet>
#include <QtTest>

// The report catalog is the one description of each report window: these tests
// pin what the rest of the program reads from it.
class TestReportCatalog : public QObject
{
    Q_OBJECT
private slots:
    void documentedNames_data();
    void documentedNames();
    void everyRowIsWhole();
    void actionsComeFromTheRows();
    void menusComeFromTheRows_data();
    void menusComeFromTheRows();
    void registryLooksUpTheSameRows();
};

void TestReportCatalog::documentedNames_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("exportName");
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<bool>("priceSuffix");
    // These are the program's documented export and template names, and operators
    // have files and templates under them. Several look like slips (608 and 612
    // export under a purchase caption, 616 under a sales order one, 706 and 709
    // under other reports' names, 615 and 616 keep ".frf", 605 and 609 end in
    // "InTotal"): they are intended. Do not "fix" them.
    auto row = [](int action, const char* exportName, const char* templateName, bool suffix) {
        QTest::addRow("%d", action) << action << QString::fromUtf8(exportName) << QString::fromUtf8(templateName)
                                    << suffix;
    };
    row(306, "仓库入库查询列表", "frInDanjuDeptCX", true);
    row(405, "仓库出库查询列表", "frOutDanjuDeptCX", true);
    row(505, "其他单据查询列表", "frInOtherDeptCX", true);
    row(601, "供应商供货汇总统计", "frCaigouTotalTJ", true);
    row(602, "供应商供货明细统计", "frCaigouDetailTJ", true);
    row(603, "销售出库汇总统计", "frXiaoShouTotalTJ", true);
    row(604, "销售出库明细统计", "frXiaoshouDetailTJ", true);
    row(605, "生产入库汇总统计", "frShengchanInTotal", true);
    row(606, "生产入库明细统计", "frShengchanDetailTJ", true);
    row(607, "库存领用汇总统计", "frLingYongTotalTJ", true);
    row(608, "采购进货明细", "frLingyongDetailTJ", true);
    row(609, "其他出入库汇总统计", "frJieHuoInTotal", true);
    row(610, "其他出入库明细统计", "frJieHuoDetailTJ", true);
    row(611, "库存调拨汇总统计", "frDiaoboInTotal", true);
    row(612, "采购进货明细统计", "frDiaoboDetailTJ", true);
    row(613, "库存盘点汇总统计", "frPandianTotal", true);
    row(614, "库存盘点明细统计", "frPandianDetailTJ", true);
    row(615, "组装拆卸汇总统计", "frZzcxTotal.frf", false);
    row(616, "销售订货汇总统计", "frZzcxDetail.frf", false);
    row(701, "销售利润汇总统计", "frLirunTotalTJ", false);
    row(702, "销售利润明细统计", "frLirunDetailTJ", false);
    row(703, "仓库本期发生汇总统计", "frDeptChangeTotal", true);
    row(704, "仓库本期货品发生明细", "frDeptChangeDetail", true);
    row(705, "货品当前库存统计", "frDepotBegTJ", true);
    row(706, "仓库本期货品发生明细", "frDepotAlarmTJ", false);
    row(707, "", "frSaleLiRunFx", false);
    row(708, "", "frJingYingTotalTJ", false);
    row(709, "应付帐款本期发生明细", "frGoodXSdetailTJ", true);
    row(711, "仓库本期发生汇总", "frGoodJXCdetailTJ", true);
}

void TestReportCatalog::documentedNames()
{
    QFETCH(int, action);
    QFETCH(QString, exportName);
    QFETCH(QString, templateName);
    QFETCH(bool, priceSuffix);
    const ReportEntry* e = ReportCatalog::find(action);
    QVERIFY(e);
    QCOMPARE(e->exportName, exportName);
    QCOMPARE(e->templateName, templateName);
    QCOMPARE(e->priceSuffix, priceSuffix);
}

void TestReportCatalog::everyRowIsWhole()
{
    QSet<int> actions;
    QSet<QString> classes, keys;
    for (const ReportEntry& e : ReportCatalog::all()) {
        const QByteArray what = QByteArray::number(e.action);
        QVERIFY2(!actions.contains(e.action), what.constData());
        actions.insert(e.action);
        QVERIFY2(!e.category.isEmpty() && !e.actionCaption.isEmpty() && !e.caption.isEmpty(), what.constData());
        QVERIFY2(!e.icon.isEmpty(), what.constData());
        QVERIFY2(!e.className.isEmpty() && !classes.contains(e.className), what.constData());
        classes.insert(e.className);
        QVERIFY2(!e.key.isEmpty() && !keys.contains(e.key.toLower()), what.constData());
        keys.insert(e.key.toLower());
        QVERIFY2(!e.templateName.isEmpty(), what.constData());
        QVERIFY2(e.build && e.columns, what.constData());
        QVERIFY2(!e.boxes.isEmpty(), what.constData());
        // A grouping choice needs items to choose from; printed captions follow pages.
        QVERIFY2(!e.has(ReportEntry::GroupingChoice) || e.radioItems.size() > 1, what.constData());
        QVERIFY2(e.printCaptions.isEmpty() || e.printCaptions.size() == e.pages.size(), what.constData());
        // Boxes on a page only where there are pages.
        for (const ReportBox& b : e.boxes)
            QVERIFY2(b.page < e.pages.size(), what.constData());
    }
    QCOMPARE(ReportCatalog::all().size(), 29);
    QVERIFY(!ReportCatalog::find(710)); // the statement of account has no window yet
    QVERIFY(!ReportCatalog::find(101));
}

void TestReportCatalog::actionsComeFromTheRows()
{
    int reports = 0;
    int previous = 0;
    for (const ActionInfo& a : Actions::all()) {
        QVERIFY2(a.code > previous, qPrintable(QString::number(a.code)));
        previous = a.code;
        const ReportEntry* e = ReportCatalog::find(a.code);
        if (!e)
            continue;
        ++reports;
        QCOMPARE(a.category, e->category);
        QCOMPARE(a.caption, e->actionCaption);
        QCOMPARE(a.windowClass, e->className);
        QVERIFY(a.mdi);
    }
    QCOMPARE(reports, int(ReportCatalog::all().size()));
    // The other actions are still there.
    QCOMPARE(Actions::find(710)->caption, QStringLiteral("来往单位对帐单"));
    QCOMPARE(Actions::find(305)->windowClass, QStringLiteral("TFrmInJiehuoDeptGl"));
    QCOMPARE(Actions::find(613)->caption, QStringLiteral("库盘盘点汇总"));
    QCOMPARE(Actions::all().size(), 13 + 6 + 6 + 5 + 5 + 16 + 11);
}

void TestReportCatalog::menusComeFromTheRows_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QList<int>>("menu");
    QTest::addColumn<QList<int>>("navigation");
    QTest::newRow("receiving") << QStringLiteral("仓库收货") << QList<int> {306} << QList<int> {306};
    QTest::newRow("issuing") << QStringLiteral("仓库出货") << QList<int> {405} << QList<int> {405};
    QTest::newRow("other") << QStringLiteral("其他登记") << QList<int> {505} << QList<int> {505};
    // The assembly pair (615, 616) has no entry.
    const QList<int> reports {601, 602, 603, 604, 605, 606, 607, 608, 609, 610, 611, 612, 613, 614};
    QTest::newRow("reports") << QStringLiteral("报表中心") << reports << reports;
    // The menu begins with the chart, the summary and the ranking; the bar goes by number.
    QTest::newRow("analysis") << QStringLiteral("经营分析")
                              << QList<int> {707, 708, 709, 701, 702, 703, 704, 705, 706, 711}
                              << QList<int> {701, 702, 703, 704, 705, 706, 707, 708, 709, 711};
    QTest::newRow("master data") << QStringLiteral("基本资料") << QList<int>() << QList<int>();
}

void TestReportCatalog::menusComeFromTheRows()
{
    QFETCH(QString, category);
    QFETCH(QList<int>, menu);
    QFETCH(QList<int>, navigation);
    QCOMPARE(ReportCatalog::menuActions(category), menu);
    QCOMPARE(ReportCatalog::navigationActions(category), navigation);
}

void TestReportCatalog::registryLooksUpTheSameRows()
{
    for (const ReportEntry& e : ReportCatalog::all()) {
        QCOMPARE(ReportRegistry::findAction(e.action), &e);
        QCOMPARE(ReportRegistry::find(e.key.toUpper()), &e);
    }
    QCOMPARE(ReportRegistry::all().size() + ReportRegistry::documentQueries().size(), ReportCatalog::all().size());
    for (const ReportEntry& e : ReportRegistry::documentQueries())
        QCOMPARE(e.family, ReportEntry::Family::DocumentQuery);
    // The command line names a window by its grid key; the one without a grid shows boxes.
    QCOMPARE(ReportRegistry::find(QStringLiteral("jingyingtotaltj"))->display, ReportEntry::Display::Boxes);
}

QTEST_GUILESS_MAIN(TestReportCatalog)
#include "tst_reportcatalog.moc"
