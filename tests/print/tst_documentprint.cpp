// kelmora-test: pg
#include "app/messenger.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "data/dates.h"
#include "print/printservices.h"
#include "print/reportfonts.h"
#include "print/reportpresenter.h"
#include "print/reportrenderer.h"
#include "support/scriptedmessenger.h"
#include "support/testdatabase.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The shipped template folder is found from KELMORA_TEST_DATA, and cleanPath removes the ".."
// parts.
QString qrSourceFolder()
{
    return QDir::cleanPath(QStringLiteral(KELMORA_TEST_DATA "/../../resources/Qr"));
}

// Records what the services would show.
class RecordingPresenter : public ReportPresenter
{
public:
    // Registers itself as the presenter the print services use and unregisters on destruction, so
    // each test's local instance receives every preview or design call made while it lives.
    RecordingPresenter() { ReportPresenter::setInstance(this); }
    ~RecordingPresenter() override { ReportPresenter::setInstance(nullptr); }
    // Counts the preview and keeps the engine, so the test can prepare the report afterwards and
    // count its pages.
    void preview(const ReportEngine& engine) override
    {
        ++previews;
        last = engine;
    }
    // Also records the file name the designer would save to, which the tests compare against the
    // user template folder.
    void design(const ReportEngine& engine, const QString& fileName) override
    {
        ++designs;
        last = engine;
        designFile = fileName;
    }
    int previews = 0;
    int designs = 0;
    ReportEngine last;
    QString designFile;
};

// Returns the PDF's text through pdftotext, writing to standard output via "-". error must be
// non-null. If the tool is missing, the message "pdftotext is not installed" lets the caller skip
// the test. A timeout after 30 s or a nonzero exit returns an empty string with stderr as the
// error.
QString pdfText(const QString& pdf, QString* error)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty()) {
        *error = QStringLiteral("pdftotext is not installed");
        return {};
    }
    QProcess p;
    p.start(tool, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        *error = QString::fromUtf8(p.readAllStandardError());
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}
} // namespace

class TestDocumentPrint : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void documentToPdf();
    void everyDocumentTemplateRenders_data();
    void everyDocumentTemplateRenders();
    void emptyHeaderDoesNothing();
    void missingTemplateNamesTheFile();
    void designerOffersVariables();
    void designOnMissingTemplateStartsBlank();
    void reportServices();
    void userTemplatesComeFirst_data();
    void userTemplatesComeFirst();
    void designSavesToUserFolder();
    void dateRangeText_data();
    void dateRangeText();
    void emptyDatesPrintEmpty();

private:
    // Reads the DepotM header for code, giving an empty data set if the query fails or no row
    // matches.
    ReportDataSet headerFor(const QString& code);
    // Reads the DepotD lines for code ordered by F_ID, so lines print in the order initTestCase
    // inserted them.
    ReportDataSet linesFor(const QString& code);
    // One database for all tests, opened in initTestCase and filled with one document.
    std::unique_ptr<TestDatabase> m_db;
    // Tests that need other template folders set them, then restore this one before their checks.
    QTemporaryDir m_userDir; // the user's templates: empty unless a test puts one there
};

// Fonts are substituted before any rendering. Both template folders are set, and printNum 5 gives
// five lines per page, so the seven lines below span two pages.
void TestDocumentPrint::initTestCase()
{
    ReportFonts::installSubstitutions();
    PrintServices::setTemplateFolder(qrSourceFolder());
    QVERIFY(m_userDir.isValid());
    PrintServices::setUserTemplateFolder(m_userDir.path());
    m_db = std::make_unique<TestDatabase>();
    KELMORA_REQUIRE_DB(*m_db);
    Session::current().companyTitle = QStringLiteral("凯尔莫拉商贸有限公司");
    SysOptions::current().printNum = 5;
    DataModule& d = m_db->dataModule();
    // The header of the document every print test uses. F_MakeDate and F_Date become the receiving
    // and making dates checked in documentToPdf.
    QVERIFY(d.ExecSql(QStringLiteral("insert into DepotM (F_Code, F_Depot, F_Client, F_MakeDate, F_Maker, F_Date, "
                                     "F_Auditer, F_EmpName, F_TotalPrice, F_Flag, F_OperFlag, F_Mem) values (:code, "
                                     ":depot, :client, :made, :maker, :date, :auditer, :emp, :total, 1, 1, :mem)"),
        {{QStringLiteral("code"), QStringLiteral("CGD20240115001")},
            {QStringLiteral("depot"), QStringLiteral("一号仓库")},
            {QStringLiteral("client"), QStringLiteral("华南五金供应商")},
            {QStringLiteral("made"), Dates::sqlDate(QDate(2024, 1, 15))},
            {QStringLiteral("maker"), QStringLiteral("张三")},
            {QStringLiteral("date"), Dates::sqlDate(QDate(2024, 1, 16))},
            {QStringLiteral("auditer"), QStringLiteral("李四")}, {QStringLiteral("emp"), QStringLiteral("王五")},
            {QStringLiteral("total"), 1005.5}, {QStringLiteral("mem"), QStringLiteral("月初补货")}}));
    // Seven lines of two boxes each; the amounts add up to 1005.50.
    const double amounts[7] = {100, 200, 300, 100.5, 105, 100, 100};
    for (int i = 0; i < 7; ++i)
        QVERIFY(
            d.ExecSql(QStringLiteral("insert into DepotD (F_Code, F_GoodCode, F_GoodName, F_Spec, F_Unit, F_Amount, "
                                     "F_Price, F_TotalPrice) values (:code, :gc, :gn, :spec, :unit, :qty, :price, "
                                     ":total)"),
                {{QStringLiteral("code"), QStringLiteral("CGD20240115001")},
                    {QStringLiteral("gc"), QStringLiteral("HP%1").arg(i + 1, 3, 10, QLatin1Char('0'))},
                    {QStringLiteral("gn"), QStringLiteral("不锈钢螺丝%1号").arg(i + 1)},
                    {QStringLiteral("spec"), QStringLiteral("M%1×20").arg(i + 3)},
                    {QStringLiteral("unit"), QStringLiteral("盒")}, {QStringLiteral("qty"), 2.0},
                    {QStringLiteral("price"), amounts[i] / 2}, {QStringLiteral("total"), amounts[i]}}));
}

// Clears both template folders and closes the shared database.
void TestDocumentPrint::cleanupTestCase()
{
    PrintServices::setTemplateFolder(QString());
    PrintServices::setUserTemplateFolder(QString());
    m_db.reset();
}

ReportDataSet TestDocumentPrint::headerFor(const QString& code)
{
    QSqlQuery q(m_db->dataModule().db());
    if (!m_db->dataModule().OpenQry(
            q, QStringLiteral("select * from DepotM where F_Code = :code"), {{QStringLiteral("code"), code}}))
        return {};
    return ReportDataSet::fromQuery(q);
}

ReportDataSet TestDocumentPrint::linesFor(const QString& code)
{
    QSqlQuery q(m_db->dataModule().db());
    q.setForwardOnly(true);
    if (!m_db->dataModule().OpenQry(q, QStringLiteral("select * from DepotD where F_Code = :code order by F_ID"),
            {{QStringLiteral("code"), code}}))
        return {};
    return ReportDataSet::fromQuery(q);
}

// Renders the purchase receipt to PDF and checks its text page by page.
void TestDocumentPrint::documentToPdf()
{
    const ReportDataSet dm = headerFor(QStringLiteral("CGD20240115001"));
    const ReportDataSet dd = linesFor(QStringLiteral("CGD20240115001"));
    QCOMPARE(dm.rowCount(), 1);
    QCOMPARE(dd.rowCount(), 7);
    ReportEngine engine;
    QVERIFY(PrintServices::documentEngine(testContext(), QStringLiteral("frCaigouInDept"), dm, dd, engine));
    const PreparedReport r = engine.prepare();
    QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join(QLatin1Char('\n'))));
    // 7 lines at 5 per page need 2 pages.
    QCOMPARE(r.pageCount(), 2); // 7 lines at 5 per page

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("doc.pdf"));
    QString error;
    QVERIFY2(ReportRenderer::exportPdf(r, pdf, &error), qPrintable(error));
    // KELMORA_KEEP_OUTPUT=<folder> keeps the PDF for a person to look at.
    if (const QString keep = qEnvironmentVariable("KELMORA_KEEP_OUTPUT"); !keep.isEmpty())
        QFile::copy(pdf, QDir(keep).filePath(QStringLiteral("document.pdf")));
    const QString text = pdfText(pdf, &error);
    // Only a missing pdftotext skips the test; any other failure fails it.
    if (text.isEmpty() && error.contains(QStringLiteral("not installed")))
        QSKIP("pdftotext is not installed");
    QVERIFY2(!text.isEmpty(), qPrintable(error));
    // pdftotext ends each page with a form feed, and SkipEmptyParts drops the empty part after the
    // last one.
    const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    QCOMPARE(pages.size(), 2);
    for (const QString& page : pages) {
        QVERIFY(page.contains(QStringLiteral("凯尔莫拉商贸有限公司")));
        QVERIFY(page.contains(QStringLiteral("采购入库单")));
        QVERIFY(page.contains(QStringLiteral("单据编号：CGD20240115001")));
        QVERIFY(page.contains(QStringLiteral("收货日期：2024-01-15")));
        QVERIFY(page.contains(QStringLiteral("进货仓库：一号仓库")));
        QVERIFY(page.contains(QStringLiteral("华南五金供应商")));
        QVERIFY(page.contains(QStringLiteral("货品名称")));
    }
    QVERIFY(pages[0].contains(QStringLiteral("不锈钢螺丝5号")));
    QVERIFY(!pages[0].contains(QStringLiteral("不锈钢螺丝6号")));
    QVERIFY(pages[1].contains(QStringLiteral("不锈钢螺丝7号")));
    QVERIFY(pages[1].contains(QStringLiteral("M9×20")));
    // Totals and the amount in words come once, after the last line.
    QVERIFY(!pages[0].contains(QStringLiteral("金额大写")));
    // The total 1005.5 is printed with a thousands separator and two decimals.
    QVERIFY(pages[1].contains(QStringLiteral("1,005.50")));
    QVERIFY(pages[1].contains(QStringLiteral("金额大写：壹千零佰零拾伍元伍角零分")));
    QVERIFY(pages[1].contains(QStringLiteral("制 单 人：张三")));
    QVERIFY(pages[1].contains(QStringLiteral("审 核 人：李四")));
    QVERIFY(pages[1].contains(QStringLiteral("制单日期：2024-01-16")));
    // The page footer on each page carries its page number and the page count.
    QVERIFY(pages[0].contains(QStringLiteral("第 1 页 / 共 2 页")));
    QVERIFY(pages[1].contains(QStringLiteral("第 2 页 / 共 2 页")));
}

// 11 template stems × 3 suffixes ("", "1", "2") = 33 rows, all rendered from the same document.
void TestDocumentPrint::everyDocumentTemplateRenders_data()
{
    QTest::addColumn<QString>("name");
    const char* stems[] = {"frCaigouInDept", "frXiaoshouInDept", "frShenchanInDept", "frLingyongInDept",
        "frJiehuoInDept", "frCaigouOutDept", "frXiaoshouOutDept", "frLingyongOutDept", "frJieHuoOutDept",
        "frDiaoboInDept", "frPandianInDept"};
    for (const char* stem : stems)
        for (const char* suffix : {"", "1", "2"}) {
            const QString name = QString::fromLatin1(stem) + QString::fromLatin1(suffix);
            QTest::newRow(qPrintable(name)) << name;
        }
}

// Each template must load under its own name, render two pages without errors and warn about
// nothing.
void TestDocumentPrint::everyDocumentTemplateRenders()
{
    QFETCH(QString, name);
    ScriptedMessenger messenger;
    ReportEngine engine;
    QVERIFY(PrintServices::documentEngine(testContext(), name, headerFor(QStringLiteral("CGD20240115001")),
        linesFor(QStringLiteral("CGD20240115001")), engine));
    QCOMPARE(engine.reportTemplate().name, name);
    const PreparedReport r = engine.prepare();
    QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join(QLatin1Char('\n'))));
    QCOMPARE(r.pageCount(), 2);
    const QString text = ReportRenderer::toText(r);
    QVERIFY(text.contains(QStringLiteral("不锈钢螺丝7号")));
    // The "2" forms leave out unit prices and amounts.
    QCOMPARE(text.contains(QStringLiteral("金额大写")), !name.endsWith(QLatin1Char('2')));
    QCOMPARE(text.contains(QStringLiteral("单价")), !name.endsWith(QLatin1Char('2')));
    QCOMPARE(messenger.count(), 0);
}

// An empty header, from a code that does not exist, makes documentPrint return false without
// preview or message.
void TestDocumentPrint::emptyHeaderDoesNothing()
{
    RecordingPresenter presenter;
    ScriptedMessenger messenger;
    QVERIFY(!PrintServices::documentPrint(testContext(), QStringLiteral("frCaigouInDept"),
        headerFor(QStringLiteral("none")), linesFor(QStringLiteral("none"))));
    QCOMPARE(presenter.previews, 0);
    QCOMPARE(messenger.count(), 0);
    // Printing takes PageMaxRow from iPrintNum as it is when the print starts.
    SysOptions::current().printNum = 7;
    QVERIFY(PrintServices::documentPrint(testContext(), QStringLiteral("frCaigouInDept"),
        headerFor(QStringLiteral("CGD20240115001")), linesFor(QStringLiteral("CGD20240115001"))));
    SysOptions::current().printNum = 5;
    QCOMPARE(presenter.previews, 1);
    QCOMPARE(presenter.last.prepare().pageCount(), 1);
}

// A missing template gives exactly one warning, naming the .fr3 file it looked for.
void TestDocumentPrint::missingTemplateNamesTheFile()
{
    RecordingPresenter presenter;
    ScriptedMessenger messenger;
    QVERIFY(!PrintServices::documentPrint(
        testContext(), QStringLiteral("frNoSuchForm"), headerFor(QStringLiteral("CGD20240115001")), ReportDataSet()));
    QCOMPARE(presenter.previews, 0);
    QCOMPARE(messenger.count(), 1);
    QVERIFY(messenger.lastText().contains(QStringLiteral("frNoSuchForm.fr3")));
    QCOMPARE(messenger.lastKind(), int(Messenger::Warning));
}

// The designer gets two custom variables and both data sets. The test expects PageMaxRow to read
// "5" even though printNum is 9 when design starts.
void TestDocumentPrint::designerOffersVariables()
{
    RecordingPresenter presenter;
    SysOptions::current().printNum = 9;
    QVERIFY(PrintServices::documentDesign(testContext(), QStringLiteral("frCaigouInDept"),
        headerFor(QStringLiteral("CGD20240115001")), linesFor(QStringLiteral("CGD20240115001"))));
    SysOptions::current().printNum = 5;
    QCOMPARE(presenter.designs, 1);
    // The design file goes to the user folder with .fr3 added to the name.
    QCOMPARE(presenter.designFile, m_userDir.filePath(QStringLiteral("frCaigouInDept.fr3")));
    const auto& vars = presenter.last.reportTemplate().variables;
    QCOMPARE(vars.size(), 2);
    QCOMPARE(vars[0].category, QStringLiteral("自定义变量"));
    QCOMPARE(vars[0].name, QStringLiteral("PageMaxRow"));
    QCOMPARE(vars[0].value, QStringLiteral("5"));
    QCOMPARE(vars[1].name, QStringLiteral("sCurKHname"));
    QCOMPARE(vars[1].value, QString());
    QVERIFY(presenter.last.hasDataSet(QStringLiteral("frxDM")));
    QVERIFY(presenter.last.hasDataSet(QStringLiteral("frxDD")));
}

// A template found in neither folder opens a blank A4 template, 210 × 297 with a 10 left margin,
// in the designer without any message. The shipped folder points at an empty directory only until
// the call returns.
void TestDocumentPrint::designOnMissingTemplateStartsBlank()
{
    QTemporaryDir dir;
    PrintServices::setTemplateFolder(dir.path());
    RecordingPresenter presenter;
    ScriptedMessenger messenger;
    QVERIFY(PrintServices::documentDesign(
        testContext(), QStringLiteral("frNew"), headerFor(QStringLiteral("CGD20240115001")), ReportDataSet()));
    PrintServices::setTemplateFolder(qrSourceFolder());
    QCOMPARE(messenger.count(), 0);
    QCOMPARE(presenter.designs, 1);
    QCOMPARE(presenter.designFile, m_userDir.filePath(QStringLiteral("frNew.fr3")));
    const ReportTemplate& t = presenter.last.reportTemplate();
    QVERIFY(t.bands.isEmpty());
    QCOMPARE(t.page.paperWidth, 210.0);
    QCOMPARE(t.page.paperHeight, 297.0);
    QCOMPARE(t.page.marginLeft, 10.0);
}

// Saves a one-band template as frTest1.fr3, the name the test expects from the default session's
// suffix. Its text names three variables, and the value source answers only two of them.
void TestDocumentPrint::reportServices()
{
    QTemporaryDir dir;
    ReportTemplate t = ReportTemplate::blank(QStringLiteral("frTest"));
    ReportBand title;
    title.type = ReportBand::ReportTitle;
    title.height = 8;
    ReportObject o;
    o.name = QStringLiteral("Memo1");
    o.geometry = QRectF(0, 0, 150, 8);
    o.text = QStringLiteral("[sCurKHname] [memoDate] [memoCaption]");
    title.objects << o;
    t.bands << title;
    QVERIFY(t.save(dir.filePath(QStringLiteral("frTest1.fr3"))));
    PrintServices::setTemplateFolder(dir.path());
    RecordingPresenter presenter;
    // Returning nullopt leaves memoCaption unanswered, so it prints empty, which is where the
    // trailing space in the expected page text comes from.
    const ReportValueSource source = [](const QString& n) -> std::optional<QVariant> {
        if (n == QLatin1String("memoDate"))
            return QVariant(PrintServices::dateRangeText(false, {}, false, {}));
        if (n == QLatin1String("sCurKHname"))
            return QVariant(QStringLiteral("公司"));
        return std::nullopt;
    };
    // The suffix "1" selects the template without prices.
    const QString name = QStringLiteral("frTest") + Session().templateSuffix();
    // A result set with a column but no rows prints nothing and opens no preview.
    QVERIFY(!PrintServices::reportPrint(name, ReportDataSet({QStringLiteral("a")}), source));
    QCOMPARE(presenter.previews, 0);
    ReportDataSet result({QStringLiteral("a")});
    result.addRow({1});
    QVERIFY(PrintServices::reportPrint(name, result, source));
    QCOMPARE(presenter.last.prepare().pageTexts(0),
        QStringList {QStringLiteral("公司 统计日期：自 启用系统 至 记帐最后一天 ")});
    // The designer lists the template's variables in the order the text names them, all with empty
    // values.
    QVERIFY(PrintServices::reportDesign(name, result, source));
    QStringList names;
    for (const auto& v : presenter.last.reportTemplate().variables)
        names << v.category + QLatin1Char('/') + v.name + QLatin1Char('=') + v.value;
    QCOMPARE(names,
        (QStringList {QStringLiteral("自定义变量/sCurKHname="), QStringLiteral("自定义变量/memoDate="),
            QStringLiteral("自定义变量/memoCaption=")}));
    PrintServices::setTemplateFolder(qrSourceFolder());
}

namespace {
// A one-line template whose page reads `text`.
bool writeTextTemplate(const QString& file, const QString& text)
{
    ReportTemplate t = ReportTemplate::blank(QStringLiteral("frWhich"));
    ReportBand title;
    title.type = ReportBand::ReportTitle;
    title.height = 8;
    ReportObject o;
    o.name = QStringLiteral("Memo1");
    o.geometry = QRectF(0, 0, 150, 8);
    o.text = text;
    title.objects << o;
    t.bands << title;
    return QDir().mkpath(QFileInfo(file).absolutePath()) && t.save(file);
}
} // namespace

// The user and shipped template folders, each holding frWhich or not. An empty printed value means
// neither lookup may succeed.
void TestDocumentPrint::userTemplatesComeFirst_data()
{
    QTest::addColumn<bool>("inUser");
    QTest::addColumn<bool>("inShipped");
    QTest::addColumn<QString>("printed"); // empty: the template is missing
    QTest::newRow("both: the user's") << true << true << "mine";
    QTest::newRow("only the user's") << true << false << "mine";
    QTest::newRow("only the shipped") << false << true << "shipped";
    QTest::newRow("neither") << false << false << "";
}

// reportEngine and documentEngine must agree: the user folder first, then the shipped one. The
// user folder path is not created unless inUser.
void TestDocumentPrint::userTemplatesComeFirst()
{
    QFETCH(bool, inUser);
    QFETCH(bool, inShipped);
    QFETCH(QString, printed);
    QTemporaryDir user, shipped;
    PrintServices::setUserTemplateFolder(user.filePath(QStringLiteral("Kelmora/Qr")));
    PrintServices::setTemplateFolder(shipped.path());
    if (inUser)
        QVERIFY(writeTextTemplate(user.filePath(QStringLiteral("Kelmora/Qr/frWhich.fr3")), QStringLiteral("mine")));
    if (inShipped)
        QVERIFY(writeTextTemplate(shipped.filePath(QStringLiteral("frWhich.fr3")), QStringLiteral("shipped")));
    ScriptedMessenger messenger;
    ReportDataSet result({QStringLiteral("a")});
    result.addRow({1});
    ReportEngine report, document;
    const bool reportLoaded
        = PrintServices::reportEngine(QStringLiteral("frWhich"), result, ReportValueSource(), report);
    const bool documentLoaded
        = PrintServices::documentEngine(testContext(), QStringLiteral("frWhich"), result, ReportDataSet(), document);
    // Both folders are restored before any check, so a failing check does not leave the temporary
    // folders for later tests.
    PrintServices::setUserTemplateFolder(m_userDir.path());
    PrintServices::setTemplateFolder(qrSourceFolder());
    QCOMPARE(reportLoaded, !printed.isEmpty());
    QCOMPARE(documentLoaded, !printed.isEmpty());
    // With neither template present each engine call warns once, and the last message names the
    // shipped path with native separators.
    if (printed.isEmpty()) {
        // The message names the file the installation should have brought.
        QCOMPARE(messenger.count(), 2);
        QVERIFY(
            messenger.lastText().contains(QDir::toNativeSeparators(shipped.filePath(QStringLiteral("frWhich.fr3")))));
        return;
    }
    QCOMPARE(messenger.count(), 0);
    QCOMPARE(report.prepare().pageTexts(0), QStringList {printed});
    QCOMPARE(document.prepare().pageTexts(0), QStringList {printed});
}

// The designer opens the shipped template but saves into the user folder, even before that folder
// exists.
void TestDocumentPrint::designSavesToUserFolder()
{
    QTemporaryDir user, shipped;
    const QString userFolder = user.filePath(QStringLiteral("Kelmora/Qr"));
    const QString shippedFile = shipped.filePath(QStringLiteral("frWhich.fr3"));
    QVERIFY(writeTextTemplate(shippedFile, QStringLiteral("shipped")));
    PrintServices::setUserTemplateFolder(userFolder);
    PrintServices::setTemplateFolder(shipped.path());
    RecordingPresenter presenter;
    ReportDataSet result({QStringLiteral("a")});
    result.addRow({1});
    const bool report = PrintServices::reportDesign(QStringLiteral("frWhich"), result, ReportValueSource());
    // Captured before the second design call, which replaces presenter.last and designFile.
    const QString reportFile = presenter.designFile;
    const ReportTemplate opened = presenter.last.reportTemplate();
    // "\Qr\x.frf"-style names land in the same folder.
    const bool document
        = PrintServices::documentDesign(testContext(), QStringLiteral("\\Qr\\frZuzhuang.frf"), result, {});
    PrintServices::setUserTemplateFolder(m_userDir.path());
    PrintServices::setTemplateFolder(qrSourceFolder());
    QVERIFY(report && document);
    // The designer opens the shipped template and saves beside the user's other templates.
    QCOMPARE(reportFile, QDir(userFolder).filePath(QStringLiteral("frWhich.fr3")));
    QCOMPARE(opened.bands.size(), 1);
    QCOMPARE(opened.bands[0].objects[0].text, QStringLiteral("shipped"));
    QCOMPARE(presenter.designFile, QDir(userFolder).filePath(QStringLiteral("frZuzhuang.frf")));
}

// An unticked start prints a fixed phrase in place of the date, and so does an unticked end. Dates
// print as year 年, two-digit month 月 and two-digit day 日, as in 2024年01月05日.
void TestDocumentPrint::dateRangeText_data()
{
    QTest::addColumn<bool>("fromTicked");
    QTest::addColumn<bool>("toTicked");
    QTest::addColumn<QString>("expected");
    QTest::newRow("both") << true << true << "统计日期：自 2024年01月05日 至 2024年12月31日";
    QTest::newRow("from only") << true << false << "统计日期：自 2024年01月05日 至 记帐最后一天";
    QTest::newRow("to only") << false << true << "统计日期：自 启用系统 至 2024年12月31日";
    QTest::newRow("neither") << false << false << "统计日期：自 启用系统 至 记帐最后一天";
}

void TestDocumentPrint::dateRangeText()
{
    QFETCH(bool, fromTicked);
    QFETCH(bool, toTicked);
    QFETCH(QString, expected);
    QCOMPARE(PrintServices::dateRangeText(fromTicked, QDate(2024, 1, 5), toTicked, QDate(2024, 12, 31)), expected);
}

// A printed form shows the empty date as nothing, read from either backend; a text
// field that only begins with a date prints as it is.
void TestDocumentPrint::emptyDatesPrintEmpty()
{
    DataModule& d = m_db->dataModule();
    const QString code = QStringLiteral("CGD20240116001");
    const QString empty = Dates::sqlDate(Dates::emptyDate());
    QVERIFY(d.ExecSql(QStringLiteral("insert into DepotM (F_Code, F_MakeDate, F_Date, F_Flag, F_OperFlag) values "
                                     "(:code, :made, :date, 1, 1)"),
        {{QStringLiteral("code"), code}, {QStringLiteral("made"), Dates::sqlDate(QDate(2024, 1, 16))},
            {QStringLiteral("date"), empty}}));
    QVERIFY(d.ExecSql(QStringLiteral("insert into DepotD (F_Code, F_GoodCode, F_RQ1, F_RQ2, F_ZF1) values (:code, "
                                     "'HP001', :rq1, :rq2, :zf1)"),
        {{QStringLiteral("code"), code}, {QStringLiteral("rq1"), empty},
            {QStringLiteral("rq2"), Dates::sqlDate(QDate(2024, 5, 1))},
            {QStringLiteral("zf1"), QStringLiteral("1900-08-14 到货")}}));
    auto text = [](const char* name, const char* expression, double x) {
        ReportObject o;
        o.name = QLatin1String(name);
        o.geometry = QRectF(x, 0, 60, 6);
        o.text = QString::fromUtf8(expression);
        return o;
    };
    ReportTemplate t = ReportTemplate::blank(QStringLiteral("T"));
    ReportBand header;
    header.type = ReportBand::ReportTitle;
    header.name = QStringLiteral("Header");
    // EntryDate keeps its literal prefix while the empty date adds nothing after it.
    header.objects << text("MakeDate", "[frxDM.F_MakeDate]", 0) << text("EntryDate", "审核：[frxDM.F_Date]", 60);
    ReportBand lines;
    lines.type = ReportBand::DetailData;
    lines.name = QStringLiteral("Lines");
    // Binding the band to the detail data set repeats it for each line, here the single HP001
    // line.
    lines.dataSet = ReportEngine::detailName();
    lines.objects << text("Rq1", "[frxDD.F_RQ1]", 0) << text("Rq2", "[frxDD.F_RQ2]", 60)
                  << text("Zf1", "[frxDD.F_ZF1]", 120);
    t.bands << header << lines;
    ReportEngine engine(t);
    engine.setDataSet(ReportEngine::masterName(), headerFor(code));
    engine.setDataSet(ReportEngine::detailName(), linesFor(code));
    const PreparedReport r = engine.prepare();
    QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join(QLatin1Char('\n'))));
    QMap<QString, QString> printed;
    // Items are keyed by object name, so each expected text is looked up independently of layout
    // order.
    for (const auto& it : r.pages.first().items)
        printed.insert(it.object.name, it.text);
    QCOMPARE(printed.value(QStringLiteral("MakeDate")), QStringLiteral("2024-01-16"));
    QCOMPARE(printed.value(QStringLiteral("EntryDate")), QStringLiteral("审核："));
    QCOMPARE(printed.value(QStringLiteral("Rq1")), QString());
    QCOMPARE(printed.value(QStringLiteral("Rq2")), QStringLiteral("2024-05-01"));
    // F_ZF1 is a text field, so its leading date-like part prints unchanged.
    QCOMPARE(printed.value(QStringLiteral("Zf1")), QStringLiteral("1900-08-14 到货"));
}

// Uses a full application object, unlike the worktables test, since this one renders pages and
// fonts.
QTEST_MAIN(TestDocumentPrint)
#include "tst_documentprint.moc"
