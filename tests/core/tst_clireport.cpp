// kelmora-test: pg
#include "app/clock.h"
#include "app/loginservice.h"
#include "app/messenger.h"
#include "app/rights.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "app/sysoptionsservice.h"
#include "cli/cliapp.h"
#include "data/datamodule.h"
#include "data/dates.h"
#include "documents/documentstore.h"
#include "reports/reportregistry.h"
#include "support/scriptedmessenger.h"
#include "support/testdatabase.h"
#include "support/testsession.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>
#include <cmath>

// Lets ReportFilter be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(ReportFilter)

// "kelmora-cli report" prints what a report window shows, for scripts: these
// tests read its csv and json back and hold them against the report itself.
namespace {
// Exit status and output of one "report" run. The output is kept as written because the CSV checks
// look at its CR LF line ends and its final line end, which trimming would remove.
struct ReportRun
{
    int status;
    QString out, err; // as written, not trimmed
};

// Runs "report" in process as the given operator against this database; args follow the report
// command, so the key and its options come last.
ReportRun reportAs(const TestDatabase& tdb, const QString& oper, const QStringList& args)
{
    QString out, err;
    QTextStream o(&out), e(&err);
    CliApp app(o, e);
    const int status = app.run(QStringList {QStringLiteral("--config"), tdb.configPath(), QStringLiteral("--operator"),
                                   oper, QStringLiteral("report")}
            + args,
        QString());
    o.flush();
    e.flush();
    return {status, out, err};
}

// An RFC 4180 reader, strict about what the writer promises: CRLF after every
// record, quotes only around a whole field. Records as lists of fields; a field
// that was quoted is marked so an empty quoted field differs from an empty one.
bool readCsv(const QString& text, QList<QStringList>& records, QString* error)
{
    // records is cleared first, so after an error it holds only the records read before it; empty
    // text gives true and no records. i walks the text once, and each pass of the outer loop reads
    // one field and then looks at the character after it.
    records.clear();
    QStringList record;
    QString field;
    int i = 0;
    const int n = int(text.size());
    while (i < n) {
        // A field that starts with a quote runs to the matching closing quote; a doubled quote
        // inside stands for one quote and does not close it. Text that ends inside the quotes is
        // an error.
        if (text[i] == QLatin1Char('"')) {
            ++i;
            for (;;) {
                if (i >= n) {
                    *error = QStringLiteral("unterminated quoted field");
                    return false;
                }
                if (text[i] == QLatin1Char('"')) {
                    if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                        field += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i++];
            }
        } else {
            // An unquoted field runs to the next comma, CR or LF; a quote anywhere inside it is an
            // error, since quotes may only enclose a whole field.
            while (
                i < n && text[i] != QLatin1Char(',') && text[i] != QLatin1Char('\r') && text[i] != QLatin1Char('\n')) {
                if (text[i] == QLatin1Char('"')) {
                    *error = QStringLiteral("a quote inside an unquoted field");
                    return false;
                }
                field += text[i++];
            }
        }
        record << field;
        field.clear();
        // After a comma another field must follow, so a comma as the very last character is an
        // error; a comma just before CR LF is fine and gives an empty last field.
        if (i < n && text[i] == QLatin1Char(',')) {
            ++i;
            if (i >= n) {
                *error = QStringLiteral("a comma at the end");
                return false;
            }
            continue;
        }
        // Only CR LF closes a record. Anything else after a field fails: a bare LF, text after a
        // closing quote such as "a"x, or text that ends without CR LF. Example: a,"b""c" followed
        // by CR LF reads as one record with the fields a and b"c.
        if (i + 1 < n && text[i] == QLatin1Char('\r') && text[i + 1] == QLatin1Char('\n')) {
            i += 2;
            records << record;
            record.clear();
            continue;
        }
        *error = QStringLiteral("a record that does not end in CRLF at %1").arg(i);
        return false;
    }
    return true;
}

// The json array, and the keys of its first object in the order written.
bool readJson(const QString& text, QJsonArray& rows, QStringList& firstKeys, QString* error)
{
    QJsonParseError perr;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &perr);
    // A parse error and a top-level object both fail here, with the parser's message.
    if (!doc.isArray()) {
        *error = QStringLiteral("not a JSON array: ") + perr.errorString();
        return false;
    }
    rows = doc.array();
    firstKeys.clear();
    // An empty array has no first object, so firstKeys stays empty and outputDiff skips its key
    // check.
    if (rows.isEmpty())
        return true;
    // QJsonObject sorts its keys: read the order from the text of the first object.
    const qsizetype start = text.indexOf(QLatin1Char('{'));
    // A quoted name, backslash escapes allowed inside, directly followed by a colon; it expects
    // the writer to put no space before the colon.
    static const QRegularExpression key(QStringLiteral("\"((?:[^\"\\\\]|\\\\.)*)\":"));
    qsizetype pos = start;
    while (firstKeys.size() < rows.first().toObject().size()) {
        const QRegularExpressionMatch m = key.match(text, pos);
        if (!m.hasMatch())
            break;
        firstKeys << m.captured(1);
        // Skip the value: a string, or anything up to the next comma or brace.
        pos = m.capturedEnd();
        if (text[pos] == QLatin1Char('"')) {
            ++pos;
            while (text[pos] != QLatin1Char('"'))
                pos += text[pos] == QLatin1Char('\\') ? 2 : 1;
            ++pos;
        }
    }
    return true;
}

// Kinds whose cells are compared as numbers rather than as text.
bool isNumberKind(ReportColumn::Kind k)
{
    return k == ReportColumn::Quantity || k == ReportColumn::Price || k == ReportColumn::Amount
        || k == ReportColumn::Number;
}

// A number as scripts want it: a plain decimal, nothing after the point that says nothing.
bool isPlainDecimal(const QString& s)
{
    // An optional minus sign, a whole part without leading zeros, and optionally a point with
    // digits that do not end in 0; no exponent. "12" and "-2.25" pass; "12.50", "12.", "012" and
    // "1e5" fail.
    static const QRegularExpression plain(QStringLiteral("^-?(0|[1-9][0-9]*)(\\.[0-9]*[1-9])?$"));
    return plain.match(s).hasMatch();
}

// Equal within 1e-9 of b relatively, but never tighter than 1e-9 absolute: for b = 1000 the
// difference may reach 1e-6, for b = 0.001 only 1e-9.
bool sameNumber(double a, double b)
{
    return std::abs(a - b) <= 1e-9 * qMax(1.0, std::abs(b));
}

// Empty when the printed cell stands for the report's cell, else why not. text
// is the csv field or the json value turned to text; isNull says json null.
QString cellDiff(const ReportResult& r, int row, int col, const QString& text, bool isNull, bool jsonNumber, bool json)
{
    // A column past the end of the row gives an invalid QVariant from value, which is null and so
    // counts as blank.
    const QVariant v = r.rows[row].value(col);
    const ReportColumn& c = r.columns[col];
    // A cell is blank when the report marks it so, when its value is null, or when a date column
    // holds a date that Dates::isBlank takes for no date.
    const bool blank
        = r.isBlank(row, col) || v.isNull() || (c.kind == ReportColumn::Date && Dates::isBlank(Dates::toDate(v)));
    // Builds the message naming the row, the field, what was printed (marked when it was JSON
    // null) and what the report holds.
    auto why = [&](const QString& expected) {
        return QStringLiteral("row %1 %2: printed \"%3\"%4, report holds %5")
            .arg(row)
            .arg(c.field, text, isNull ? QStringLiteral(" (null)") : QString(), expected);
    };
    if (blank)
        return (json ? isNull : text.isEmpty()) ? QString() : why(QStringLiteral("a blank cell"));
    if (isNull)
        return why(v.toString());
    // Number cells must be JSON numbers in JSON, and in both formats their text must be a plain
    // decimal equal to the value within sameNumber: 12.50 is refused although it equals 12.5.
    if (isNumberKind(c.kind)) {
        if (json && !jsonNumber)
            return why(QStringLiteral("a number, printed as a string"));
        if (!isPlainDecimal(text) || !sameNumber(text.toDouble(), v.toDouble()))
            return why(QString::number(v.toDouble(), 'g', 17));
        return QString();
    }
    // A document kind is compared as the text of its integer and must be a JSON number in JSON.
    if (c.kind == ReportColumn::DocumentKind) {
        if ((json && !jsonNumber) || text != QString::number(v.toInt()))
            return why(QString::number(v.toInt()));
        return QString();
    }
    // Every other kind must be printed as text, so in JSON a number there is a difference.
    if (json && jsonNumber)
        return why(QStringLiteral("text, printed as a number"));
    // Dates are compared as yyyy-MM-dd and everything else by toString, so a stored 2024-03-01
    // 00:00:00 must print as 2024-03-01.
    const QString want
        = c.kind == ReportColumn::Date ? Dates::toDate(v).toString(QStringLiteral("yyyy-MM-dd")) : v.toString();
    return text == want ? QString() : why(want);
}

// The report's column fields in column order, which are the expected CSV header and JSON keys.
QStringList fieldsOf(const ReportResult& r)
{
    QStringList out;
    for (const ReportColumn& c : r.columns)
        out << c.field;
    return out;
}

// Empty when the printed csv or json is exactly the report, row by row and cell by cell.
QString outputDiff(const ReportResult& want, const QString& out, bool json)
{
    // Returns the first difference found, so a failing test shows one cause at a time.
    QString error;
    const QStringList fields = fieldsOf(want);
    // For CSV: the first record must be the field list in order, then one record per report row
    // with one field per column, each matching its cell. Empty output fails the header check.
    if (!json) {
        QList<QStringList> records;
        if (!readCsv(out, records, &error))
            return error;
        if (records.isEmpty() || records.first() != fields)
            return QStringLiteral("header %1, columns %2")
                .arg(records.value(0).join(QLatin1Char(',')), fields.join(QLatin1Char(',')));
        if (records.size() - 1 != want.rows.size())
            return QStringLiteral("%1 records, %2 rows").arg(records.size() - 1).arg(want.rows.size());
        for (int row = 0; row < want.rows.size(); ++row) {
            const QStringList& rec = records[row + 1];
            if (rec.size() != fields.size())
                return QStringLiteral("record %1 has %2 fields").arg(row).arg(rec.size());
            for (int col = 0; col < fields.size(); ++col) {
                const QString d = cellDiff(want, row, col, rec[col], false, false, false);
                if (!d.isEmpty())
                    return d;
            }
        }
        return QString();
    }
    // For JSON: one object per report row, the first object's keys in column order, each object
    // holding exactly the column fields, and each value matching its cell.
    QJsonArray rows;
    QStringList keys;
    if (!readJson(out, rows, keys, &error))
        return error;
    if (rows.size() != want.rows.size())
        return QStringLiteral("%1 objects, %2 rows").arg(rows.size()).arg(want.rows.size());
    // Key order can only be read from a first object, so it is not checked when there are no rows.
    if (!rows.isEmpty() && keys != fields)
        return QStringLiteral("keys %1, columns %2").arg(keys.join(QLatin1Char(',')), fields.join(QLatin1Char(',')));
    for (int row = 0; row < want.rows.size(); ++row) {
        const QJsonObject o = rows[row].toObject();
        // Equal size together with the contains check below shows the object has no extra keys.
        if (o.size() != fields.size())
            return QStringLiteral("object %1 has %2 keys").arg(row).arg(o.size());
        for (int col = 0; col < fields.size(); ++col) {
            if (!o.contains(fields[col]))
                return QStringLiteral("object %1 lacks %2").arg(row).arg(fields[col]);
            const QJsonValue v = o.value(fields[col]);
            // The number as written, to see that it is a plain decimal.
            QString text = v.isString() ? v.toString() : QString();
            if (v.isDouble()) {
                // One object a line: the line after "[" of this row.
                const QRegularExpression written(
                    QStringLiteral("\"%1\":(-?[0-9.eE+]+)").arg(QRegularExpression::escape(fields[col])));
                text = written.match(out.section(QLatin1Char('\n'), row + 1, row + 1)).captured(1);
            }
            const QString d = cellDiff(want, row, col, text, v.isNull(), v.isDouble(), true);
            if (!d.isEmpty())
                return d;
        }
    }
    return QString();
}

// The distinct values a column shows, sorted; blanks left out.
QStringList shownValues(const ReportResult& r, const QString& field)
{
    // A field the report lacks gives col -1, and the loop then adds nothing, so the list is empty.
    const int col = r.columnOf(field);
    QStringList out;
    for (int row = 0; col >= 0 && row < r.rows.size(); ++row)
        if (!r.isBlank(row, col) && !r.rows[row].value(col).toString().isEmpty())
            out << r.rows[row].value(col).toString();
    // Duplicates are dropped and the rest sorted, so the comparison depends neither on row order
    // nor on repeats.
    out.removeDuplicates();
    out.sort();
    return out;
}

// Turns UTF-8 literals into a QStringList, so test rows with non-ASCII values compare equal with
// the QStringLiteral values they are checked against.
QStringList utf8List(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* s : items)
        out << QString::fromUtf8(s);
    return out;
}
} // namespace

// Holds the CSV and JSON of "kelmora-cli report", its filter options, operator rights and errors
// up against ReportRegistry run for the same operator and filter.
class TestCliReport : public QObject
{
    Q_OBJECT
private slots:
    // Before each test today's date is fixed through KELMORA_TODAY, no login password is left in
    // the environment, and the global options and session are reset so one test's login does not
    // carry into the next.
    void init()
    {
        qputenv("KELMORA_TODAY", "2024-01-15");
        qunsetenv("KELMORA_PASSWORD");
        SysOptions::current() = SysOptions();
        Session::current() = Session();
    }
    // After each test the fixed date is cleared both from the environment and from Clock.
    void cleanup()
    {
        qunsetenv("KELMORA_TODAY");
        Clock::setFixed(QDateTime());
    }
    void outputIsTheReport_data();
    void outputIsTheReport();
    void boxesOfTheBusinessSummary();
    void csvAndJsonQuoting();
    void filtersMapToTheBoxes_data();
    void filtersMapToTheBoxes();
    void withoutThePriceRight_data();
    void withoutThePriceRight();
    void restrictedOperator();
    void roleWithoutTheWindow();
    void badInput_data();
    void badInput();
    void databaseError();
    void numbersArePlainDecimals_data();
    void numbersArePlainDecimals();

private:
    // Fills the database with the fixture and records the document codes in m_codes; false as soon
    // as any step fails.
    bool setUp(TestDatabase& tdb);
    // The report as the window builds it for the operator, with the options of the database.
    ReportResult expected(const QString& key, const QString& oper, const ReportFilter& filter);
    QHash<QString, QString> m_codes; // fixture document codes by name
};

// Three goods in two depots: G1 has stock in both, G2 moves between them, G3 is
// bought and sold to nothing. Names carry a comma, quotes and a line break; G3's
// specification reads like a formula, which machine output keeps exact.
bool TestCliReport::setUp(TestDatabase& tdb)
{
    Connection& c = tdb.connection();
    // Names with a comma, quotes and a line break go in as bound parameters so they reach the
    // table exactly. G1 has values in F_ZF1, F_SZ1 and F_RQ1; G2 has only an F_RQ1 of 1900-08-14,
    // which the JSON reads back as null; G3 has all three null. G3 alone has 0 in both F_DeptUp
    // and F_DeptDown.
    bool ok = c.exec(QStringLiteral("insert into t_goods(F_Code,F_Name,F_Type,F_Spec,F_Unit,F_address,F_EnterPrice,"
                                    "F_SalePrice,F_DeptUp,F_DeptDown,F_Flag,F_ZF1,F_SZ1,F_RQ1) values "
                                    "(:c1,:n1,:t1,'M3',:u,'',4,6,100,20,0,'甲级',2.5,'2024-03-01 00:00:00'),"
                                    "(:c2,:n2,:t2,'',:u,'',2.5,3,2,0,0,'',null,'1900-08-14 00:00:00'),"
                                    "(:c3,:n3,:t3,'=1+1',:u,'',1.25,2,0,0,0,'',null,null)"),
        {{QStringLiteral("c1"), QStringLiteral("G1")}, {QStringLiteral("n1"), QStringLiteral("螺丝")},
            {QStringLiteral("t1"), QStringLiteral("\\\\五金\\螺丝")}, {QStringLiteral("c2"), QStringLiteral("G2")},
            {QStringLiteral("n2"), QStringLiteral("a,\"b\"")}, {QStringLiteral("t2"), QStringLiteral("\\\\五金\\小件")},
            {QStringLiteral("c3"), QStringLiteral("G3")}, {QStringLiteral("n3"), QStringLiteral("第一行\n第二行")},
            {QStringLiteral("t3"), QStringLiteral("\\\\食品")}, {QStringLiteral("u"), QStringLiteral("个")}});
    // Opening stock: G1 10 in 甲仓 and 5 in 乙仓, G2 3 in 甲仓; G3 has none.
    ok = ok
        && c.exec(QStringLiteral("insert into t_begDept(F_Depot,F_GoodCode,F_Amount,F_Price,F_totalPrice) values "
                                 "('甲仓','G1',10,4,40),('乙仓','G1',5,4,20),('甲仓','G2',3,2.5,7.5)"));
    // Operators: 020 sees every depot and prices, 021 no prices, 022 only 甲仓,
    // 023 a role that lacks the stock query.
    const struct
    {
        const char* code;
        const char* part;
        int price, ckFlag;
    } opers[] = {{"020", "01", 1, 0}, {"021", "01", 0, 0}, {"022", "01", 1, 1}, {"023", "02", 1, 0}};
    // Every operator gets the same rights flags apart from F_price and F_ckFlag, and the same
    // F_depot, stored with its quotes as the doubled quotes in the SQL text write it.
    for (const auto& o : opers)
        ok = ok
            && c.exec(QStringLiteral("insert into OperList (F_Code, F_Name, F_PassWord, F_PartCode, F_Flag, F_new, "
                                     "F_edit, F_del, F_check, F_set, F_YGedit, F_HPedit, F_KHedit, F_price, "
                                     "F_ckFlag, F_depot) values (:c, :n, '', :p, 0, 1, 1, 1, 1, 1, 1, 1, 1, :price, "
                                     ":ck, '''甲仓''')"),
                {{QStringLiteral("c"), QString::fromLatin1(o.code)},
                    {QStringLiteral("n"), QStringLiteral("操作员") + QString::fromLatin1(o.code)},
                    {QStringLiteral("p"), QString::fromLatin1(o.part)}, {QStringLiteral("price"), o.price},
                    {QStringLiteral("ck"), o.ckFlag}});
    // Role 01 holds actions 703 to 706 and role 02 only 703; roleWithoutTheWindow depends on this
    // split for 023.
    ok = ok
        && c.exec(QStringLiteral("insert into PartLimit (F_PartCode, F_LmtCode) values ('01', '703'), ('01', '704'), "
                                 "('01', '705'), ('01', '706'), ('02', '703')"));
    if (!ok)
        return false;

    // The documents are stored through DocumentStore as admin, so their lines and the stock they
    // move are written as the program writes them.
    const Session admin = TestSession::admin();
    const ServiceContext adminCtx {&tdb.dataModule(), &admin, &SysOptions::current()};
    // A line of one good; totalPrice and cbPrice are both amount times price.
    auto line
        = [](const char* code, const char* name, const char* type, const char* spec, double amount, double price) {
              DocumentLine l;
              l.spec = QString::fromUtf8(spec);
              l.goodCode = QString::fromUtf8(code);
              l.goodName = QString::fromUtf8(name);
              l.type = QString::fromUtf8(type);
              l.unit = QStringLiteral("个");
              l.amount = amount;
              l.price = price;
              l.totalPrice = l.cbPrice = amount * price;
              return l;
          };
    const DocumentLine g1 = line("G1", "螺丝", "\\\\五金\\螺丝", "M3", 0, 4);
    const DocumentLine g2 = line("G2", "a,\"b\"", "\\\\五金\\小件", "", 0, 2.5);
    // The store refuses a line break in a name; G3's lines get it below, as an older program stored it.
    const DocumentLine g3 = line("G3", "第一行", "\\\\食品", "=1+1", 0, 1.25);
    // A copy of a line with a new amount and price, totals worked out again: with(g1, 2.5, 4) has
    // a total of 10.
    auto with = [](DocumentLine l, double amount, double price) {
        l.amount = amount;
        l.price = price;
        l.totalPrice = l.cbPrice = amount * price;
        return l;
    };
    // A purchase into 甲仓 on 5 January, a sale from it on the 10th and a transfer of kind 10 with
    // depot 乙仓 and client 甲仓 on the 12th. G1 ends at 11.5 in 甲仓: 10 opening, plus 2.5 bought, less
    // 1 sold; G3 is bought 4 and sold 4, ending at 0.
    const struct
    {
        const char* name;
        int kind;
        const char* depot;
        const char* client;
        QDate date;
        QList<DocumentLine> lines;
    } docs[] = {
        {"purchase", 1, "甲仓", "供应商甲", QDate(2024, 1, 5), {with(g1, 2.5, 4), with(g3, 4, 1.25)}},
        {"sale", -2, "甲仓", "客户乙", QDate(2024, 1, 10), {with(g1, 1, 6), with(g3, 4, 2)}},
        {"transfer", 10, "乙仓", "甲仓", QDate(2024, 1, 12), {with(g2, 1, 2.5)}},
    };
    m_codes.clear();
    ScriptedMessenger quiet;
    for (const auto& d : docs) {
        Document doc;
        doc.kind = d.kind;
        doc.depot = QString::fromUtf8(d.depot);
        doc.client = QString::fromUtf8(d.client);
        doc.makeDate = d.date;
        doc.date = d.date;
        doc.lines = d.lines;
        DocumentStore store(adminCtx);
        // A save that does not return Done stops the fixture, and setUp gives false.
        if (store.save(doc, {}) != DocumentStore::Done)
            return false;
        // doc.code is read after save has filled it, and kept under the document's name for the
        // "@name" rows.
        m_codes.insert(QString::fromLatin1(d.name), doc.code);
    }
    // Only DepotD is changed; G3's name in t_goods already holds the line break.
    return c.exec(QStringLiteral("update DepotD set F_GoodName = :n where F_GoodCode = 'G3'"),
        {{QStringLiteral("n"), QStringLiteral("第一行\n第二行")}});
}

// Loads the operator's session and the database's options as a login would, then runs the report
// with the filter the command line should build. A failing step only warns and returns r as it
// stands, so callers fail on their own checks such as empty columns.
ReportResult TestCliReport::expected(const QString& key, const QString& oper, const ReportFilter& filter)
{
    Session s;
    SysOptions o;
    ReportResult r;
    QString error;
    if (!LoginService::loadSession(testContext(), oper, s) || !SysOptionsService::load(testContext(), o, dm().config())
        || !ReportRegistry::run(key, dm().connection(), s, o, filter, r, &error))
        qWarning() << "cannot build the expected report" << key << error;
    return r;
}

// Rows: the four stock keys in both formats, each with and without --all; then every other
// registered report, once as JSON with no options and once as CSV with choices; last, one key in
// capitals with no --format.
void TestCliReport::outputIsTheReport_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<ReportFilter>("filter");
    ReportFilter all;
    all.all = true;
    for (const QString& key : {QStringLiteral("depotchangefx"), QStringLiteral("depotdetailfx"),
             QStringLiteral("depotbegtj"), QStringLiteral("depotalarmtj")})
        for (const QString& format : {QStringLiteral("csv"), QStringLiteral("json")}) {
            QTest::addRow("%s %s", qPrintable(key), qPrintable(format))
                << key << format << QStringList() << ReportFilter();
            QTest::addRow("%s %s all", qPrintable(key), qPrintable(format))
                << key << format << QStringList {QStringLiteral("--all")} << all;
        }
    // Every other window with a grid answers too, with its own choices.
    for (const ReportRegistry::Entry* e : ReportRegistry::built()) {
        if (e->action == 708 || (e->action >= 703 && e->action <= 706))
            continue;
        QTest::addRow("%s json", qPrintable(e->key)) << e->key << "json" << QStringList() << ReportFilter();
        // The same choices go in twice: as options on the command line and as the filter the
        // expected report is built with.
        ReportFilter choices;
        choices.group = 1;
        choices.kind = 1;
        choices.goodCode1 = QStringLiteral("G");
        QTest::addRow("%s csv, choices", qPrintable(e->key))
            << e->key << "csv"
            << QStringList {QStringLiteral("--group"), QStringLiteral("1"), QStringLiteral("--kind"),
                   QStringLiteral("1"), QStringLiteral("--goods1"), QStringLiteral("G")}
            << choices;
    }
    // The key is the window's, whatever its letter case; csv is the default.
    QTest::newRow("key in capitals, no format") << "DepotBegTj"
                                                << "" << QStringList() << ReportFilter();
}

// Runs the report as 000 and compares its output with the report built for the same key, operator
// and filter; the command must succeed and write nothing to standard error.
void TestCliReport::outputIsTheReport()
{
    QFETCH(QString, key);
    QFETCH(QString, format);
    QFETCH(QStringList, args);
    QFETCH(ReportFilter, filter);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QVERIFY(setUp(tdb));
    QStringList cmd {key};
    if (!format.isEmpty())
        cmd << QStringLiteral("--format") << format;
    const ReportRun r = reportAs(tdb, QStringLiteral("000"), cmd + args);
    QCOMPARE(r.status, 0);
    QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    const ReportResult want = expected(key, QStringLiteral("000"), filter);
    QVERIFY(!want.columns.isEmpty());
    // For reports of actions 703 to 706 the expected report must have rows, so an empty output
    // matching an empty report cannot pass unnoticed.
    if (ReportRegistry::find(key)->action >= 703 && ReportRegistry::find(key)->action <= 706)
        QVERIFY2(!want.rows.isEmpty(), "the fixture shows rows in every stock report");
    const QString diff = outputDiff(want, r.out, format == QLatin1String("json"));
    // The output follows the difference in the failure message, to show the context.
    QVERIFY2(diff.isEmpty(), qPrintable(diff + QStringLiteral("\n") + r.out));
}

// jingyingtotaltj prints one name=value line per column instead of CSV; each figure must equal the
// report's single row, and at least one must be nonzero so that an all-zero summary does not pass.
void TestCliReport::boxesOfTheBusinessSummary()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QVERIFY(setUp(tdb));
    const ReportRun r = reportAs(tdb, QStringLiteral("000"), {QStringLiteral("jingyingtotaltj")});
    QCOMPARE(r.status, 0);
    QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    const ReportResult want = expected(QStringLiteral("jingyingtotaltj"), QStringLiteral("000"), ReportFilter());
    QCOMPARE(want.rows.size(), 1);
    QStringList lines = r.out.split(QLatin1Char('\n'));
    // The last element after splitting on LF is empty, so the output ends in a line break; what
    // remains is one line per column, in column order.
    QCOMPARE(lines.takeLast(), QString()); // ends with a line break
    QCOMPARE(lines.size(), want.columns.size());
    bool someFigure = false;
    for (int col = 0; col < want.columns.size(); ++col) {
        const QString name = want.columns.at(col).field;
        QVERIFY2(lines.at(col).startsWith(name + QLatin1Char('=')), qPrintable(lines.at(col)));
        const QString value = lines.at(col).mid(name.size() + 1);
        if (value.isEmpty())
            continue;
        QCOMPARE(value.toDouble(), want.rows.at(0).at(col).toDouble());
        someFigure = someFigure || value.toDouble() != 0;
    }
    QVERIFY(someFigure);
}

// Checks the exact written text for the fixture's awkward names in CSV and JSON, limited to 甲仓
// with zero stock shown so that all three goods appear.
void TestCliReport::csvAndJsonQuoting()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QVERIFY(setUp(tdb));
    const QStringList args {
        QStringLiteral("depotbegtj"), QStringLiteral("--all"), QStringLiteral("--depot"), QStringLiteral("甲仓")};
    const ReportRun csv = reportAs(tdb, QStringLiteral("000"), args);
    QCOMPARE(csv.status, 0);
    // Whole records as written: quoted where a comma, quote or line end is inside,
    // bare otherwise; the user-defined date of G2 is the stored "no date".
    const QStringList lines = csv.out.split(QStringLiteral("\r\n"));
    QCOMPARE(lines.value(0).section(QLatin1Char(','), 0, 3), QStringLiteral("F_goodcode,F_goodName,F_type,F_spec"));
    // G2's name holds a comma and quotes, so it is quoted with each inner quote doubled; its type
    // with backslashes stays bare, and its empty spec gives an empty field.
    QVERIFY2(csv.out.contains(QStringLiteral("\r\nG2,\"a,\"\"b\"\"\",\\\\五金\\小件,,")), qPrintable(csv.out));
    // G3's name keeps its line break inside the quotes, and the spec =1+1 is written as it stands,
    // with nothing added in front.
    QVERIFY2(csv.out.contains(QStringLiteral("\r\nG3,\"第一行\n第二行\",\\\\食品,=1+1,")), qPrintable(csv.out));
    QVERIFY(csv.out.endsWith(QStringLiteral("\r\n")));
    // No LF without a CR in front of it, except the one inside G3's quoted name, which is followed
    // by its second line.
    QVERIFY(!csv.out.contains(QRegularExpression(QStringLiteral("[^\r]\n(?!第二行)"))));

    const ReportRun json
        = reportAs(tdb, QStringLiteral("000"), args + QStringList {QStringLiteral("--format"), QStringLiteral("json")});
    QCOMPARE(json.status, 0);
    // In JSON the quotes and the line break are escaped and every backslash of the type is
    // doubled.
    QVERIFY2(json.out.contains(QStringLiteral("\"F_goodName\":\"a,\\\"b\\\"\"")), qPrintable(json.out));
    QVERIFY2(json.out.contains(QStringLiteral("\"F_goodName\":\"第一行\\n第二行\"")), qPrintable(json.out));
    QVERIFY2(json.out.contains(QStringLiteral("\"F_type\":\"\\\\\\\\五金\\\\小件\"")), qPrintable(json.out));
    QJsonArray rows;
    QStringList keys;
    QString error;
    QVERIFY2(readJson(json.out, rows, keys, &error), qPrintable(error));
    QCOMPARE(rows.size(), 3);
    const QJsonObject g1 = rows[0].toObject();
    QCOMPARE(g1.value(QStringLiteral("F_goodcode")).toString(), QStringLiteral("G1"));
    // G1 in 甲仓: 10 opening, plus 2.5 bought, less 1 sold, gives 11.5.
    QCOMPARE(g1.value(QStringLiteral("F_end")).toDouble(), 11.5);
    QCOMPARE(g1.value(QStringLiteral("F_ZF1")).toString(), QStringLiteral("甲级"));
    QCOMPARE(g1.value(QStringLiteral("F_SZ1")).toDouble(), 2.5);
    // The date keeps only its day part, as yyyy-MM-dd.
    QCOMPARE(g1.value(QStringLiteral("F_RQ1")).toString(), QStringLiteral("2024-03-01"));
    // G2's F_RQ1 of 1900-08-14 and its null F_SZ1 both come out as JSON null.
    QVERIFY(rows[1].toObject().value(QStringLiteral("F_RQ1")).isNull());
    QVERIFY(rows[1].toObject().value(QStringLiteral("F_SZ1")).isNull());
    // G3 was bought 4 and sold 4, so it ends at 0 and is listed only because of --all.
    QCOMPARE(rows[2].toObject().value(QStringLiteral("F_end")).toDouble(), 0.0);
}

// Each row gives the options, the filter the boxes would hold for them, a column, and the values
// that column must show.
void TestCliReport::filtersMapToTheBoxes_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<ReportFilter>("filter"); // what the boxes hold
    QTest::addColumn<QString>("field");
    QTest::addColumn<QStringList>("values"); // what that column shows; "@name": a fixture document's code

    auto f = [](const std::function<void(ReportFilter&)>& set) {
        ReportFilter r;
        set(r);
        return r;
    };
    QTest::newRow("goods code") << "depotbegtj" << utf8List({"--goods", "G1"})
                                << f([](ReportFilter& r) { r.goodCode = QStringLiteral("G1"); }) << "F_goodcode"
                                << utf8List({"G1"});
    QTest::newRow("goods name with a quote and a comma")
        << "depotbegtj" << utf8List({"--name", "a,\"b"})
        << f([](ReportFilter& r) { r.goodName = QStringLiteral("a,\"b"); }) << "F_goodcode" << utf8List({"G2"});
    // A single quote in the goods code is matched as an ordinary character; no goods code has one,
    // so the report is empty while the command still succeeds.
    QTest::newRow("a single quote matches itself, and nothing here")
        << "depotbegtj" << utf8List({"--goods", "G'"}) << f([](ReportFilter& r) { r.goodCode = QStringLiteral("G'"); })
        << "F_goodcode" << QStringList();
    QTest::newRow("category") << "depotbegtj" << utf8List({"--type", "\\\\五金"})
                              << f([](ReportFilter& r) { r.category = QStringLiteral("\\\\五金"); }) << "F_goodcode"
                              << utf8List({"G1", "G2"});
    // "1+" occurs inside G3's spec =1+1, so the plus is not a pattern character; --all is needed
    // because G3 has no stock.
    QTest::newRow("specification, zero stock shown")
        << "depotbegtj" << utf8List({"--spec", "1+", "--all"}) << f([](ReportFilter& r) {
               r.spec = QStringLiteral("1+");
               r.all = true;
           })
        << "F_goodcode" << utf8List({"G3"});
    // Without --all G3, whose stock is 0, is not listed.
    QTest::newRow("zero stock hidden") << "depotbegtj" << QStringList() << ReportFilter() << "F_goodcode"
                                       << utf8List({"G1", "G2"});
    QTest::newRow("zero stock shown") << "depotbegtj" << utf8List({"--all"}) << f([](ReportFilter& r) { r.all = true; })
                                      << "F_goodcode" << utf8List({"G1", "G2", "G3"});
    QTest::newRow("depot") << "depotchangefx" << utf8List({"--depot", "乙仓"})
                           << f([](ReportFilter& r) { r.depot = QStringLiteral("乙仓"); }) << "F_Depot"
                           << utf8List({"乙仓"});
    // With only a start date, G3, which last moved on the 10th, drops out.
    QTest::newRow("from only: rows without movement hidden")
        << "depotchangefx" << utf8List({"--from", "2024-01-11"})
        << f([](ReportFilter& r) { r.from = QDate(2024, 1, 11); }) << "F_GoodCode" << utf8List({"G1", "G2"});
    QTest::newRow("one day") << "depotdetailfx" << utf8List({"--from", "2024-01-10", "--to", "2024-01-10"})
                             << f([](ReportFilter& r) { r.from = r.to = QDate(2024, 1, 10); }) << "F_code"
                             << utf8List({"@sale"});
    // --to includes its own day: the purchase of the 5th is shown.
    QTest::newRow("to takes its own day")
        << "depotdetailfx" << utf8List({"--to", "2024-01-05"}) << f([](ReportFilter& r) { r.to = QDate(2024, 1, 5); })
        << "F_code" << utf8List({"@purchase"});
    QTest::newRow("from takes its own day")
        << "depotdetailfx" << utf8List({"--from", "2024-01-12"})
        << f([](ReportFilter& r) { r.from = QDate(2024, 1, 12); }) << "F_code" << utf8List({"@transfer"});
    // A start after the end is an empty period, not an error.
    QTest::newRow("from after to: an empty period")
        << "depotdetailfx" << utf8List({"--from", "2024-01-12", "--to", "2024-01-05"}) << f([](ReportFilter& r) {
               r.from = QDate(2024, 1, 12);
               r.to = QDate(2024, 1, 5);
           })
        << "F_code" << QStringList();
    QTest::newRow("detail by depot") << "depotdetailfx" << utf8List({"--depot", "乙仓"})
                                     << f([](ReportFilter& r) { r.depot = QStringLiteral("乙仓"); }) << "F_code"
                                     << utf8List({"@transfer"});
    // Group 0 lists G1 and G2; G3, with 0 in both F_DeptUp and F_DeptDown, is absent.
    QTest::newRow("alarm, every good with a limit")
        << "depotalarmtj" << utf8List({"--group", "0"}) << ReportFilter() << "F_goodcode" << utf8List({"G1", "G2"});
    // G1 holds 16.5 in all (15 opening, plus 2.5 bought, less 1 sold), under its F_DeptDown of 20.
    QTest::newRow("alarm, below the lower limit")
        << "depotalarmtj" << utf8List({"--group", "1"}) << f([](ReportFilter& r) { r.group = 1; }) << "F_goodcode"
        << utf8List({"G1"});
    // G2 holds 3 in all, since the transfer only moves it between depots, over its F_DeptUp of 2.
    QTest::newRow("alarm, above the upper limit")
        << "depotalarmtj" << utf8List({"--group", "2"}) << f([](ReportFilter& r) { r.group = 2; }) << "F_goodcode"
        << utf8List({"G2"});
}

// Turns each "@name" into the fixture's document code and sorts the values, then checks that the
// report built from the filter shows exactly those values in the field, and that the JSON output
// matches that report. A row passes only if the option both maps to that filter and has that
// effect.
void TestCliReport::filtersMapToTheBoxes()
{
    QFETCH(QString, key);
    QFETCH(QStringList, args);
    QFETCH(ReportFilter, filter);
    QFETCH(QString, field);
    QFETCH(QStringList, values);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QVERIFY(setUp(tdb));
    for (QString& v : values)
        if (v.startsWith(QLatin1Char('@')))
            v = m_codes.value(v.mid(1));
    values.sort();
    const ReportRun r = reportAs(
        tdb, QStringLiteral("000"), QStringList {key, QStringLiteral("--format"), QStringLiteral("json")} + args);
    QCOMPARE(r.status, 0);
    const ReportResult want = expected(key, QStringLiteral("000"), filter);
    QCOMPARE(shownValues(want, field), values);
    const QString diff = outputDiff(want, r.out, true);
    QVERIFY2(diff.isEmpty(), qPrintable(diff + QStringLiteral("\n") + r.out));
}

void TestCliReport::withoutThePriceRight_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("valueFields");
    QTest::newRow("movement summary") << "depotchangefx"
                                      << utf8List({"F_beginPrice", "F_enterPrice", "F_outPrice", "F_endPrice"});
    QTest::newRow("movement detail") << "depotdetailfx" << utf8List({"F_price", "F_totalPrice"});
    QTest::newRow("stock query") << "depotbegtj" << utf8List({"F_beginPrice", "F_endPrice"});
}

// Operator 020 has the price right and 021 does not; in 021's output each value field must be
// gone, no other column lost, and the rest must match the report built for 021.
void TestCliReport::withoutThePriceRight()
{
    QFETCH(QString, key);
    QFETCH(QStringList, valueFields);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QVERIFY(setUp(tdb));
    const ReportRun full = reportAs(tdb, QStringLiteral("020"), {key});
    const ReportRun bare = reportAs(tdb, QStringLiteral("021"), {key});
    QCOMPARE(full.status, 0);
    QCOMPARE(bare.status, 0);
    // The header is the text before the first CR LF, split on commas.
    const QStringList fullHeader = full.out.section(QStringLiteral("\r\n"), 0, 0).split(QLatin1Char(','));
    const QStringList bareHeader = bare.out.section(QStringLiteral("\r\n"), 0, 0).split(QLatin1Char(','));
    for (const QString& v : valueFields) {
        // Matched without regard to case, so the check does not depend on how a report capitalizes
        // a field name.
        QVERIFY2(fullHeader.contains(v, Qt::CaseInsensitive), qPrintable(v));
        QVERIFY2(!bareHeader.contains(v, Qt::CaseInsensitive), qPrintable(v));
    }
    // The bare header must be shorter by exactly the number of value fields, so no other column is
    // dropped with them.
    QCOMPARE(bareHeader.size(), fullHeader.size() - valueFields.size());
    const QString diff = outputDiff(expected(key, QStringLiteral("021"), ReportFilter()), bare.out, false);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

// 020 sees both depots and 022 only 甲仓, in the stock query and in the movement summary alike;
// 022's output must match the report built for 022 and never mention 乙仓.
void TestCliReport::restrictedOperator()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QVERIFY(setUp(tdb));
    const struct
    {
        const char* key;
        const char* field;
    } reports[] = {{"depotbegtj", "F_depot"}, {"depotchangefx", "F_Depot"}};
    ReportFilter showAll;
    showAll.all = true;
    for (const auto& rep : reports) {
        const QString key = QString::fromLatin1(rep.key);
        const ReportRun all = reportAs(tdb, QStringLiteral("020"), {key, QStringLiteral("--all")});
        const ReportRun own = reportAs(tdb, QStringLiteral("022"), {key, QStringLiteral("--all")});
        QCOMPARE(all.status, 0);
        QCOMPARE(own.status, 0);
        const QString field = QString::fromLatin1(rep.field);
        QCOMPARE(shownValues(expected(key, QStringLiteral("020"), showAll), field), utf8List({"乙仓", "甲仓"}));
        const ReportResult want = expected(key, QStringLiteral("022"), showAll);
        QCOMPARE(shownValues(want, field), utf8List({"甲仓"}));
        const QString diff = outputDiff(want, own.out, false);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        QVERIFY(all.out.contains(QStringLiteral("乙仓")));
        QVERIFY(!own.out.contains(QStringLiteral("乙仓")));
    }
    // Asking for another depot by name gives nothing.
    const ReportRun other = reportAs(
        tdb, QStringLiteral("022"), {QStringLiteral("depotbegtj"), QStringLiteral("--depot"), QStringLiteral("乙仓")});
    QCOMPARE(other.status, 0);
    // A single CR LF means the header alone: naming another depot gives no rows rather than an
    // error.
    QCOMPARE(other.out.count(QStringLiteral("\r\n")), 1);
}

// 023's role holds action 703 only, so the stock query is refused with status 2, nothing on
// standard output and the rights text of action 705 on standard error, while the movement summary
// still opens.
void TestCliReport::roleWithoutTheWindow()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QVERIFY(setUp(tdb));
    const ReportRun refused = reportAs(tdb, QStringLiteral("023"), {QStringLiteral("depotbegtj")});
    QCOMPARE(refused.status, 2);
    QVERIFY(refused.out.isEmpty());
    QCOMPARE(refused.err.trimmed(), Rights::actionText(705));
    // The same role opens the movement summary.
    QCOMPARE(reportAs(tdb, QStringLiteral("023"), {QStringLiteral("depotchangefx")}).status, 0);
}

// Each row is a report command line that must fail as bad input, with the given text somewhere in
// the message.
void TestCliReport::badInput_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message"); // a part of the message
    QTest::newRow("unknown key") << utf8List({"nosuch"}) << "unknown report: nosuch";
    QTest::newRow("no key") << utf8List({"--all"}) << "no report key";
    QTest::newRow("two keys") << utf8List({"depotbegtj", "depotalarmtj"}) << "one report key";
    QTest::newRow("unknown option") << utf8List({"depotbegtj", "--colour", "red"}) << "unknown option: --colour";
    // A value must follow as its own argument; --goods=G1 is taken as an unknown option.
    QTest::newRow("option with its value joined")
        << utf8List({"depotbegtj", "--goods=G1"}) << "unknown option: --goods=G1";
    QTest::newRow("missing value") << utf8List({"depotbegtj", "--goods"}) << "missing value for --goods";
    QTest::newRow("month 13") << utf8List({"depotchangefx", "--from", "2026-13-01"}) << "2026-13-01";
    QTest::newRow("day first") << utf8List({"depotchangefx", "--to", "13/12/2026"}) << "13/12/2026";
    // Dates must be exactly yyyy-MM-dd and a real calendar day, so a one-digit month, a day-first
    // date, a date with a time and 30 February are all refused.
    QTest::newRow("one-digit month") << utf8List({"depotchangefx", "--to", "2026-1-05"}) << "2026-1-05";
    QTest::newRow("a date and a time") << utf8List({"depotchangefx", "--to", "2026-01-05 10:00:00"})
                                       << "2026-01-05 10:00:00";
    QTest::newRow("30 February") << utf8List({"depotchangefx", "--from", "2026-02-30"}) << "2026-02-30";
    // --group takes a whole number of 0 or more, and --page a whole number.
    QTest::newRow("group not a number") << utf8List({"depotalarmtj", "--group", "x"}) << "--group";
    QTest::newRow("group below zero") << utf8List({"depotalarmtj", "--group", "-1"}) << "--group";
    QTest::newRow("page not whole") << utf8List({"depotalarmtj", "--page", "1.5"}) << "--page";
    QTest::newRow("unknown format") << utf8List({"depotbegtj", "--format", "xml"}) << "unknown format: xml";
}

// No fixture is loaded: each row must fail with status 1 on its arguments, print nothing to
// standard output and name the problem on standard error.
void TestCliReport::badInput()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    const ReportRun r = reportAs(tdb, QStringLiteral("000"), args);
    QCOMPARE(r.status, 1);
    QVERIFY(r.out.isEmpty());
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
}

// With the tables the stock query reads gone, the command must end with status 3, no output and a
// message on standard error.
void TestCliReport::databaseError()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QVERIFY(setUp(tdb));
    // The view goes first, as PostgreSQL refuses to drop a table while a view depends on it.
    QVERIFY(tdb.connection().exec(QStringLiteral("drop view chaixiezuzhuang")));
    QVERIFY(tdb.connection().exec(QStringLiteral("drop table DepotD")));
    // The stock query reads the stock balance alone.
    QVERIFY(tdb.connection().exec(QStringLiteral("drop table StockBalance")));
    const ReportRun r = reportAs(tdb, QStringLiteral("000"), {QStringLiteral("depotbegtj")});
    QCOMPARE(r.status, 3);
    QVERIFY(r.out.isEmpty());
    QVERIFY(!r.err.trimmed().isEmpty());
}

// Pairs of a value and the exact text CliApp::number must give for it.
void TestCliReport::numbersArePlainDecimals_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 12.0 << "12";
    QTest::newRow("half") << 12.5 << "12.5";
    QTest::newRow("negative") << -2.25 << "-2.25";
    // Negative zero is printed without its sign.
    QTest::newRow("negative zero") << -0.0 << "0";
    // 0.1 + 0.2 is 0.30000000000000004 as a double; rounded to 15 significant digits it gives 0.3.
    QTest::newRow("sum noise") << 0.1 + 0.2 << "0.3";
    // A third to 15 significant digits: 0.333333333333333.
    QTest::newRow("a third") << 1.0 / 3 << "0.333333333333333";
    QTest::newRow("small") << 0.00001 << "0.00001";
    QTest::newRow("small with digits") << -0.000012345 << "-0.000012345";
    QTest::newRow("large") << 1e15 << "1000000000000000";
    // Large values are written out in full, with no exponent.
    QTest::newRow("very large") << 1.5e20 << "150000000000000000000";
    // 12345678901234567 rounds to 15 significant digits, 123456789012346, and the remaining places
    // are written as zeros.
    QTest::newRow("large with digits") << 12345678901234567.0 << "12345678901234600";
}

// Checks the formatter directly, with no database and no command run.
void TestCliReport::numbersArePlainDecimals()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(CliApp::number(value), text);
}

QTEST_GUILESS_MAIN(TestCliReport)
#include "tst_clireport.moc"
