// kelmora-test: pg
#include "app/clock.h"
#include "app/messenger.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "data/gridformat.h"
#include "print/printservices.h"
#include "print/reportexpression.h"
#include "print/reportfonts.h"
#include "print/reportrenderer.h"
#include "print/reportresultdata.h"
#include "reports/reportregistry.h"
#include "support/scriptedmessenger.h"
#include "support/testdatabase.h"
#include "support/testsession.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Set as the session's company title and also answered for the sCurKHname variable, so the
// printed-text checks can find the same value whichever path filled it in.
const QString kRp2Company = QStringLiteral("凯尔莫拉商贸有限公司");

// Resolves the shipped template folder from the KELMORA_TEST_DATA macro; cleanPath folds the ".."
// segments into a plain path. Both the engine setup and layoutFitsThePage, which loads files
// straight from disk, use it.
QString rp2QrFolder()
{
    return QDir::cleanPath(QStringLiteral(KELMORA_TEST_DATA "/../../resources/Qr"));
}

// Starts from the admin session. Without the price right it also changes the operator code, since
// per the comment below "000" would still see prices. For entries with priceSuffix, that makes
// templateFor pick the "1" template.
Session rp2Session(bool priceRight)
{
    Session s = TestSession::admin();
    s.companyTitle = kRp2Company;
    if (!priceRight) {
        s.operCode = QStringLiteral("101"); // "000" sees prices whatever its rights say
        s.operName = QStringLiteral("仓管员");
        s.rPrice = false;
    }
    return s;
}

// A field or a variable a template refers to.
struct Rp2Ref
{
    QString dataSet; // empty for a variable
    // The field name for a field, or the variable name otherwise, as the parsed expression holds
    // it.
    QString name;
};

// Depth-first walk: a Field node adds its data set and field, a Name node adds an empty data set.
// Then every argument is visited, so a field inside a call such as SUM(...) is reported too. A
// null node adds nothing.
void rp2Collect(const ReportExprPtr& node, QList<Rp2Ref>& out)
{
    if (!node)
        return;
    if (node->kind == ReportExprNode::Field)
        out << Rp2Ref {node->dataSet, node->field};
    else if (node->kind == ReportExprNode::Name)
        out << Rp2Ref {QString(), node->name};
    for (const ReportExprPtr& a : node->args)
        rp2Collect(a, out);
}

// Splits the text with parseText and walks each part's expression. A part whose expression is null
// adds nothing, because of the check in rp2Collect.
QList<Rp2Ref> rp2References(const QString& text)
{
    QList<Rp2Ref> out;
    for (const ReportTextPart& part : ReportExpression::parseText(text))
        rp2Collect(part.expression, out);
    return out;
}

// Gathers references from every object of every band and keeps duplicates;
// businessSummaryPrintsItsBoxes counts them to prove each box is used once.
QList<Rp2Ref> rp2References(const ReportTemplate& t)
{
    QList<Rp2Ref> out;
    for (const ReportBand& b : t.bands)
        for (const ReportObject& o : b.objects)
            out += rp2References(o.text);
    return out;
}

// The engine's own names, compared case-insensitively, so "page" and "PAGE" both count; these are
// allowed besides the frame's variables.
bool rp2IsBuiltInName(const QString& name)
{
    for (const char* n : {"Page", "TotalPages", "Date", "Time", "Line"})
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Joins the texts of all pages in page order, so a check passes if the text prints on any page.
QStringList rp2AllTexts(const PreparedReport& p)
{
    QStringList out;
    for (int i = 0; i < p.pageCount(); ++i)
        out += p.pageTexts(i);
    return out;
}

// Picks the options' format by column kind: Amount and Price get their own formats, and every
// other kind falls back to the quantity format.
QString rp2Format(const ReportColumn& c, const SysOptions& o)
{
    return c.kind == ReportColumn::Amount ? o.amountFormat()
        : c.kind == ReportColumn::Price   ? o.priceFormat()
                                          : o.quantityFormat();
}

// The printed total of a column: the grid's footer where the grid sums it, else
// the sum of the column's values.
QString rp2ExpectedTotal(const ReportResult& r, int column, const SysOptions& o)
{
    // The grid's footer decides the format and value here, so the print must match the grid
    // exactly.
    if (r.columns[column].footerSum)
        return r.footer(column, o);
    double sum = 0;
    for (int row = 0; row < r.rows.size(); ++row)
        sum += r.rows[row].value(column).toDouble();
    return GridFormat::formatNumber(sum, rp2Format(r.columns[column], o));
}

const QRegularExpression& rp2SumPattern()
{
    // Static, so it is compiled once. It matches only an object text that is exactly
    // "[SUM(frxDM.<word>)]", and group 1 is the field name. A sum wrapped in other text does not
    // match and is not checked.
    static const QRegularExpression re(QStringLiteral("^\\[SUM\\(frxDM\\.(\\w+)\\)\\]$"));
    return re;
}

// The printed texts that do not fit their boxes, wrapped to the box width: a
// caption or figure cut off on paper.
QStringList rp2CutOff(const PreparedReport& p)
{
    QStringList out;
    for (const PreparedPage& page : p.pages)
        for (const PreparedItem& it : page.items) {
            // Only text objects with something printed can be cut off.
            if (it.object.type != ReportObject::Text || it.text.isEmpty())
                continue;
            // A copy with word wrap forced on, so the measurement wraps at the box width. A height
            // above the box by more than 0.01 counts as cut off: in a box 10 high, 10.005 passes
            // and 10.02 fails.
            ReportObject wrapped = it.object;
            wrapped.wordWrap = true;
            if (ReportRenderer::measureTextHeight(wrapped, it.text, it.rect.width()) > it.rect.height() + 0.01)
                out << it.text;
        }
    return out;
}

// The windows that print through the frame's report templates, and the assembly pair's own forms.
const int kRp2Actions[]
    = {601, 602, 603, 604, 605, 606, 607, 608, 609, 610, 611, 612, 613, 614, 615, 616, 701, 702, 707, 709, 711};
// Windows whose first column is titled with the chosen grouping.
const int kRp2Grouped[] = {601, 603, 605, 607, 609, 611, 701};

// Actions 615 and 616 print their own .frf forms. Their template names already carry the
// extension, and their objects are filled with setTextObjects rather than variables.
bool rp2OwnForm(int action)
{
    return action == 615 || action == 616;
}
} // namespace

// Each data row prints one window's report from the demo database and checks the print against the
// grid's result. Another test checks the shipped template files themselves.
class TestReportPrint2 : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void printsReport_data();
    void printsReport();
    void ownFormsAnswerTheFrameVariables_data();
    void ownFormsAnswerTheFrameVariables();
    void businessSummaryPrintsItsBoxes();
    void layoutFitsThePage_data();
    void layoutFitsThePage();

private:
    // Created once in initTestCase and shared by every test.
    std::unique_ptr<TestDatabase> m_db;
    // Empty temporary folder handed to PrintServices as the user template folder; it is removed
    // with the test object.
    QTemporaryDir m_userDir;
};

void TestReportPrint2::initTestCase()
{
    // Font substitutions go in before any text is measured or rendered, so cut-off checks do not
    // depend on the machine's fonts.
    ReportFonts::installSubstitutions();
    PrintServices::setTemplateFolder(rp2QrFolder());
    QVERIFY(m_userDir.isValid());
    PrintServices::setUserTemplateFolder(m_userDir.path());
    // A fixed date keeps date texts and date-bound report results the same from run to run.
    Clock::setFixedDate(QDate(2024, 4, 2));
    // Default options, whose formats the total and box checks reproduce.
    SysOptions::current() = SysOptions();
    Session::current() = rp2Session(true);
    // The demo rows hold documents of every kind, assemblies and dismantlings too.
    m_db = std::make_unique<TestDatabase>(true);
    KELMORA_REQUIRE_DB(*m_db);
}

void TestReportPrint2::cleanupTestCase()
{
    // Resets the process-wide settings that initTestCase changed, then drops the database.
    PrintServices::setTemplateFolder(QString());
    PrintServices::setUserTemplateFolder(QString());
    Clock::setFixed(QDateTime());
    Session::current() = Session();
    m_db.reset();
}

void TestReportPrint2::printsReport_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("priceRight");
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("page");
    // One row per window. Grouped windows get a row for grouping 1, action 615 gets a row for its
    // second page, and windows with priceSuffix get a row without the price right, tagged like the
    // template it prints with.
    for (int action : kRp2Actions) {
        const ReportRegistry::Entry* e = ReportRegistry::findAction(action);
        // Every listed action must be registered with a builder, or the data function fails.
        QVERIFY(e && e->build);
        const bool grouped = std::find(std::begin(kRp2Grouped), std::end(kRp2Grouped), action) != std::end(kRp2Grouped);
        const QString base = e->templateName;
        QTest::addRow("%s", qPrintable(base)) << action << true << 0 << 0;
        if (grouped) // another grouping retitles the key column
            QTest::addRow("%s group 1", qPrintable(base)) << action << true << 1 << 0;
        if (action == 615)
            QTest::addRow("%s components", qPrintable(base)) << action << true << 0 << 1;
        if (e->priceSuffix)
            QTest::addRow("%s1", qPrintable(e->templateName)) << action << false << 0 << 0;
    }
}

void TestReportPrint2::printsReport()
{
    QFETCH(int, action);
    QFETCH(bool, priceRight);
    QFETCH(int, group);
    QFETCH(int, page);
    // The report runs with the row's session but the shared options, and the filter carries the
    // grouping and page choice.
    const ReportRegistry::Entry* entry = ReportRegistry::findAction(action);
    QVERIFY(entry);
    const Session session = rp2Session(priceRight);
    const SysOptions& options = SysOptions::current();
    ReportFilter filter;
    filter.group = group;
    filter.page = page;
    ReportResult result;
    QString error;
    QVERIFY2(ReportRegistry::run(entry->key, m_db->connection(), session, options, filter, result, &error),
        qPrintable(error));
    // Empty rows would leave the cell and total checks with nothing to compare.
    QVERIFY(!result.rows.isEmpty());

    // Expected name: a template "X" with priceSuffix and no price right becomes "X1"; in every
    // other case it stays "X".
    QString name = ReportRegistry::templateFor(*entry, session);
    QCOMPARE(name, entry->templateName + (entry->priceSuffix && !priceRight ? QStringLiteral("1") : QString()));
    // The assembly windows' own forms are named with their extension.
    const bool ownForm = rp2OwnForm(action);
    QCOMPARE(name.endsWith(QLatin1String(".frf")), ownForm);
    // Period text from 2024-01-01 with no end date; it is supplied to the form and must appear on
    // the print.
    const QString memoDate = PrintServices::dateRangeText(true, QDate(2024, 1, 1), false, QDate());
    const bool grouped = std::find(std::begin(kRp2Grouped), std::end(kRp2Grouped), action) != std::end(kRp2Grouped);
    // For a grouped window the first column's caption follows the grouping, so it is what
    // memoCaption must print.
    const QString caption = grouped ? result.columns.first().caption : QString();
    QString heading = entry->caption;

    ReportEngine engine;
    ScriptedMessenger messenger;
    // Own forms are loaded directly, their named objects get fixed texts, and their data set is
    // attached by hand. A value source that answers nothing makes any variable they still ask for
    // go unanswered.
    if (ownForm) {
        // The assembly windows fill the form's objects themselves and answer no variables.
        ReportTemplate tpl;
        QVERIFY(PrintServices::loadTemplate(name, tpl));
        QVERIFY(tpl.findObject(QStringLiteral("Memo34")) && tpl.findObject(QStringLiteral("memoDate")));
        PrintServices::TextObjects texts {
            {QStringLiteral("Memo34"), kRp2Company}, {QStringLiteral("memoDate"), memoDate}};
        if (action == 615) {
            QVERIFY(tpl.findObject(QStringLiteral("MemCaption")));
            // Page 0 and page 1 of action 615 print different headings, which the print is checked
            // against below.
            heading = page == 0 ? QStringLiteral("成品拆卸组装汇总统计") : QStringLiteral("成品拆卸组装明细统计");
            texts.append({QStringLiteral("MemCaption"), heading});
        }
        PrintServices::setTextObjects(tpl, texts);
        engine = ReportEngine(tpl);
        engine.setDataSet(ReportEngine::masterName(), reportResultDataSet(result));
        engine.setValueSource([](const QString&) -> std::optional<QVariant> { return std::nullopt; });
    } else {
        // The frame's three variables, answered by name; any other name is left unanswered.
        const ReportValueSource source = [memoDate, caption](const QString& n) -> std::optional<QVariant> {
            if (n == QLatin1String("sCurKHname"))
                return QVariant(kRp2Company);
            if (n == QLatin1String("memoDate"))
                return QVariant(memoDate);
            if (n == QLatin1String("memoCaption"))
                return QVariant(caption);
            return std::nullopt;
        };
        // On failure the messenger's collected texts become the failure message.
        QVERIFY2(PrintServices::reportEngine(name, reportResultDataSet(result), source, engine),
            qPrintable(messenger.texts().join(QLatin1Char('\n'))));
    }
    const ReportTemplate& tpl = engine.reportTemplate();

    // Every field the template names is in the data set, and only the
    // frame's variables are asked for: a renamed builder column fails here.
    const ReportDataSet data = reportResultDataSet(result);
    // Filled by the totals loop below and checked against every column the grid sums.
    QSet<QString> summed;
    for (const Rp2Ref& ref : rp2References(tpl)) {
        if (ref.dataSet.isEmpty()) {
            // A variable must be built-in or one of the frame's three; any other name would go
            // unanswered in the window.
            QVERIFY2(rp2IsBuiltInName(ref.name)
                    || QStringList(
                        {QStringLiteral("sCurKHname"), QStringLiteral("memoDate"), QStringLiteral("memoCaption")})
                           .contains(ref.name),
                qPrintable(ref.name));
            // memoCaption only gets a value for grouped windows, so an ungrouped template must not
            // use it.
            QVERIFY2(ref.name != QLatin1String("memoCaption") || grouped, "memoCaption without a grouping");
            continue;
        }
        QCOMPARE(ref.dataSet, ReportEngine::masterName());
        // Every field must exist in the data set built from the result.
        QVERIFY2(data.columnIndex(ref.name) >= 0, qPrintable(ref.name));
    }

    const PreparedReport printed = engine.prepare();
    QVERIFY2(printed.errors.isEmpty(), qPrintable(printed.errors.join(QLatin1Char('\n'))));
    QVERIFY(printed.pageCount() >= 1);
    const QStringList texts = rp2AllTexts(printed);
    QVERIFY(texts.contains(kRp2Company));
    QVERIFY2(texts.contains(heading), qPrintable(heading));
    QVERIFY(texts.contains(memoDate));
    // The page footer text built with the actual page count must print on the first page.
    QVERIFY(texts.contains(QStringLiteral("第 1 页 / 共 %1 页").arg(printed.pageCount())));
    const QStringList cutOff = rp2CutOff(printed);
    QVERIFY2(cutOff.isEmpty(), qPrintable(cutOff.join(QLatin1String(" | "))));
    if (grouped)
        QVERIFY2(texts.contains(caption), qPrintable(caption));

    // Every text cell of the rows prints.
    for (int c = 0; c < result.columns.size(); ++c) {
        const ReportColumn& col = result.columns[c];
        if (col.kind != ReportColumn::Text)
            continue;
        // A column counts as printed only when a MasterData object's text is exactly
        // "[frxDM.<field>]", ignoring case. A column used only inside a larger expression is
        // skipped.
        bool referenced = false;
        for (const ReportBand& b : tpl.bands)
            if (b.type == ReportBand::MasterData)
                for (const ReportObject& o : b.objects)
                    referenced = referenced
                        || o.text.compare(QStringLiteral("[frxDM.%1]").arg(col.field), Qt::CaseInsensitive) == 0;
        if (!referenced)
            continue;
        for (int r = 0; r < result.rows.size(); ++r) {
            // Cells are formatted with the same options as the grid; an empty cell is allowed to
            // print nothing.
            const QString t = result.text(r, c, options);
            QVERIFY2(t.isEmpty() || texts.contains(t), qPrintable(col.field + QLatin1Char(' ') + t));
        }
    }

    // The totals: one per summed column, under "合    计", equal to the grid's footer or the column's sum.
    QVERIFY(printed.pageTexts(printed.pageCount() - 1).contains(QStringLiteral("合    计")));
    int totals = 0;
    // Totals are looked for only on the last page, where the summary band prints.
    for (const PreparedItem& it : printed.pages.last().items) {
        const auto m = rp2SumPattern().match(it.object.text);
        if (!m.hasMatch())
            continue;
        const int c = result.columnOf(m.captured(1));
        QVERIFY(c >= 0);
        summed << result.columns[c].field;
        // The printed total must equal the grid footer or the column's formatted sum.
        QCOMPARE(it.text, rp2ExpectedTotal(result, c, options));
        ++totals;
    }
    QVERIFY(totals > 0);
    // Every column the grid sums must have a printed total.
    for (const ReportColumn& c : result.columns)
        QVERIFY2(!c.footerSum || summed.contains(c.field), qPrintable(c.field + QStringLiteral(" is not totalled")));

    if (!priceRight) {
        // The form without prices names none of the columns the price right brings.
        ReportResult full;
        // Runs again with the price right only to learn which columns that right adds; those are
        // the ones marked value.
        QVERIFY2(ReportRegistry::run(entry->key, m_db->connection(), rp2Session(true), options, filter, full, &error),
            qPrintable(error));
        int valueColumns = 0;
        for (const ReportColumn& c : full.columns) {
            if (!c.value)
                continue;
            ++valueColumns;
            // Neither the caption nor the field of a price-right column may appear in the form
            // without prices.
            QVERIFY2(!texts.contains(c.caption), qPrintable(c.caption));
            for (const Rp2Ref& ref : rp2References(tpl))
                QVERIFY2(ref.name.compare(c.field, Qt::CaseInsensitive) != 0, qPrintable(c.field));
        }
        QVERIFY(valueColumns > 0);
    }

    // KELMORA_KEEP_OUTPUT=<folder> keeps a PDF of every print for a person to look at.
    if (const QString keep = qEnvironmentVariable("KELMORA_KEEP_OUTPUT"); !keep.isEmpty()) {
        // The data tag names the file. Any earlier file is removed first, so a failed export
        // cannot leave an old PDF behind.
        const QString pdf = QDir(keep).filePath(QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".pdf"));
        QFile::remove(pdf);
        QVERIFY2(ReportRenderer::exportPdf(printed, pdf, &error), qPrintable(error));
    }
}

void TestReportPrint2::ownFormsAnswerTheFrameVariables_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("heading");
    // Each own form with the heading it prints when used through the variables alone.
    QTest::newRow("frZzcxTotal.frf") << 615 << QStringLiteral("成品拆卸组装汇总统计");
    QTest::newRow("frZzcxDetail.frf") << 616 << QStringLiteral("组装拆卸明细统计");
}

void TestReportPrint2::ownFormsAnswerTheFrameVariables()
{
    QFETCH(int, action);
    QFETCH(QString, heading);
    // Left as shipped, the assembly forms print the company and the period from
    // the variables, as every other report does.
    const ReportRegistry::Entry* entry = ReportRegistry::findAction(action);
    QVERIFY(entry);
    ReportResult result;
    QString error;
    QVERIFY2(ReportRegistry::run(entry->key, m_db->connection(), rp2Session(true), SysOptions::current(),
                 ReportFilter(), result, &error),
        qPrintable(error));
    // A period given only by its end date, 2024-03-31, so this text differs from the one in
    // printsReport.
    const QString memoDate = PrintServices::dateRangeText(false, QDate(), true, QDate(2024, 3, 31));
    const ReportValueSource source = [memoDate](const QString& n) -> std::optional<QVariant> {
        if (n == QLatin1String("sCurKHname"))
            return QVariant(kRp2Company);
        if (n == QLatin1String("memoDate"))
            return QVariant(memoDate);
        return std::nullopt;
    };
    ReportEngine engine;
    ScriptedMessenger messenger;
    // Loaded by template name through the variable path, with no text objects set.
    QVERIFY(PrintServices::reportEngine(entry->templateName, reportResultDataSet(result), source, engine));
    const PreparedReport printed = engine.prepare();
    QVERIFY2(printed.errors.isEmpty(), qPrintable(printed.errors.join(QLatin1Char('\n'))));
    // Company, period and heading are expected on the first page.
    const QStringList texts = printed.pageTexts(0);
    QVERIFY(texts.contains(kRp2Company));
    QVERIFY(texts.contains(memoDate));
    QVERIFY(texts.contains(heading));
}

void TestReportPrint2::businessSummaryPrintsItsBoxes()
{
    // The business summary prints a single row of values into separate boxes rather than a grid.
    const ReportRegistry::Entry* entry = ReportRegistry::findAction(708);
    QVERIFY(entry);
    const SysOptions& options = SysOptions::current();
    ReportResult result;
    QString error;
    QVERIFY2(
        ReportRegistry::run(entry->key, m_db->connection(), rp2Session(true), options, ReportFilter(), result, &error),
        qPrintable(error));
    QCOMPARE(result.rows.size(), 1);
    // Losing the price right does not switch this window to another template.
    QCOMPARE(ReportRegistry::templateFor(*entry, rp2Session(false)), entry->templateName);

    // The window hands every box over as a variable named like it.
    const QString memoDate = PrintServices::dateRangeText(false, QDate(), false, QDate());
    // Captures the result by reference; any column name is answered with that column's value from
    // the single row.
    const ReportValueSource source = [&result, memoDate](const QString& n) -> std::optional<QVariant> {
        if (n == QLatin1String("sCurKHname"))
            return QVariant(kRp2Company);
        if (n == QLatin1String("memoDate"))
            return QVariant(memoDate);
        const int c = result.columnOf(n);
        if (c >= 0)
            return result.rows.first().value(c);
        return std::nullopt;
    };
    ReportEngine engine;
    ScriptedMessenger messenger;
    QVERIFY(PrintServices::reportEngine(entry->templateName, reportResultDataSet(result), source, engine));

    // Every box prints once, and nothing else is asked for.
    QHash<QString, int> uses;
    for (const Rp2Ref& ref : rp2References(engine.reportTemplate())) {
        // The template must refer to no data-set field, only variables.
        QVERIFY2(ref.dataSet.isEmpty(), qPrintable(ref.dataSet + QLatin1Char('.') + ref.name));
        if (rp2IsBuiltInName(ref.name) || ref.name == QLatin1String("sCurKHname")
            || ref.name == QLatin1String("memoDate"))
            continue;
        QVERIFY2(result.columnOf(ref.name) >= 0, qPrintable(ref.name));
        ++uses[ref.name];
    }
    for (const ReportColumn& c : result.columns)
        QVERIFY2(uses.value(c.field) == 1, qPrintable(c.field));

    const PreparedReport printed = engine.prepare();
    QVERIFY2(printed.errors.isEmpty(), qPrintable(printed.errors.join(QLatin1Char('\n'))));
    // The whole summary must fit on one page.
    QCOMPARE(printed.pageCount(), 1);
    const QStringList cutOff = rp2CutOff(printed);
    QVERIFY2(cutOff.isEmpty(), qPrintable(cutOff.join(QLatin1String(" | "))));
    const QStringList texts = printed.pageTexts(0);
    QVERIFY(texts.contains(kRp2Company));
    QVERIFY(texts.contains(entry->caption));
    QVERIFY(texts.contains(memoDate));

    // Each box prints its value: counts whole, quantities and amounts in the options' formats.
    static const QRegularExpression countBox(QStringLiteral("^rce[A-Z]{2}\\d$"));
    bool someNonZero = false;
    for (const PreparedItem& it : printed.pages.first().items) {
        // Strips the first and last characters, so "[abc]" gives "abc". Objects whose text does
        // not start with '[' or names no column are skipped.
        const QString ref = it.object.text.mid(1, it.object.text.size() - 2);
        const int c = result.columnOf(ref);
        if (!it.object.text.startsWith(QLatin1Char('[')) || c < 0)
            continue;
        const double v = result.rows.first().value(c).toDouble();
        someNonZero = someNonZero || v != 0;
        const QString expected = countBox.match(ref).hasMatch() ? QString::number(qRound(v))
            : result.columns[c].kind == ReportColumn::Amount    ? GridFormat::formatNumber(v, options.amountFormat())
                                                                : GridFormat::formatNumber(v, options.quantityFormat());
        QVERIFY2(
            it.text == expected, qPrintable(ref + QStringLiteral(": ") + it.text + QStringLiteral(" / ") + expected));
        // The label printed left of the box is the box's caption.
        const QString label = result.columns[c].caption;
        // A label counts if its text is the caption, its top matches the box within 0.01, and its
        // right edge touches the box's left edge within 0.01.
        const bool labelled = std::any_of(
            printed.pages.first().items.cbegin(), printed.pages.first().items.cend(), [&](const PreparedItem& l) {
                return l.text == label && qAbs(l.rect.top() - it.rect.top()) < 0.01
                    && qAbs(l.rect.right() - it.rect.left()) < 0.01;
            });
        QVERIFY2(labelled, qPrintable(ref + QStringLiteral(" without ") + label));
    }
    // Guards against a check that passes only because every value is zero.
    QVERIFY(someNonZero);

    if (const QString keep = qEnvironmentVariable("KELMORA_KEEP_OUTPUT"); !keep.isEmpty()) {
        const QString pdf = QDir(keep).filePath(entry->templateName + QStringLiteral(".pdf"));
        QFile::remove(pdf);
        QVERIFY2(ReportRenderer::exportPdf(printed, pdf, &error), qPrintable(error));
    }
}

void TestReportPrint2::layoutFitsThePage_data()
{
    QTest::addColumn<QString>("file");
    QStringList names;
    for (int action : kRp2Actions) {
        const ReportRegistry::Entry* e = ReportRegistry::findAction(action);
        QVERIFY(e);
        // Own-form names already end in .frf; the others get .fr3. Price-suffixed windows add
        // their "1" file as well.
        const QString ext = rp2OwnForm(action) ? QString() : QStringLiteral(".fr3");
        names << e->templateName + ext;
        if (e->priceSuffix)
            names << e->templateName + QStringLiteral("1") + ext;
    }
    // The business summary's template is checked too, although it is not in kRp2Actions.
    names << ReportRegistry::findAction(708)->templateName + QStringLiteral(".fr3");
    for (const QString& n : names)
        QTest::newRow(qPrintable(n)) << n;
}

void TestReportPrint2::layoutFitsThePage()
{
    QFETCH(QString, file);
    ReportTemplate t;
    QString error;
    // Loaded straight from the shipped folder, so the file on disk is checked rather than anything
    // PrintServices resolves.
    QVERIFY2(t.load(QDir(rp2QrFolder()).filePath(file), &error), qPrintable(error));
    // The template's own name must match the file: "X1.fr3" must be named "X1".
    QCOMPARE(t.name, QFileInfo(file).completeBaseName());
    const double width = t.page.contentWidth();
    QVERIFY(t.findBand(ReportBand::PageFooter));
    QSet<QString> objectNames;
    for (const ReportBand& b : t.bands) {
        for (int i = 0; i < b.objects.size(); ++i) {
            const QRectF g = b.objects[i].geometry;
            // Object names must be unique across the whole template, not just within a band.
            QVERIFY2(!objectNames.contains(b.objects[i].name), qPrintable(b.objects[i].name));
            objectNames << b.objects[i].name;
            // Objects must stay inside the content width and their band's height, within 0.01. The
            // left edge has no tolerance below zero.
            QVERIFY2(g.left() >= 0 && g.right() <= width + 0.01 && g.bottom() <= b.height + 0.01,
                qPrintable(b.objects[i].name));
            // Each pair in a band is compared once. An intersection thinner than 0.01 either way
            // counts as touching edges, not as an overlap.
            for (int j = i + 1; j < b.objects.size(); ++j) {
                const QRectF o = g.intersected(b.objects[j].geometry);
                QVERIFY2(o.width() < 0.01 || o.height() < 0.01,
                    qPrintable(b.objects[i].name + QStringLiteral(" overlaps ") + b.objects[j].name));
            }
        }
    }
    const ReportBand* data = t.findBand(ReportBand::MasterData);
    // Without a data band there are no columns or totals to line up.
    if (!data)
        return; // the business summary has no rows
    // The data row spans the page width, and every total stands under its column in its format.
    double right = 0;
    // The rightmost edge of the data row must reach the content width within 0.01.
    for (const ReportObject& o : data->objects)
        right = qMax(right, o.geometry.right());
    QVERIFY(qAbs(right - width) < 0.01);
    const ReportBand* summary = t.findBand(ReportBand::Summary);
    QVERIFY(summary && t.findBand(ReportBand::DataHeader));
    // Each SUM object must sit under the data object showing the same field, with the same left
    // edge and width within 0.01 and the same format.
    for (const ReportObject& s : summary->objects) {
        const auto m = rp2SumPattern().match(s.text);
        if (!m.hasMatch())
            continue;
        const bool under = std::any_of(data->objects.cbegin(), data->objects.cend(), [&](const ReportObject& o) {
            return o.text.compare(QStringLiteral("[frxDM.%1]").arg(m.captured(1)), Qt::CaseInsensitive) == 0
                && qAbs(o.geometry.left() - s.geometry.left()) < 0.01
                && qAbs(o.geometry.width() - s.geometry.width()) < 0.01 && o.format == s.format;
        });
        QVERIFY2(under, qPrintable(s.name));
    }
}

// Provides main, which runs the slots above in their declared order with initTestCase first.
QTEST_MAIN(TestReportPrint2)
#include "tst_reportprint2.moc"
