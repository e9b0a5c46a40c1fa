// kelmora-test: pg
#include "app/backgroundtask.h"
#include "app/messenger.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "cli/cliapp.h"
#include "data/datamodule.h"
#include "data/export/biff8writer.h"
#include "data/export/exporttable.h"
#include "data/export/xlsxexport.h"
#include "data/workbook/workbookreader.h"
#include "documents/documentstore.h"
#include "import/importmapping.h"
#include "import/importsamples.h"
#include "import/importservice.h"
#include "support/docfixture.h"
#include "support/rawvalues.h"
#include "support/scriptedmessenger.h"
#include "support/testdatabase.h"
#include "support/testsession.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <atomic>

namespace {
// Rows as one text, column names in lower case (PostgreSQL folds them).
QString rowsText(const QSqlDatabase& db, const QString& sql)
{
    // rawRows gives each row as space-separated name=value cells; only the name before '=' of a
    // cell starting with F_ is lowered, so PostgreSQL and SQLite results compare alike while
    // values keep their case.
    QStringList rows = rawRows(db, sql);
    for (QString& r : rows) {
        QStringList cells = r.split(QLatin1Char(' '));
        for (QString& c : cells) {
            const qsizetype eq = c.indexOf(QLatin1Char('='));
            // eq > 0 leaves alone a piece that starts with '=' and any piece without one, such as
            // the later words of a value holding spaces, which are rejoined unchanged.
            if (eq > 0 && c.startsWith(QLatin1String("F_"), Qt::CaseInsensitive))
                c = c.left(eq).toLower() + c.mid(eq);
        }
        r = cells.join(QLatin1Char(' '));
    }
    // One row per line, in the order the query returned them.
    return rows.join(QLatin1Char('\n'));
}

// Writes a workbook with one sheet: the title row, then the rows (numbers stay
// numbers, so the reader's number text is what gets imported).
QString writeBook(const QString& dir, const QString& format, const QStringList& titles, const QList<QVariantList>& rows,
    const QString& sheet = QStringLiteral("Sheet1"))
{
    // Each title becomes an export column with an empty second member.
    QList<ExportTable::Column> cols;
    for (const QString& t : titles)
        cols << ExportTable::Column {t, QString()};
    const ExportTable table = ExportTable::fromRows(cols, rows);
    // The file is always named book.<format> inside the given directory, so a second call in the
    // same directory replaces the first file.
    const QString path = dir + QStringLiteral("/book.") + format;
    QString err;
    // xls goes through Biff8Writer into memory and is written out here; any other format is
    // written by XlsxExport directly.
    if (format == QLatin1String("xls")) {
        QByteArray bytes;
        if (!Biff8Writer::workbook(table, &bytes, &err, sheet))
            return QString();
        QFile f(path);
        // A short write counts as failure; every failure returns an empty path and err is dropped,
        // so callers only check the path.
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return QString();
    } else if (!XlsxExport::write(table, path, &err)) {
        return QString();
    }
    return path;
}

// Every title of the stored goods mapping, so the sheet imports as it stands.
const QStringList goodsTitles {QStringLiteral("货品编码"), QStringLiteral("货品名称"), QStringLiteral("货品类型"),
    QStringLiteral("商品规格"), QStringLiteral("计量单位"), QStringLiteral("货品条码"), QStringLiteral("成本价"),
    QStringLiteral("参考售价"), QStringLiteral("期初数量"), QStringLiteral("库存上限"), QStringLiteral("库存下限"),
    QStringLiteral("产地"), QStringLiteral("备注")};
// Index of the cost price title in goodsTitles and of the matching cell in each goodsRows row.
constexpr int goodsPriceColumn = 6;
// Index of the opening quantity title and cell, removed as a whole column in one preview case.
constexpr int goodsAmountColumn = 8;

// Three goods: the first fills every cell with numbers as numbers, the second leaves several cells
// empty and has quotes in its remark, the third has a name full of quote, semicolon and comment
// characters that must be stored verbatim.
QList<QVariantList> goodsRows()
{
    // A null string, used for each empty cell.
    const QString none;
    return {
        {QStringLiteral("HP0001"), QStringLiteral("农夫山泉550ml"), QStringLiteral("\\\\食品饮料"),
            QStringLiteral("550ml*24"), QStringLiteral("箱"), QStringLiteral("6921168509256"), 28.5, 36, 40, 200, 10,
            QStringLiteral("浙江"), none},
        {QStringLiteral("HP0002"), QStringLiteral("老干妈风味豆豉"), none, QStringLiteral("280g"), QStringLiteral("瓶"),
            none, 7.2, 9.8, none, none, none, none, QStringLiteral("O'Brien's \"特价\"")},
        {QStringLiteral("HP0003"), QStringLiteral("x'); delete from t_goods; --"), none, none, QStringLiteral("个"),
            none, 1, 2, 3, none, none, none, none},
    };
}

const QStringList partnerTitles {QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("联系人"),
    QStringLiteral("手机"), QStringLiteral("地址"), QStringLiteral("期初欠款")};

// The second partner has quotes in its name and empty address and opening balance cells.
QList<QVariantList> partnerRows()
{
    return {
        {QStringLiteral("K001"), QStringLiteral("杭州恒达商贸有限公司"), QStringLiteral("王丽"),
            QStringLiteral("13805710001"), QStringLiteral("杭州市拱墅区湖墅南路88号"), 1200.5},
        {QStringLiteral("K002"), QStringLiteral("宁波'海曙'百货"), QStringLiteral("陈强"),
            QStringLiteral("13905740002"), QString(), QString()},
    };
}

// Reads, maps and previews a workbook with the stored mapping.
bool previewOf(const QString& path, const QString& table, ImportPreview* preview, ImportMapping* mapping = nullptr)
{
    ImportSheet sheet;
    QString err;
    // Reads the first sheet of the workbook.
    if (!ImportService::readSheet(path, 0, &sheet, &err))
        return false;
    ImportMapping m;
    // The stored mapping must load even when a replacement mapping is given, so a broken
    // cfg_import still fails here.
    if (!ImportMapping::load(testContext(), table, &m))
        return false;
    // The given mapping replaces the stored one entirely.
    if (mapping)
        m = *mapping;
    // Columns the sheet does not have are cleared, as the operator would.
    for (ImportMapping::Row& r : m.rows())
        if (!sheet.columns.contains(r.excelColumn))
            r.excelColumn.clear();
    QString bad;
    // The name of a bad column is dropped; only PreviewResult::Done counts as success.
    return ImportService::buildPreview(sheet, m, preview, &bad) == ImportService::PreviewResult::Done;
}

// Builds a preview directly, skipping workbook and mapping, for tests of the import rules alone.
ImportPreview previewFromRows(const QStringList& fields, const QList<QStringList>& rows)
{
    ImportPreview p;
    p.fields = fields;
    // Captions equal the field names, so refusal lines name fields such as F_EnterPrice.
    p.captions = fields;
    p.rows = rows;
    // Sheet row numbers start at 2, after the title row: preview row i is reported as row i + 2,
    // so the third data row appears as row 4.
    for (int i = 0; i < rows.size(); ++i)
        p.sheetRows << i + 2;
    return p;
}

qint64 countOf(const QString& sql)
{
    // Reads a single integer result through the shared data module.
    return dm().GetSqlInt(sql);
}

// G1 cost 8 by its opening stock of 10 in 总仓库, sale price 15; G2 nothing in stock.
void linesFixture(Connection& c)
{
    // G1 has a type with backslashes, a spec and an origin; G2 has only the basic columns.
    QVERIFY(
        c.exec(QStringLiteral("insert into t_goods(F_Code,F_Name,F_Type,F_Spec,F_Unit,F_EnterPrice,F_SalePrice,"
                              "F_Flag,F_address) values('G1','可口可乐330ml','\\\\食品饮料\\饮料','330ml','罐',8,15,"
                              "0,'上海')")));
    QVERIFY(c.exec(QStringLiteral("insert into t_goods(F_Code,F_Name,F_Unit,F_EnterPrice,F_SalePrice,F_Flag) "
                                  "values('G2','雪碧330ml','罐',6,12,0)")));
    // G1's opening stock: 10 at 8, totalling 80, in the depot the line tests use.
    QVERIFY(c.exec(QStringLiteral("insert into t_begDept(F_Depot,F_GoodCode,F_Amount,F_Price,F_totalPrice) "
                                  "values('总仓库','G1',10,8,80)")));
}

Document linesDoc(int kind)
{
    // A numbered document of the given kind for that depot, partner and code.
    return DocFixture::numbered(
        kind, QStringLiteral("总仓库"), QStringLiteral("杭州恒达商贸有限公司"), QStringLiteral("XSD20240115001"));
}
} // namespace

class TestImport : public DocTestCase
{
    Q_OBJECT
public:
    TestImport()
        : DocTestCase({.fixedDay = false})
    { }

private slots:
    void goodsWithOpeningStock_data();
    void goodsWithOpeningStock();
    void partners_data();
    void partners();
    void mappingChangeIsNotStored();
    void badMappingRowIsLeftOut();
    void duplicatesRefused_data();
    void duplicatesRefused();
    void rowsRefused_data();
    void rowsRefused();
    void previewStopsAtBadColumn_data();
    void previewStopsAtBadColumn();
    void failureMidwayLeavesNothing();
    void cancelOnWorkerLeavesNothing_data();
    void cancelOnWorkerLeavesNothing();
    void rightsDecided_data();
    void rightsDecided();
    void unreadableSheets_data();
    void unreadableSheets();
    void documentLines_data();
    void documentLines();
    void stocktakingLines();
    void linesRefused();
    void commandLine();
    void samplesImportIntoDemo_data();
    void samplesImportIntoDemo();
};

void TestImport::goodsWithOpeningStock_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("xls") << QStringLiteral("xls");
    QTest::newRow("xlsx") << QStringLiteral("xlsx");
}

// Imports three goods from a workbook of the given format and checks both the goods rows and one
// opening-stock line for each.
void TestImport::goodsWithOpeningStock()
{
    QFETCH(QString, format);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QTemporaryDir dir;
    // An empty path means the workbook could not be written.
    const QString path = writeBook(dir.path(), format, goodsTitles, goodsRows());
    QVERIFY(!path.isEmpty());
    ImportPreview preview;
    QVERIFY(previewOf(path, QStringLiteral("t_goods"), &preview));
    QCOMPARE(preview.rows.size(), 3);
    // Type 2 imports goods; the depot given receives the opening-stock lines.
    const ImportOutcome o = ImportService::importMaster(testContext(), 2, preview, QStringLiteral("总仓库"));
    QVERIFY2(o.done(), qPrintable(o.message));
    QCOMPARE(o.imported, 3);
    const QSqlDatabase db = tdb.connection().db();
    // All three rows are present, including the one whose name looks like a statement, stored
    // verbatim, which also shows the table was not emptied.
    QCOMPARE(rowsText(db,
                 QStringLiteral("select F_Code, F_Name, F_Spec, F_Unit, F_Mem, F_Flag from t_goods order by F_Code")),
        QStringList(
            {QStringLiteral("f_code=HP0001 f_name=农夫山泉550ml f_spec=550ml*24 f_unit=箱 f_mem= f_flag=0"),
                QStringLiteral(
                    "f_code=HP0002 f_name=老干妈风味豆豉 f_spec=280g f_unit=瓶 f_mem=O'Brien's \"特价\" f_flag=0"),
                QStringLiteral("f_code=HP0003 f_name=x'); delete from t_goods; -- f_spec= f_unit=个 f_mem= f_flag=0")})
            .join(QLatin1Char('\n')));
    QSqlQuery q(db);
    // Joins each good to its opening line so prices and quantities can be checked together.
    QVERIFY(q.exec(QStringLiteral("select g.F_Code, g.F_EnterPrice, g.F_SalePrice, g.F_BegAmount, d.F_Depot, "
                                  "d.F_Amount, d.F_Price, d.F_totalPrice from t_goods g join t_begDept d on "
                                  "d.F_GoodCode = g.F_Code order by g.F_Code")));
    struct Expect
    {
        double enter, sale, amount;
    };
    // The second good has no opening quantity: it still gets its line, with 0.
    const Expect expected[] = {{28.5, 36, 40}, {7.2, 9.8, 0}, {1, 2, 3}};
    for (const Expect& e : expected) {
        QVERIFY(q.next());
        // Cost price comes from the cost column, sale price from the reference price column.
        QCOMPARE(q.value(1).toDouble(), e.enter);
        QCOMPARE(q.value(2).toDouble(), e.sale);
        // The opening quantity is stored on the good and again on its depot line.
        QCOMPARE(q.value(3).toDouble(), e.amount);
        QCOMPARE(q.value(4).toString(), QStringLiteral("总仓库"));
        QCOMPARE(q.value(5).toDouble(), e.amount);
        // The line's price is the cost price and its total is quantity × cost: 40 × 28.5 = 1140
        // for the first good.
        QCOMPARE(q.value(6).toDouble(), e.enter);
        QCOMPARE(q.value(7).toDouble(), e.amount * e.enter);
    }
    // Exactly one opening line per good, none extra.
    QVERIFY(!q.next());
}

void TestImport::partners_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("type");
    // Type 0 imports suppliers and type 1 clients, into the same table.
    QTest::newRow("suppliers xls") << QStringLiteral("xls") << 0;
    QTest::newRow("clients xls") << QStringLiteral("xls") << 1;
    QTest::newRow("suppliers xlsx") << QStringLiteral("xlsx") << 0;
    QTest::newRow("clients xlsx") << QStringLiteral("xlsx") << 1;
}

void TestImport::partners()
{
    QFETCH(QString, format);
    QFETCH(int, type);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QTemporaryDir dir;
    const QString path = writeBook(dir.path(), format, partnerTitles, partnerRows());
    ImportPreview preview;
    QVERIFY(previewOf(path, QStringLiteral("t_client"), &preview));
    // Partners take no depot.
    const ImportOutcome o = ImportService::importMaster(testContext(), type, preview, QString());
    QVERIFY2(o.done(), qPrintable(o.message));
    QCOMPARE(o.imported, 2);
    // F_operFlag records the kind imported; F_UseFlag is 0 for every row.
    QCOMPARE(rowsText(tdb.connection().db(),
                 QStringLiteral("select F_Code, F_Name, F_LinkMan, F_HandPhone, F_Address, F_operFlag, F_UseFlag from "
                                "t_client order by F_Code")),
        QStringList(
            {QStringLiteral("f_code=K001 f_name=杭州恒达商贸有限公司 f_linkman=王丽 f_handphone=13805710001 "
                            "f_address=杭州市拱墅区湖墅南路88号 f_operflag=%1 f_useflag=0")
                    .arg(type),
                QStringLiteral(
                    "f_code=K002 f_name=宁波'海曙'百货 f_linkman=陈强 f_handphone=13905740002 f_address= f_operflag=%1 "
                    "f_useflag=0")
                    .arg(type)})
            .join(QLatin1Char('\n')));
    // The opening balance column is stored in F_BegPrice.
    QCOMPARE(dm().GetSqlFloat(QStringLiteral("select F_BegPrice from t_client where F_Code = 'K001'")), 1200.5);
    // The same codes for the other kind are no duplicates.
    const ImportOutcome other = ImportService::importMaster(testContext(), 1 - type, preview, QString());
    QVERIFY2(other.done(), qPrintable(other.message));
    QCOMPARE(countOf(QStringLiteral("select count(*) from t_client")), 4);
}

void TestImport::mappingChangeIsNotStored()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QTemporaryDir dir;
    QStringList titles = goodsTitles;
    // Renames the title mapped to F_Name so the stored mapping no longer finds it.
    titles[1] = QStringLiteral("品名");
    const QString path = writeBook(dir.path(), QStringLiteral("xls"), titles, goodsRows());
    // Snapshot of the stored mappings, compared at the end.
    const QStringList before = rawRows(tdb.connection().db(), QStringLiteral("select * from cfg_import order by F_ID"));

    ImportMapping m;
    QVERIFY(ImportMapping::load(testContext(), QStringLiteral("t_goods"), &m));
    // With the stored mapping the renamed column is missing.
    ImportPreview preview;
    ImportSheet sheet;
    QString err, bad;
    QVERIFY(ImportService::readSheet(path, 0, &sheet, &err));
    // buildPreview fails and reports the title the mapping expected.
    QCOMPARE(ImportService::buildPreview(sheet, m, &preview, &bad), ImportService::PreviewResult::Failed);
    QCOMPARE(bad, QStringLiteral("货品名称"));
    // setExcelColumn finds a mapping row by its sheet title and points it at the renamed column.
    QVERIFY(m.setExcelColumn(QStringLiteral("货品名称"), QStringLiteral("品名")));
    // A lower-case field name also finds the row; an empty column stops F_Spec from being
    // imported, so it stays empty below.
    QVERIFY(m.setExcelColumn(QStringLiteral("f_spec"), QString())); // by column name, not imported
    QCOMPARE(ImportService::buildPreview(sheet, m, &preview, &bad), ImportService::PreviewResult::Done);
    QVERIFY(ImportService::importMaster(testContext(), 2, preview, QStringLiteral("总仓库")).done());
    QCOMPARE(dm().GetSqlStr(QStringLiteral("select F_Name from t_goods where F_Code = 'HP0002'")),
        QStringLiteral("老干妈风味豆豉"));
    QCOMPARE(dm().GetSqlStr(QStringLiteral("select F_Spec from t_goods where F_Code = 'HP0001'")), QString());

    // The edits made to the in-memory mapping were not written back: cfg_import is unchanged row
    // for row.
    QCOMPARE(rawRows(tdb.connection().db(), QStringLiteral("select * from cfg_import order by F_ID")), before);
    ImportMapping again;
    QVERIFY(ImportMapping::load(testContext(), QStringLiteral("t_goods"), &again));
    // A fresh load still expects the original title.
    QCOMPARE(again.rows()[again.indexOfField(QStringLiteral("F_Name"))].excelColumn, QStringLiteral("货品名称"));
}

void TestImport::badMappingRowIsLeftOut()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    // A stored field name that is not a plain column name, inserted with a bound parameter.
    const QString evil = QStringLiteral("F_Name) values ('x'); drop table t_client; --");
    QVERIFY(tdb.connection().exec(QStringLiteral("insert into cfg_import (F_tablename, F_iFlag, S_Field, F_FieldName, "
                                                 "F_Field) values ('t_client', 1, :s, '坏', '名称')"),
        {{QStringLiteral("s"), evil}}));
    // F_ID is a real column but is also left out of the mapping.
    QVERIFY(tdb.connection().exec(QStringLiteral("insert into cfg_import (F_tablename, F_iFlag, S_Field, F_FieldName, "
                                                 "F_Field) values ('t_client', 1, 'F_ID', '标识', '编号')")));
    ImportMapping m;
    QStringList skipped;
    QVERIFY(ImportMapping::load(testContext(), QStringLiteral("t_client"), &m, &skipped));
    // Both rejected names are reported, in stored order.
    QCOMPARE(skipped, QStringList({evil, QStringLiteral("F_ID")}));
    QCOMPARE(m.indexOfField(QStringLiteral("F_ID")), -1);
    QTemporaryDir dir;
    ImportPreview preview;
    QVERIFY(previewOf(writeBook(dir.path(), QStringLiteral("xls"), partnerTitles, partnerRows()),
        QStringLiteral("t_client"), &preview));
    // A preview naming a column the table lacks is refused before any statement.
    ImportPreview forged = preview;
    // A preview whose first field is not a column of the table.
    forged.fields[0] = evil;
    // The forged preview is refused outright, and the count check below shows nothing was written.
    QCOMPARE(ImportService::importMaster(testContext(), 1, forged, QString()).result, ServiceResult::Refused);
    // The genuine preview still imports, and two rows show the table is intact.
    QVERIFY(ImportService::importMaster(testContext(), 1, preview, QString()).done());
    QCOMPARE(countOf(QStringLiteral("select count(*) from t_client")), 2);
}

void TestImport::duplicatesRefused_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("stored"); // a code already in the database, or ""
    QTest::addColumn<QList<QStringList>>("rows"); // code, name
    QTest::addColumn<QStringList>("expected"); // every refusal line

    // Codes repeat at preview rows 2 and 3, sheet rows 4 and 5, duplicating sheet rows 2 and 3.
    const QList<QStringList> repeated
        = {{QStringLiteral("A0001"), QStringLiteral("甲")}, {QStringLiteral("A0002"), QStringLiteral("乙")},
            {QStringLiteral("A0001"), QStringLiteral("丙")}, {QStringLiteral("A0002"), QStringLiteral("丁")}};
    QTest::newRow("goods within the sheet") << 2 << QString() << repeated
                                            << QStringList {QStringLiteral("第4行：货品编号“A0001”与第2行重复"),
                                                   QStringLiteral("第5行：货品编号“A0002”与第3行重复")};
    // The code already stored is refused at its sheet row, 3.
    QTest::newRow("goods already stored") << 2 << QStringLiteral("A0002")
                                          << QList<QStringList> {{QStringLiteral("A0001"), QStringLiteral("甲")},
                                                 {QStringLiteral("A0002"), QStringLiteral("乙")}}
                                          << QStringList {QStringLiteral("第3行：货品编号“A0002”已经存在")};
    QTest::newRow("clients within the sheet") << 1 << QString() << repeated
                                              << QStringList {QStringLiteral("第4行：客户编号“A0001”与第2行重复"),
                                                     QStringLiteral("第5行：客户编号“A0002”与第3行重复")};
    // Type 0 is checked against a stored supplier with the same code.
    QTest::newRow("suppliers already stored")
        << 0 << QStringLiteral("A0001") << QList<QStringList> {{QStringLiteral("A0001"), QStringLiteral("甲")}}
        << QStringList {QStringLiteral("第2行：供应商编号“A0001”已经存在")};
}

void TestImport::duplicatesRefused()
{
    QFETCH(int, type);
    QFETCH(QString, stored);
    QFETCH(QList<QStringList>, rows);
    QFETCH(QStringList, expected);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    if (!stored.isEmpty()) {
        // A stored partner is given the same F_operFlag as the import, since duplicates are only
        // sought within one kind.
        const QString sql = type == 2
            ? QStringLiteral("insert into t_goods (F_Code, F_Name) values (:c, '旧')")
            : QStringLiteral("insert into t_client (F_Code, F_Name, F_operFlag) values (:c, '旧', %1)").arg(type);
        QVERIFY(tdb.connection().exec(sql, {{QStringLiteral("c"), stored}}));
    }
    const QString table = type == 2 ? QStringLiteral("t_goods") : QStringLiteral("t_client");
    // Row count before, to prove the refused import changed nothing.
    const QString before
        = rawRows(tdb.connection().db(), QStringLiteral("select count(*) from ") + table).join(QLatin1Char(','));
    const ImportOutcome o = ImportService::importMaster(testContext(), type,
        previewFromRows({QStringLiteral("F_Code"), QStringLiteral("F_Name")}, rows), QStringLiteral("总仓库"));
    // Every duplicate is collected before refusing: each one gets its own line.
    QCOMPARE(o.result, ServiceResult::Refused);
    QStringList got;
    for (const ImportRefusal& r : o.refusals)
        got << ImportService::refusalLine(r);
    QCOMPARE(got, expected);
    // The message is the refusal head followed by every refusal line.
    QVERIFY(o.message.startsWith(ImportService::refusedHeadText()));
    for (const QString& line : expected)
        QVERIFY(o.message.contains(line));
    QCOMPARE(
        rawRows(tdb.connection().db(), QStringLiteral("select count(*) from ") + table).join(QLatin1Char(',')), before);
    // No opening-stock line is written either, though a depot was given.
    QCOMPARE(countOf(QStringLiteral("select count(*) from t_begDept")), 0);
}

void TestImport::rowsRefused_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<QStringList>("expected");
    const QStringList goods {QStringLiteral("F_Code"), QStringLiteral("F_Name"), QStringLiteral("F_EnterPrice")};
    // A comma is neither read as a decimal point nor as a group separator here; text that is not a
    // number is refused.
    QTest::newRow("number edited into text")
        << 2 << goods
        << QList<QStringList> {{QStringLiteral("A0001"), QStringLiteral("甲"), QStringLiteral("1,5")},
               {QStringLiteral("A0002"), QStringLiteral("乙"), QStringLiteral("二十")}}
        << QStringList {QStringLiteral("第2行：F_EnterPrice：“1,5”不是数字"),
               QStringLiteral("第3行：F_EnterPrice：“二十”不是数字")};
    // Code and name are each required once a row has any value in them.
    QTest::newRow("code or name missing")
        << 1 << QStringList {QStringLiteral("F_Code"), QStringLiteral("F_Name"), QStringLiteral("F_Phone")}
        << QList<QStringList> {{QString(), QStringLiteral("甲"), QString()},
               {QStringLiteral("K9"), QString(), QString()},
               // neither code nor name: no record, skipped
               {QString(), QString(), QStringLiteral("0571-1")}}
        << QStringList {QStringLiteral("第2行：客户编号不能为空"), QStringLiteral("第3行：客户名称不能为空")};
    // 51 characters against a limit of 50; the refusal line quotes the value shortened to 20
    // characters.
    QTest::newRow("text too long") << 0 << QStringList {QStringLiteral("F_Code"), QStringLiteral("F_Name")}
                                   << QList<QStringList> {{QString(51, QLatin1Char('9')), QStringLiteral("甲")}}
                                   << QStringList {
                                          QStringLiteral("第2行：F_Code：“99999999999999999999”太长，最多50个字符")};
    // The rule every writer applies: a barcode in the quantity column, a price
    // beyond what money holds, an opening value quantity × price beyond it, a
    // control character in a name.
    QTest::newRow("values out of range")
        << 2
        << QStringList {QStringLiteral("F_Code"), QStringLiteral("F_Name"), QStringLiteral("F_BegAmount"),
               QStringLiteral("F_EnterPrice")}
        << QList<QStringList> {{QStringLiteral("A0001"), QStringLiteral("甲"), QStringLiteral("6901234567892"),
                                   QString()},
               {QStringLiteral("A0002"), QStringLiteral("乙"), QString(), QStringLiteral("1000000000000000")},
               {QStringLiteral("A0003"), QStringLiteral("丙"), QStringLiteral("100000000000"),
                   QStringLiteral("100000")},
               {QStringLiteral("A0004"), QStringLiteral("丁\x01"), QString(), QString()}}
        << QStringList {
               QStringLiteral("第2行：F_BegAmount：“6901234567892”超出允许范围，绝对值须小于1,000,000,000,000"),
               QStringLiteral("第3行：F_EnterPrice：“1000000000000000”超出允许范围，绝对值须小于1,000,000,000,000,000"),
               QStringLiteral("第4行：期初金额（数量×单价）超出允许范围，绝对值须小于1,000,000,000,000,000"),
               QStringLiteral("第5行：F_Name：“丁?”含有不允许的控制字符（U+0001）")};
    // The bound is on the absolute value, so a large negative balance is refused as well.
    QTest::newRow("opening balance out of range")
        << 1 << QStringList {QStringLiteral("F_Code"), QStringLiteral("F_Name"), QStringLiteral("F_BegPrice")}
        << QList<QStringList> {{QStringLiteral("K1"), QStringLiteral("甲"), QStringLiteral("-1000000000000000")}}
        << QStringList {
               QStringLiteral("第2行：F_BegPrice：“-1000000000000000”超出允许范围，绝对值须小于1,000,000,000,000,000")};
}

// Adds one valid row in front of the bad ones and checks the whole import is refused and writes
// nothing.
void TestImport::rowsRefused()
{
    QFETCH(int, type);
    QFETCH(QStringList, fields);
    QFETCH(QList<QStringList>, rows);
    QFETCH(QStringList, expected);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    // A good row beside the bad ones: the import lands whole or not at all.
    ImportPreview p = previewFromRows(fields, rows);
    // A row with only code and name filled, valid for every type; its sheet row is set to 99 so it
    // cannot match a refusal line.
    QStringList good(fields.size());
    good[0] = QStringLiteral("OK0001");
    good[1] = QStringLiteral("好");
    p.rows.prepend(good);
    p.sheetRows.prepend(99);
    const ImportOutcome o = ImportService::importMaster(testContext(), type, p, QStringLiteral("总仓库"));
    QCOMPARE(o.result, ServiceResult::Refused);
    QStringList got;
    for (const ImportRefusal& r : o.refusals)
        got << ImportService::refusalLine(r);
    QCOMPARE(got, expected);
    // Both tables are checked because the type decides which one would receive rows.
    QCOMPARE(countOf(QStringLiteral("select count(*) from t_goods")), 0);
    QCOMPARE(countOf(QStringLiteral("select count(*) from t_client")), 0);
}

void TestImport::previewStopsAtBadColumn_data()
{
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QList<QVariantList>>("rows");
    QTest::addColumn<QString>("bad");
    // -1 where the preview is expected to fail; the count is not read then.
    QTest::addColumn<int>("previewRows"); // rows mapped when the sheet is read right
    QList<QVariantList> rows = goodsRows();
    QList<QVariantList> textPrice = rows;
    // Text in a number cell of the second good is refused, and the cost price title is named.
    textPrice[1][goodsPriceColumn] = QStringLiteral("七块二");
    QTest::newRow("text in a number column") << goodsTitles << textPrice << QStringLiteral("成本价") << -1;
    // Drops the opening quantity title and the matching cell of every row, so a mapped column is
    // missing.
    QStringList missing = goodsTitles;
    missing.removeAt(goodsAmountColumn);
    QList<QVariantList> shorter = rows;
    for (QVariantList& r : shorter)
        r.removeAt(goodsAmountColumn);
    QTest::newRow("mapped column missing") << missing << shorter << QStringLiteral("期初数量") << -1;
    // Blank rows and rows whose mapped cells are empty are no rows of the preview.
    QList<QVariantList> gaps = rows;
    gaps.insert(1, QVariantList(goodsTitles.size()));
    QStringList extra = goodsTitles;
    extra << QStringLiteral("不导入");
    for (QVariantList& r : gaps)
        r << QString();
    QVariantList onlyExtra(goodsTitles.size());
    onlyExtra << QStringLiteral("只有这一格");
    gaps.insert(2, onlyExtra);
    QTest::newRow("blank rows dropped") << extra << gaps << QString() << 3;
}

void TestImport::previewStopsAtBadColumn()
{
    QFETCH(QStringList, titles);
    QFETCH(QList<QVariantList>, rows);
    QFETCH(QString, bad);
    QFETCH(int, previewRows);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QTemporaryDir dir;
    const QString path = writeBook(dir.path(), QStringLiteral("xls"), titles, rows);
    ImportSheet sheet;
    QString err, badColumn;
    QVERIFY2(ImportService::readSheet(path, 0, &sheet, &err), qPrintable(err));
    ImportMapping m;
    QVERIFY(ImportMapping::load(testContext(), QStringLiteral("t_goods"), &m));
    ImportPreview p;
    const auto r = ImportService::buildPreview(sheet, m, &p, &badColumn);
    if (bad.isEmpty()) {
        QVERIFY2(r == ImportService::PreviewResult::Done, qPrintable(badColumn));
        QCOMPARE(p.rows.size(), previewRows);
        // The sheet holds good 1, blank, extra-only, good 2, good 3 at rows 2 to 6; only 2, 5 and
        // 6 remain.
        QCOMPARE(p.sheetRows, QList<int>({2, 5, 6}));
    } else {
        QCOMPARE(r, ImportService::PreviewResult::Failed);
        QCOMPARE(badColumn, bad);
        // previewFailText builds the user message around the bad column's title.
        QCOMPARE(ImportService::previewFailText(badColumn),
            QStringLiteral("字段“") + bad + QStringLiteral("”出错，导入失败！"));
    }
}

void TestImport::failureMidwayLeavesNothing()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    // Every statement of the test goes through this one connection.
    Connection& c = tdb.connection();
    // The opening line of the second good cannot be written.
    if (tdb.isPostgres()) {
        QVERIFY(c.exec(QStringLiteral("create function kelmora_fail_line() returns trigger as $$ begin if "
                                      "new.F_GoodCode = 'HP0002' then raise exception 'line refused'; end if; return "
                                      "new; end $$ language plpgsql")));
        QVERIFY(c.exec(QStringLiteral("create trigger kelmora_fail before insert on t_begDept for each row execute "
                                      "function kelmora_fail_line()")));
    } else {
        QVERIFY(c.exec(QStringLiteral("create trigger kelmora_fail before insert on t_begDept when new.F_GoodCode = "
                                      "'HP0002' begin select raise(abort, 'line refused'); end")));
    }
    QTemporaryDir dir;
    ImportPreview preview;
    QVERIFY(previewOf(
        writeBook(dir.path(), QStringLiteral("xlsx"), goodsTitles, goodsRows()), QStringLiteral("t_goods"), &preview));
    const ImportOutcome o = ImportService::importMaster(testContext(), 2, preview, QStringLiteral("总仓库"));
    QCOMPARE(o.result, ServiceResult::Failed);
    QVERIFY(o.message.startsWith(ImportService::failText()));
    // The failing good is the second preview row, reported as sheet row 3.
    QVERIFY(o.message.contains(QStringLiteral("第3行")));
    // The first good's rows, written before the failure, are rolled back with the rest: nothing
    // remains.
    QCOMPARE(o.imported, 0);
    QCOMPARE(countOf(QStringLiteral("select count(*) from t_goods")), 0);
    QCOMPARE(countOf(QStringLiteral("select count(*) from t_begDept")), 0);

    // A dry run writes nothing even when every row would land.
    QVERIFY(c.exec(QStringLiteral("drop trigger kelmora_fail")
        + (tdb.isPostgres() ? QStringLiteral(" on t_begDept") : QString())));
    ImportService::Options dry;
    dry.dryRun = true;
    const ImportOutcome d = ImportService::importMaster(testContext(), 2, preview, QStringLiteral("总仓库"), dry);
    QVERIFY(d.done());
    // A dry run still reports how many rows would land.
    QCOMPARE(d.imported, 3);
    QCOMPARE(countOf(QStringLiteral("select count(*) from t_goods")), 0);
    // Cancelled from the progress callback: rolled back.
    ImportService::Options cancel;
    // Returning false from the progress callback cancels the import at its first report.
    cancel.progress = [](int, int) { return false; };
    const ImportOutcome x = ImportService::importMaster(testContext(), 2, preview, QStringLiteral("总仓库"), cancel);
    QVERIFY(x.cancelled);
    QCOMPARE(countOf(QStringLiteral("select count(*) from t_goods")), 0);
    QCOMPARE(countOf(QStringLiteral("select count(*) from t_begDept")), 0);
}

namespace {
// On a worker: tells the test it got here, then waits until the test cancels it.
void waitForCancel(std::atomic_bool* reached)
{
    *reached = true;
    QElapsedTimer waited;
    waited.start();
    while (!TaskControl::cancelRequested() && waited.elapsed() < 20000)
        QThread::msleep(1);
}
} // namespace

void TestImport::cancelOnWorkerLeavesNothing_data()
{
    QTest::addColumn<QString>("work");
    // Cancelled before its first row: it stops there.
    QTest::newRow("preview") << QStringLiteral("preview");
    QTest::newRow("suppliers") << QStringLiteral("suppliers");
    QTest::newRow("lines") << QStringLiteral("lines");
    // Cancelled after its last row was written, before the commit: rolled back.
    QTest::newRow("goods at commit") << QStringLiteral("goods");
}

void TestImport::cancelOnWorkerLeavesNothing()
{
    QFETCH(QString, work);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    // Goods G1 and G2 are needed by the lines case.
    linesFixture(tdb.connection());
    QTemporaryDir dir;
    ImportPreview goods;
    // The goods preview is built on the test thread before the worker starts.
    QVERIFY(previewOf(
        writeBook(dir.path(), QStringLiteral("xlsx"), goodsTitles, goodsRows()), QStringLiteral("t_goods"), &goods));
    ImportMapping mapping;
    QVERIFY(ImportMapping::load(testContext(), QStringLiteral("t_client"), &mapping));
    // Keeps only code and name mapped, to fit the two-column in-memory sheet, so the preview would
    // succeed if it were not cancelled.
    for (ImportMapping::Row& r : mapping.rows())
        if (r.field.compare(QLatin1String("F_Code"), Qt::CaseInsensitive) != 0
            && r.field.compare(QLatin1String("F_Name"), Qt::CaseInsensitive) != 0)
            r.excelColumn.clear();
    ImportSheet sheet;
    QString err;
    // Builds a sheet in memory from a title row and two data rows.
    QVERIFY2(ImportSheet::fromCells(
                 {{QStringLiteral("编号"), QStringLiteral("名称")}, {QStringLiteral("K1"), QStringLiteral("甲")},
                     {QStringLiteral("K2"), QStringLiteral("乙")}},
                 &sheet, &err),
        qPrintable(err));
    const ImportPreview partners = previewFromRows(
        {QStringLiteral("F_Code"), QStringLiteral("F_Name")}, {{QStringLiteral("K1"), QStringLiteral("甲")}});
    const ImportPreview lineRows = previewFromRows(
        {QStringLiteral("F_GoodCode"), QStringLiteral("F_Amount")}, {{QStringLiteral("G1"), QStringLiteral("3")}});
    // Kind -2, the sales issue used in documentLines_data.
    const Document doc = linesDoc(-2);

    // Shared by the test and the worker: reached is atomic because the test polls it while the
    // worker runs; the other fields are read only after waitForAll.
    struct Result
    {
        std::atomic_bool reached {false};
        bool ran = false;
        ImportService::PreviewResult preview = ImportService::PreviewResult::Done;
        ImportPreview previewRows;
        ImportOutcome outcome;
        QList<DocumentLine> lines;
    };
    // Held by shared_ptr and captured by copy, so the object outlives the lambda and both threads
    // see the same one.
    auto result = std::make_shared<Result>();
    BackgroundTask task;
    task.start(testContext(), [=](TaskControl& control) {
        Result& r = *result;
        r.ran = true;
        if (work == QLatin1String("preview")) {
            waitForCancel(&r.reached);
            QString bad;
            r.preview = ImportService::buildPreview(sheet, mapping, &r.previewRows, &bad);
        } else if (work == QLatin1String("suppliers")) {
            waitForCancel(&r.reached);
            // The worker uses control.context(), the task's own context, not the test's.
            r.outcome = ImportService::importMaster(control.context(), 0, partners, QString());
        } else if (work == QLatin1String("lines")) {
            waitForCancel(&r.reached);
            r.outcome = ImportService::documentLines(control.context(), doc, lineRows, &r.lines);
        } else {
            ImportService::Options options;
            // Waits only at the last progress report, after every row is written; returning true
            // means the cancel comes from the task, not from this callback.
            options.progress = [&r](int done, int total) {
                if (done == total)
                    waitForCancel(&r.reached);
                return true;
            };
            r.outcome = ImportService::importMaster(control.context(), 2, goods, QStringLiteral("总仓库"), options);
        }
    });
    // Cancels only once the worker has reached its waiting point, so each case cancels at the
    // intended step.
    QVERIFY(QTest::qWaitFor([&] { return result->reached.load(); }, 20000));
    task.cancel();
    // Waits for the worker to end before any result is read.
    BackgroundTask::waitForAll();
    QVERIFY(result->ran);
    if (work == QLatin1String("preview")) {
        // A cancelled preview reports Cancelled and writes nothing, so no database checks follow.
        QCOMPARE(result->preview, ImportService::PreviewResult::Cancelled);
        return;
    }
    QVERIFY(result->outcome.cancelled);
    QVERIFY(!result->outcome.done());
    QCOMPARE(result->outcome.message, ImportService::cancelledText());
    QCOMPARE(result->outcome.imported, 0);
    QVERIFY(result->lines.isEmpty());
    QCOMPARE(countOf(QStringLiteral("select count(*) from t_client")), 0);
    // Filtered to HP codes because the fixture's G1 and G2 stay.
    QCOMPARE(countOf(QStringLiteral("select count(*) from t_goods where F_Code like 'HP%'")), 0);
    QCOMPARE(countOf(QStringLiteral("select count(*) from t_begDept where F_GoodCode like 'HP%'")), 0);
    // No import entry is left in the operation log either.
    QCOMPARE(countOf(QStringLiteral("select count(*) from t_operlog where F_Kind = 'import'")), 0);
}

void TestImport::rightsDecided_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("depot");
    // The kind of missing right each case sets up, used only by rightsDecided.
    QTest::addColumn<int>("what"); // 0 no goods right, 1 no partner right, 2 restricted depot, 3 role lacks the action
    QTest::addColumn<QString>("refusal");
    QTest::newRow("goods right") << 2 << QStringLiteral("总仓库") << 0 << QStringLiteral("您没有编辑货品资料的权限！");
    QTest::newRow("partner right") << 1 << QString() << 1 << QStringLiteral("您没有编辑客户和供应商资料的权限！");
    QTest::newRow("depot") << 2 << QStringLiteral("总仓库") << 2 << QStringLiteral("您没有操作仓库“总仓库”的权限！");
    QTest::newRow("action") << 0 << QString() << 3 << QStringLiteral("您没有使用“导供应商资料”的权限！");
}

void TestImport::rightsDecided()
{
    QFETCH(int, type);
    QFETCH(QString, depot);
    QFETCH(int, what);
    QFETCH(QString, refusal);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    // Starts from the administrator session and takes away one right per case.
    Session s = TestSession::admin();
    if (what == 3) {
        // An operator of a role with every action but 110.
        QVERIFY(tdb.connection().exec(QStringLiteral("insert into PartList (F_Code, F_Name) values ('R1', '录入员')")));
        QVERIFY(tdb.connection().exec(QStringLiteral(
            "insert into PartLimit (F_PartCode, F_LmtCode) select 'R1', F_Code from Limits where F_Code <> '110'")));
        // An operator other than the built-in administrator, so the role's actions are actually
        // checked.
        s.operCode = QStringLiteral("101");
        s.partCode = QStringLiteral("R1");
    } else {
        // Not the built-in administrator, in the role that holds every action.
        s.operCode = QStringLiteral("101");
        s.partCode = QStringLiteral("000");
    }
    if (what == 0)
        s.rHPedit = false;
    if (what == 1)
        s.rKHedit = false;
    if (what == 2) {
        // Restricts the operator to depots and allows only one that is not the import's depot.
        s.ckFlag = 1;
        s.permittedDepots = {QStringLiteral("门市仓")};
    }
    // A context built from the altered session, not testContext, so these rights apply.
    const ServiceContext ctx {&tdb.dataModule(), &s, &SysOptions::current()};
    const ImportOutcome o = ImportService::importMaster(ctx, type,
        previewFromRows(
            {QStringLiteral("F_Code"), QStringLiteral("F_Name")}, {{QStringLiteral("A0001"), QStringLiteral("甲")}}),
        depot, {});
    // Refused as Forbidden with the exact message, and nothing is written.
    QCOMPARE(o.result, ServiceResult::Forbidden);
    QCOMPARE(o.message, refusal);
    QCOMPARE(countOf(QStringLiteral("select count(*) from t_goods")), 0);
    QCOMPARE(countOf(QStringLiteral("select count(*) from t_client")), 0);
}

void TestImport::unreadableSheets_data()
{
    // QByteArray() is null while QByteArray("") is only empty, which lets the test tell the
    // title-only case from the empty-file case.
    QTest::addColumn<QByteArray>("content"); // the file; null: a workbook with the title row only
    QTest::addColumn<QString>("error");
    // Comma-separated text under an .xls name is not a workbook.
    QTest::newRow("not a workbook") << QByteArray("货品编码,货品名称\nA,B\n") << WorkbookReader::notWorkbookText();
    QTest::newRow("empty file") << QByteArray("") << WorkbookReader::emptyFileText();
    QTest::newRow("only titles") << QByteArray() << ImportSheet::titleOnlyText();
}

void TestImport::unreadableSheets()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QString path;
    if (content.isNull()) {
        path = writeBook(dir.path(), QStringLiteral("xls"), goodsTitles, {});
    } else {
        path = dir.path() + QStringLiteral("/bad.xls");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    ImportSheet sheet;
    QString err;
    QStringList sheets;
    // sheetNames is tried first and readSheet only if it succeeds; err holds the message of
    // whichever call failed.
    const bool ok = ImportService::sheetNames(path, &sheets, &err) && ImportService::readSheet(path, 0, &sheet, &err);
    QVERIFY(!ok);
    QCOMPARE(err, error);
}

void TestImport::documentLines_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("kind");
    // Sales: 3 × cost price 8 = 24; purchase: the line amount 3 × 10 = 30.
    QTest::addColumn<double>("cost1"); // line cost of the first line (3 of G1 at 10)
    // Sales take G2's sale price 12; purchase takes its cost price 6.
    QTest::addColumn<double>("price2"); // default unit price of the second line (no price in the sheet)
    // Sales issue: cost is quantity × cost price (8), price from the goods master (15).
    QTest::newRow("sales xls") << QStringLiteral("xls") << -2 << 24.0 << 12.0;
    QTest::newRow("sales xlsx") << QStringLiteral("xlsx") << -2 << 24.0 << 12.0;
    // Purchase receipt: cost is the amount; the price a typed code gets is the cost price.
    QTest::newRow("purchase xls") << QStringLiteral("xls") << 1 << 30.0 << 6.0;
    QTest::newRow("purchase xlsx") << QStringLiteral("xlsx") << 1 << 30.0 << 6.0;
}

void TestImport::documentLines()
{
    QFETCH(QString, format);
    QFETCH(int, kind);
    QFETCH(double, cost1);
    QFETCH(double, price2);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    linesFixture(tdb.connection());
    QTemporaryDir dir;
    const QString path = writeBook(dir.path(), format,
        {QStringLiteral("货品编码"), QStringLiteral("货品名称"), QStringLiteral("数量"), QStringLiteral("单价"),
            QStringLiteral("备注")},
        {{QStringLiteral("G1"), QStringLiteral("表格里的名字"), 3, 10, QStringLiteral("急")},
            {QStringLiteral("G2"), QString(), 2, QString(), QString()}});
    ImportPreview preview;
    // Reads with the stored mapping for document lines.
    QVERIFY(previewOf(path, QStringLiteral("depotD"), &preview));
    const Document doc = linesDoc(kind);
    QList<DocumentLine> lines;
    const ImportOutcome o = ImportService::documentLines(testContext(), doc, preview, &lines);
    QVERIFY2(o.done(), qPrintable(o.message));
    QCOMPARE(lines.size(), 2);
    // Filled from the goods master as a typed code is.
    QCOMPARE(lines[0].goodName, QStringLiteral("可口可乐330ml"));
    QCOMPARE(lines[0].type, QStringLiteral("\\\\食品饮料\\饮料"));
    QCOMPARE(lines[0].address, QStringLiteral("上海"));
    // Each line takes the document's code.
    QCOMPARE(lines[0].code, doc.code);
    QCOMPARE(lines[0].mem, QStringLiteral("急"));
    QCOMPARE(lines[0].amount, 3.0);
    QCOMPARE(lines[0].price, 10.0);
    QCOMPARE(lines[0].totalPrice, 30.0);
    QCOMPARE(lines[0].cbPrice, cost1);
    QCOMPARE(lines[1].price, price2);
    // The total is quantity × default price: 2 × 12 = 24 for sales.
    QCOMPARE(lines[1].totalPrice, 2 * price2);
    // The lines save with their document as typed lines do.
    Document saved = doc;
    // The code is cleared before saving with the imported lines.
    saved.code.clear();
    saved.lines = lines;
    ScriptedMessenger mess;
    mess.setDefaultAnswer(Messenger::Yes); // G2 goes below zero
    // Negative stock is allowed so the sales save of G2, which has no stock, can go through.
    SysOptions::current().negativeStock = true;
    QCOMPARE(DocumentStore(testContext()).save(saved, {}), DocumentStore::Done);
    // The stored line cost matches the cost computed during import.
    QCOMPARE(dm().GetSqlFloat(QStringLiteral("select sum(F_CBprice) from DepotD where F_GoodCode = 'G1'")), cost1);
}

void TestImport::stocktakingLines()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    linesFixture(tdb.connection());
    // Kind 11, a stock count, which needs the depot's book quantity.
    const Document doc = linesDoc(11);
    // Counted quantity given: the difference follows. Only the difference given: the count follows.
    ImportPreview p = previewFromRows(
        {QStringLiteral("F_GoodCode"), QStringLiteral("F_Amount"), QStringLiteral("F_SJamount")},
        {{QStringLiteral("G1"), QString(), QStringLiteral("7")}, {QStringLiteral("G2"), QStringLiteral("2"), QString()},
            {QStringLiteral("G1"), QStringLiteral("-1"), QString()}});
    QList<DocumentLine> lines;
    const ImportOutcome o = ImportService::documentLines(testContext(), doc, p, &lines);
    QVERIFY2(o.done(), qPrintable(o.message));
    QCOMPARE(lines.size(), 3);
    // G1's book quantity is 10 and the count is 7, so the difference is -3 and its cost -3 × 8 =
    // -24.
    QCOMPARE(lines[0].curAmount, std::optional<double>(10.0));
    QCOMPARE(lines[0].sjAmount, std::optional<double>(7.0));
    QCOMPARE(lines[0].amount, -3.0);
    QCOMPARE(lines[0].cbPrice, -24.0);
    // G2 has no stock, so the book is 0 and a difference of 2 makes the count 2.
    QCOMPARE(lines[1].curAmount, std::optional<double>(0.0));
    QCOMPARE(lines[1].sjAmount, std::optional<double>(2.0));
    QCOMPARE(lines[1].amount, 2.0);
    // A difference of -1 on a book of 10 gives a count of 9.
    QCOMPARE(lines[2].curAmount, std::optional<double>(10.0));
    QCOMPARE(lines[2].sjAmount, std::optional<double>(9.0));
    // Without a depot to count there is no book quantity: refused.
    Document noDepot = doc;
    noDepot.depot.clear();
    // Without a depot there is no book quantity to compare against, so the whole import is
    // refused.
    QCOMPARE(ImportService::documentLines(testContext(), noDepot, p, &lines).result, ServiceResult::Refused);
}

void TestImport::linesRefused()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    linesFixture(tdb.connection());
    ScriptedMessenger mess;
    // Sheet rows 2 to 5: a good line, an unknown code, a quantity that is not a number, and an
    // empty row that is skipped without a refusal.
    ImportPreview p = previewFromRows({QStringLiteral("F_GoodCode"), QStringLiteral("F_Amount")},
        {{QStringLiteral("G1"), QStringLiteral("1")}, {QStringLiteral("NOPE"), QStringLiteral("1")},
            {QStringLiteral("G2"), QStringLiteral("两个")}, {QString(), QString()}});
    QList<DocumentLine> lines;
    const ImportOutcome o = ImportService::documentLines(testContext(), linesDoc(-2), p, &lines);
    QCOMPARE(o.result, ServiceResult::Refused);
    QStringList got;
    for (const ImportRefusal& r : o.refusals)
        got << ImportService::refusalLine(r);
    QCOMPARE(got,
        QStringList({QStringLiteral("第3行：货品“NOPE”不存在"), QStringLiteral("第4行：F_Amount：“两个”不是数字")}));
    // The valid G1 line is not returned either: refused means no lines at all.
    QVERIFY(lines.isEmpty());
    // Refusals come back in the outcome, not as shown messages.
    QCOMPARE(mess.count(), 0);
    // Quantities and prices the line could not hold: alone, or as the amount they make.
    p = previewFromRows({QStringLiteral("F_GoodCode"), QStringLiteral("F_Amount"), QStringLiteral("F_Price")},
        {{QStringLiteral("G1"), QStringLiteral("100000000000000000"), QString()},
            {QStringLiteral("G1"), QStringLiteral("100000000000"), QStringLiteral("100000")},
            {QStringLiteral("G2"), QStringLiteral("1"), QStringLiteral("2")}});
    const ImportOutcome big = ImportService::documentLines(testContext(), linesDoc(-2), p, &lines);
    QCOMPARE(big.result, ServiceResult::Refused);
    got.clear();
    for (const ImportRefusal& r : big.refusals)
        got << ImportService::refusalLine(r);
    QCOMPARE(got,
        QStringList({QStringLiteral("第2行：F_Amount：“100000000000000000”超出允许范围，绝对值须小于1,000,000,000,000"),
            QStringLiteral("第3行：金额超出允许范围，绝对值须小于1,000,000,000,000,000！")}));
    QVERIFY(lines.isEmpty());
}

void TestImport::commandLine()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QTemporaryDir dir;
    QStringList titles = goodsTitles;
    // Renames the code column so the stored mapping does not find it.
    titles[0] = QStringLiteral("编码");
    // The workbook's only sheet gets a name other than Sheet1, so --sheet has something to select.
    const QString path = writeBook(dir.path(), QStringLiteral("xls"), titles, goodsRows(), QStringLiteral("货品"));
    // Runs the command-line app with captured output and error streams, prefixing the config file
    // and the import command; returns its exit status.
    auto cli = [&](QStringList args, QString* out = nullptr, QString* err = nullptr) {
        QString o, e;
        QTextStream os(&o), es(&e);
        CliApp app(os, es);
        args = QStringList {QStringLiteral("--config"), tdb.configPath(), QStringLiteral("import")} + args;
        const int status = app.run(args, QString());
        os.flush();
        es.flush();
        if (out)
            *out = o.trimmed();
        if (err)
            *err = e.trimmed();
        return status;
    };
    QString out, err;
    // The stored mapping expects 货品编码: refused, nothing written.
    QCOMPARE(cli({QStringLiteral("goods"), path}, &out, &err), 2);
    QCOMPARE(err, ImportService::previewFailText(QStringLiteral("货品编码")));
    // A --map naming a field the mapping does not have exits with 1.
    QCOMPARE(cli({QStringLiteral("goods"), path, QStringLiteral("--map"), QStringLiteral("F_Nope=编码")}), 1);
    QCOMPARE(cli({QStringLiteral("goods"), path, QStringLiteral("--sheet"), QStringLiteral("Sheet9")}, &out, &err), 2);
    // An unknown sheet exits with 2, and the error lists the sheet that exists.
    QVERIFY(err.contains(QStringLiteral("货品")));
    const QStringList mapped = {QStringLiteral("goods"), path, QStringLiteral("--map"), QStringLiteral("F_Code=编码"),
        QStringLiteral("--sheet"), QStringLiteral("货品")};
    // A dry run prints the row count and writes nothing.
    QCOMPARE(cli(mapped + QStringList {QStringLiteral("--dry-run")}, &out), 0);
    QCOMPARE(out, QStringLiteral("3"));
    QCOMPARE(countOf(QStringLiteral("select count(*) from t_goods")), 0);
    QCOMPARE(cli(mapped + QStringList {QStringLiteral("--depot"), QStringLiteral("总仓库")}, &out), 0);
    QCOMPARE(out, QStringLiteral("3"));
    // With --depot each imported good gets its opening line there.
    QCOMPARE(countOf(QStringLiteral("select count(*) from t_begDept where F_Depot = '总仓库'")), 3);
    // Again: every row is a duplicate now, and each is named.
    QCOMPARE(cli(mapped, &out, &err), 2);
    // Every duplicate is named by its sheet row, the first and last shown here.
    QVERIFY(err.contains(QStringLiteral("第2行：货品编号“HP0001”已经存在")));
    QVERIFY(err.contains(QStringLiteral("第4行：货品编号“HP0003”已经存在")));
    QCOMPARE(countOf(QStringLiteral("select count(*) from t_goods")), 3);
    // A missing file exits with 2.
    QCOMPARE(cli({QStringLiteral("clients"), dir.path() + QStringLiteral("/missing.xls")}), 2);
}

void TestImport::samplesImportIntoDemo_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("type"); // 10: lines of a purchase receipt
    QTest::addColumn<QString>("table");
    QTest::newRow("goods") << QStringLiteral("sample1.xls") << 2 << QStringLiteral("t_goods");
    QTest::newRow("clients") << QStringLiteral("sample2.xls") << 1 << QStringLiteral("t_client");
    QTest::newRow("suppliers") << QStringLiteral("sample3.xls") << 0 << QStringLiteral("t_client");
    QTest::newRow("document lines") << QStringLiteral("sample10.xls") << 10 << QStringLiteral("depotD");
}

// The workbooks shipped beside the program import as they stand into a new demo
// database, the first place a new user tries them: every row is taken.
void TestImport::samplesImportIntoDemo()
{
    QFETCH(QString, file);
    QFETCH(int, type);
    QFETCH(QString, table);
    // The database is created with the true argument, and the count check below relies on its demo
    // rows.
    TestDatabase tdb(true);
    KELMORA_REQUIRE_DB(tdb);
    QTemporaryDir dir;
    QString err;
    // Writes every sample workbook into the temporary directory.
    QVERIFY2(ImportSamples::writeAll(dir.path(), &err), qPrintable(err));
    const QString path = dir.filePath(file);
    ImportSheet sheet;
    QVERIFY2(ImportService::readSheet(path, 0, &sheet, &err), qPrintable(err));
    QVERIFY(sheet.rows.size() >= 3);
    ImportPreview preview;
    QVERIFY(previewOf(path, table, &preview));
    // The mapped preview keeps every sheet row.
    QCOMPARE(preview.rows.size(), sheet.rows.size());
    // Every mapped column of the mapping is found in the sample and filled somewhere.
    for (int c = 0; c < preview.fields.size(); ++c) {
        bool filled = false;
        for (const QStringList& r : preview.rows)
            filled = filled || !r[c].isEmpty();
        // Every mapped column is filled in at least one row, except in the document-line sample.
        QVERIFY2(filled || type == 10, qPrintable(file + QLatin1Char(' ') + preview.fields[c]));
    }

    if (type < 10) {
        const QString countSql = type == 2
            ? QStringLiteral("select count(*) from t_goods")
            : QStringLiteral("select count(*) from t_client where COALESCE(F_operFlag,0) = %1").arg(type);
        const qint64 before = countOf(countSql);
        QVERIFY(before > 0); // the demo's own rows are there
        const ImportOutcome o = ImportService::importMaster(testContext(), type, preview, QStringLiteral("总仓库"));
        QVERIFY2(o.done(), qPrintable(o.message));
        QVERIFY(o.refusals.isEmpty());
        QCOMPARE(o.imported, int(sheet.rows.size()));
        // The table grows by exactly the sample's rows, so nothing is refused or skipped.
        QCOMPARE(countOf(countSql), before + sheet.rows.size());
        if (type == 2) {
            // Each good has its opening stock line in the chosen depot.
            QStringList codes;
            for (int r = 0; r < preview.rows.size(); ++r)
                codes << preview.text(r, QStringLiteral("F_Code"));
            QSqlQuery q(tdb.connection().db());
            // Binds the list of codes to :codes, in addition to the depot name.
            QVERIFY(Sql::exec(q,
                QStringLiteral("select count(*) from t_begDept where F_Depot = :d and F_GoodCode in (:codes)"),
                {{QStringLiteral("d"), QStringLiteral("总仓库")}, {QStringLiteral("codes"), codes}}));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), int(codes.size()));
        }
        return;
    }
    // Document lines name goods the demo holds; the sheet's names are theirs.
    Document doc = DocFixture::document(1, QStringLiteral("总仓库"), QStringLiteral("杭州清泉饮品有限公司"));
    QList<DocumentLine> made;
    const ImportOutcome o = ImportService::documentLines(testContext(), doc, preview, &made);
    QVERIFY2(o.done(), qPrintable(o.message));
    QCOMPARE(made.size(), int(sheet.rows.size()));
    for (int r = 0; r < made.size(); ++r) {
        QCOMPARE(made[r].goodCode, preview.text(r, QStringLiteral("F_GoodCode")));
        QCOMPARE(made[r].goodName, preview.text(r, QStringLiteral("F_GoodName")));
        // Name and spec on each made line match the sample's columns.
        QCOMPARE(made[r].spec, preview.text(r, QStringLiteral("F_Spec")));
    }
    doc.lines = made;
    ScriptedMessenger mess;
    QCOMPARE(DocumentStore(testContext()).save(doc, {}), DocumentStore::Done);
    // Saving shows no message; any texts shown are joined into the failure output.
    QVERIFY2(mess.count() == 0, qPrintable(mess.texts().join(QLatin1Char('|'))));
}

QTEST_GUILESS_MAIN(TestImport)
#include "tst_import.moc"
