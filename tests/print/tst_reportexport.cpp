/*
 * Builds a one-row goods report for each data row through goodsRow, prepares it with ReportEngine,
 * and hands the same PreparedReport to ReportRenderer's csv, text and html exports in a temporary
 * folder. readBack reads each file back as UTF-8 without its byte order mark. The test compares
 * the csv and text lines exactly and searches the html for the same name and amount.
 */
#include "print/reportengine.h"
#include "print/reportfonts.h"
#include "print/reportrenderer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Each object is 60 wide and 6 high at the top of its band, so the x values 0 and 60 used below
// put the two columns side by side without overlap.
ReportObject textObject(const QString& name, const QString& text, double x, const QString& format = QString())
{
    ReportObject o;
    o.name = name;
    o.text = text;
    o.format = format;
    o.geometry = QRectF(x, 0, 60, 6);
    return o;
}

// One row of a goods list: a title over the columns, then the name and the amount.
PreparedReport goodsRow(const QString& name, const QVariant& amount, const QString& format)
{
    ReportTemplate t = ReportTemplate::blank(QStringLiteral("export"));
    ReportBand header;
    header.type = ReportBand::PageHeader;
    header.name = QStringLiteral("PageHeader1");
    header.height = 8;
    header.objects = {textObject(QStringLiteral("Title1"), QStringLiteral("货品名称"), 0),
        textObject(QStringLiteral("Title2"), QStringLiteral("金额"), 60)};
    ReportBand data;
    data.type = ReportBand::MasterData;
    data.name = QStringLiteral("MasterData1");
    data.height = 6;
    // The data band and the data set set below share the master name; the object texts name the
    // data set's fields in brackets.
    data.dataSet = ReportEngine::masterName();
    // Only the amount column gets the row's format; an empty format leaves the engine's default
    // number text, as the rows with QString() expect (-5, 0.5, 1).
    data.objects = {textObject(QStringLiteral("Name"), QStringLiteral("[frxDM.F_GoodName]"), 0),
        textObject(QStringLiteral("Amount"), QStringLiteral("[frxDM.F_Amount]"), 60, format)};
    t.bands << header << data;
    ReportDataSet ds({QStringLiteral("F_GoodName"), QStringLiteral("F_Amount")});
    // Exactly one record, so each export has a title line and one data line.
    ds.addRow({name, amount});
    ReportEngine e(t);
    e.setDataSet(ReportEngine::masterName(), ds);
    // Problems found while preparing land in the result's errors rather than failing the call; the
    // test checks that list is empty.
    return e.prepare();
}

QString readBack(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened yields an empty string, so the line count check after it fails.
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    QByteArray bytes = f.readAll();
    // The UTF-8 byte order mark, if present, is cut off so the first title compares equal.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    return QString::fromUtf8(bytes);
}
} // namespace

// The preview's csv and txt exports: report text that a spreadsheet would take for
// a formula is written inert, numbers as the report prints them.
class TestReportExport : public QObject
{
    Q_OBJECT
private slots:
    // Font substitutions are installed once, before any row prepares a report.
    void initTestCase() { ReportFonts::installSubstitutions(); }
    void formulasInertNumbersKept_data();
    void formulasInertNumbersKept();
};

void TestReportExport::formulasInertNumbersKept_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("amount");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("csvRow");
    QTest::addColumn<QString>("textLine");
    // With quotes in the name, the expected csv field is wrapped in quotes and each inner quote
    // doubled; a semicolon separates the fields, while the text line joins columns with two
    // spaces.
    QTest::newRow("hyperlink name, negative amount")
        << QStringLiteral("=HYPERLINK(\"http://x.example\",\"点我\")") << QVariant(-1234.5)
        << QStringLiteral("#,##0.00")
        << QStringLiteral("\"'=HYPERLINK(\"\"http://x.example\"\",\"\"点我\"\")\";-1,234.50")
        << QStringLiteral("'=HYPERLINK(\"http://x.example\",\"点我\")  -1,234.50");
    // Apostrophes and the pipe inside the name leave the csv field unquoted; only the leading
    // apostrophe is added.
    QTest::newRow("dde call") << QStringLiteral("=cmd|' /C calc'!A0") << QVariant(2.0) << QStringLiteral("0.00")
                              << QStringLiteral("'=cmd|' /C calc'!A0;2.00")
                              << QStringLiteral("'=cmd|' /C calc'!A0  2.00");
    QTest::newRow("plus, plain negative")
        << QStringLiteral("+1") << QVariant(-5.0) << QString() << QStringLiteral("'+1;-5") << QStringLiteral("'+1  -5");
    QTest::newRow("at") << QStringLiteral("@SUM(A1)") << QVariant(0.5) << QString() << QStringLiteral("'@SUM(A1);0.5")
                        << QStringLiteral("'@SUM(A1)  0.5");
    // A code that reads as a number is text: without the apostrophe it would lose its zeros.
    QTest::newRow("minus code") << QStringLiteral("-001") << QVariant(-0.25) << QStringLiteral("0.00")
                                << QStringLiteral("'-001;-0.25") << QStringLiteral("'-001  -0.25");
    QTest::newRow("dash") << QStringLiteral("-") << QVariant(10) << QStringLiteral("0") << QStringLiteral("'-;10")
                          << QStringLiteral("'-  10");
    // A leading tab also gets the apostrophe; the csv keeps the tab without quoting, while the
    // text line shows it as a space.
    QTest::newRow("leading tab") << QStringLiteral("\tx") << QVariant(1.0) << QString() << QStringLiteral("'\tx;1")
                                 << QStringLiteral("' x  1");
    // A carriage return makes the csv quote the field, and the text line shows it as a space, like
    // the tab.
    QTest::newRow("leading carriage return") << QStringLiteral("\rx") << QVariant(1.0) << QString()
                                             << QStringLiteral("\"'\rx\";1") << QStringLiteral("' x  1");
    // A number the database hands over as text (NUMERIC) prints as a number and stays one.
    QTest::newRow("numeric text") << QStringLiteral("矿泉水") << QVariant(QStringLiteral("-7.5000"))
                                  << QStringLiteral("0.00") << QStringLiteral("矿泉水;-7.50")
                                  << QStringLiteral("矿泉水  -7.50");
    // Nothing to make inert: the integer 66 gets two decimals from the grouped format.
    QTest::newRow("ordinary") << QStringLiteral("橙汁 1L×12") << QVariant(66) << QStringLiteral("#,##0.00")
                              << QStringLiteral("橙汁 1L×12;66.00") << QStringLiteral("橙汁 1L×12  66.00");
}

void TestReportExport::formulasInertNumbersKept()
{
    QFETCH(QString, name);
    QFETCH(QVariant, amount);
    QFETCH(QString, format);
    QFETCH(QString, csvRow);
    QFETCH(QString, textLine);
    const PreparedReport r = goodsRow(name, amount, format);
    QVERIFY(r.errors.isEmpty());
    QTemporaryDir dir;
    QString error;
    const QString csvPath = dir.filePath(QStringLiteral("r.csv"));
    // On failure exportCsv returns false and fills error, which QVERIFY2 prints.
    QVERIFY2(ReportRenderer::exportCsv(r, csvPath, &error), qPrintable(error));
    const QStringList csv = readBack(csvPath).split(QStringLiteral("\r\n"));
    QCOMPARE(csv.size(), 3); // titles, the row, and the end after the last record
    // Titles come from the page header, joined by the same semicolon.
    QCOMPARE(csv[0], QStringLiteral("货品名称;金额"));
    QCOMPARE(csv[1], csvRow);

    const QString textPath = dir.filePath(QStringLiteral("r.txt"));
    QVERIFY2(ReportRenderer::exportText(r, textPath, &error), qPrintable(error));
    // The text export ends lines with a bare newline, after its last line too, giving three pieces
    // like the csv.
    const QStringList text = readBack(textPath).split(QLatin1Char('\n'));
    QCOMPARE(text.size(), 3);
    // Columns are joined by two spaces, with no padding to the 60-wide objects.
    QCOMPARE(text[0], QStringLiteral("货品名称  金额"));
    QCOMPARE(text[1], textLine);

    // The web page too: a spreadsheet opens it as readily as the csv.
    const QString htmlPath = dir.filePath(QStringLiteral("r.htm"));
    QVERIFY2(ReportRenderer::exportHtml(r, htmlPath, &error), qPrintable(error));
    const QString html = readBack(htmlPath);
    // Whether the name is inert is read off the expected text line: a leading apostrophe there
    // means the page must show the same prefix.
    const bool inert = textLine.startsWith(QLatin1Char('\''));
    const QString shownName = (inert ? QStringLiteral("'") : QString()) + name;
    // The name must be the whole text of a div, HTML-escaped; for the tab row the raw tab is
    // expected here, not the space of the text line.
    QVERIFY2(html.contains(QLatin1Char('>') + shownName.toHtmlEscaped() + QStringLiteral("</div>")), qPrintable(html));
    // The amount is the last two-space field of the text line, e.g. "-1,234.50" for the hyperlink
    // row, so html amounts must match the text export's.
    const QString shownAmount = textLine.section(QStringLiteral("  "), -1);
    QVERIFY2(
        html.contains(QLatin1Char('>') + shownAmount.toHtmlEscaped() + QStringLiteral("</div>")), qPrintable(html));
}

QTEST_MAIN(TestReportExport)
#include "tst_reportexport.moc"
