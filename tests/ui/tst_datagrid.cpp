// kelmora-test: pg
#include "app/messenger.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "data/datagrid.h"
#include "data/export/gridexporter.h"
#include "data/frmdispfieldxz.h"
#include "data/gridservices.h"
#include "data/workbook/workbookreader.h"
#include "print/gridprinter.h"
#include "support/scriptedmessenger.h"
#include "support/testdatabase.h"
#include "support/uicontext.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

// The data grid over real query results on both backends, and the grid services on it.
class TestDataGrid : public QObject
{
    Q_OBJECT

private:
    // Owned here for the whole run. initTestCase creates it and builds the application context on
    // it, and cleanupTestCase releases it after every test has run.
    std::unique_ptr<TestDatabase> m_db;
    // A copy of the session taken before any test runs. cleanup() copies it back after each test,
    // so the operator code, price right and user-field captions that a test sets do not carry into
    // the next one.
    Session m_savedSession;

    // Builds a column definition from literals. The field name is read as Latin-1 and the caption
    // is decoded from UTF-8, because the captions are Chinese. Every other member keeps its
    // GridColumnDef default, and the footer defaults to NoFooter.
    static GridColumnDef col(const char* field, const char* caption, int footer = GridColumnDef::NoFooter)
    {
        GridColumnDef c;
        c.fieldName = QLatin1String(field);
        c.caption = QString::fromUtf8(caption);
        c.footerType = footer;
        return c;
    }

    // Six columns in the same order as the select list of itemsSql(), so each column index equals
    // its query field index. The tests rely on these positions: footerSum(4) is the total, column
    // 5 is the memo, and column 0 carries the text footer. Column 2 gets footer type 2, given by
    // number.
    static QList<GridColumnDef> builtInColumns()
    {
        return {col("F_Code", "编号", GridColumnDef::FooterText), col("F_Name", "名称"), col("F_Amount", "数量", 2),
            col("F_Price", "单价"), col("F_TotalPrice", "金额", GridColumnDef::FooterSum), col("F_Mem", "备注")};
    }

    // A stock-movement-like grid: 编号 over both title rows, 数量 and 金额 under "期初"
    // (of unequal widths, so the upper title is centred away from the line between
    // them), then 名称 and 备注 over both rows.
    static QList<GridColumnDef> twoRowColumns()
    {
        // Takes the column by value, sets its upper title and width, and returns the copy. An
        // empty upper title leaves that column spanning both title rows.
        auto up = [](GridColumnDef c, const char* upper, int width) {
            c.upperTitle = QString::fromUtf8(upper);
            c.width = width;
            return c;
        };
        // Widths 70, 60, 200, 90 and 80 put the left edges at 0, 70, 130, 330 and 420. The 期初
        // group therefore runs from 70 to 330, a width of 260 with its middle at 200. The two-row
        // tests check rectangles at exactly these numbers, so changing a width here changes their
        // expected values.
        return {up(col("F_Code", "编号", GridColumnDef::FooterText), "", 70),
            up(col("F_Amount", "数量", GridColumnDef::FooterSum), "期初", 60),
            up(col("F_TotalPrice", "金额", GridColumnDef::FooterSum), "期初", 200), up(col("F_Name", "名称"), "", 90),
            up(col("F_Mem", "备注"), "", 80)};
    }

    // Inserts one stored-layout row under the key, with visible and read-only set to 1, an empty
    // display format and footer, and footer type and alignment 0. The width defaults to 70, which
    // the stored-layout checks expect. A failing QVERIFY here returns from this helper only; the
    // failure is still recorded.
    static void addCfgRow(const QString& key, const QString& field, int order, const QString& caption, int width = 70)
    {
        QVERIFY(dm().ExecSql(QStringLiteral("insert into cfg_grid (F_name, F_fieldname, F_Order, F_Caption, F_Width, "
                                            "F_Visible, F_ReadOnly, F_DisplayFormat, F_FooterValue, F_FooterType, "
                                            "F_Alignment) values (:k, :f, :o, :c, :w, 1, 1, '', '', 0, 0)"),
            {{QStringLiteral("k"), key}, {QStringLiteral("f"), field}, {QStringLiteral("o"), order},
                {QStringLiteral("c"), caption}, {QStringLiteral("w"), width}}));
    }

    // A function-local static is built once and returned by reference. The order by F_Code makes
    // rows 0 to 3 A01, A02, B01 and C01, which every index-based check below assumes.
    static const QString& itemsSql()
    {
        static const QString s = QStringLiteral(
            "select F_Code, F_Name, F_Amount, F_Price, F_TotalPrice, F_Mem from kel_items order by F_Code");
        return s;
    }

    // Sets an operator code other than "000", so formatGrid's treatment of prices turns on the
    // rPrice flag alone. administratorSeesPrices shows that "000" keeps the prices whatever the
    // flag says. cleanup() undoes both settings.
    static void setOperator(bool priceRight)
    {
        Session& s = Session::current();
        s.operCode = QStringLiteral("001");
        s.rPrice = priceRight;
    }

private slots:
    // The session is saved before the database and context are built, so cleanup() restores the
    // state the run started with.
    void initTestCase()
    {
        m_savedSession = Session::current();
        // Without a working database every test below would fail on its first query, so a bad
        // connection is reported with the database's own error text.
        m_db = std::make_unique<TestDatabase>();
        if (!m_db->ok())
            KELMORA_SKIP_OR_FAIL(m_db->errorString());
        buildAppContext(*m_db);
        // The amount is a double while the prices are numeric(19,4). The tests therefore read a
        // mix of floating and decimal values back from the same query.
        QVERIFY(dm().ExecSql(QStringLiteral("create table kel_items (F_Code varchar(20), F_Name varchar(50), "
                                            "F_Amount double precision, F_Price numeric(19,4), "
                                            "F_TotalPrice numeric(19,4), F_Mem varchar(50))")));
        // The total price is not listed here; the insert below computes it as amount × price. That
        // gives 10×1.5=15, 3×20=60, 7.5×0.2=1.5 and 1×100=100, which sum to 176.5. The amounts 10,
        // 3, 7.5 and 1 drive the sorting and row-colour checks.
        const struct
        {
            const char *code, *name;
            double amount, price;
            const char* mem;
        } rows[] = {{"A01", "螺丝", 10, 1.5, "b"}, {"A02", "螺母", 3, 20, "a"}, {"B01", "垫圈", 7.5, 0.2, "c"},
            {"C01", "弹簧", 1, 100, "d"}};
        for (const auto& r : rows) {
            QVERIFY(dm().ExecSql(QStringLiteral("insert into kel_items values (:c, :n, :a, :p, :t, :m)"),
                {{QStringLiteral("c"), QLatin1String(r.code)}, {QStringLiteral("n"), QString::fromUtf8(r.name)},
                    {QStringLiteral("a"), r.amount}, {QStringLiteral("p"), r.price},
                    {QStringLiteral("t"), r.amount * r.price}, {QStringLiteral("m"), QLatin1String(r.mem)}}));
        }
    }

    // Runs after each test. It resets the three GridServices hooks because the lambdas tests
    // install there capture test locals by reference, and those locals are gone once the test
    // returns.
    void cleanup()
    {
        Session::current() = m_savedSession;
        GridServices::setDialogRunner({});
        GridServices::setSaveDialog({});
        GridServices::setFileOpener({});
    }

    void cleanupTestCase() { m_db.reset(); }

    // Checks reading the data, the footers, the display formats and the header alignment on the
    // four-row query.
    void rowsAndFields()
    {
        DataGrid g;
        g.setColumns(builtInColumns());
        QVERIFY(g.openQuery(itemsSql()));
        QCOMPARE(g.rowCount(), 4);
        // setCurrentRow chooses the row that fieldValue reads, so row 1 gives A02.
        g.setCurrentRow(1);
        // PostgreSQL hands back lower-case names; either spelling finds the field.
        QCOMPARE(g.fieldValue(QStringLiteral("F_CODE")).toString(), QStringLiteral("A02"));
        QCOMPARE(g.value(2, QStringLiteral("f_name")).toString(), QStringLiteral("垫圈"));
        // Column 4 is the total: 15 + 60 + 1.5 + 100 = 176.5.
        QCOMPARE(g.footerSum(4), 15 + 60 + 1.5 + 100.0);
        g.setColumnFooter(0, GridColumnDef::FooterText, QStringLiteral("合    计"));
        QCOMPARE(g.footerText(0), QStringLiteral("合    计"));
        // Once a display format is set, both the footer and the cells go through it: 176.5 becomes
        // "176.50" and row 0's total of 15 becomes "15.00".
        g.setColumnDisplayFormat(4, QStringLiteral(",0.00"));
        QCOMPARE(g.footerText(4), QStringLiteral("176.50"));
        QCOMPARE(g.view()->model()->index(0, 4).data().toString(), QStringLiteral("15.00"));
        // The header titles are centred, whatever the alignment of the cells.
        QCOMPARE(g.view()->model()->headerData(0, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>(),
            Qt::Alignment(Qt::AlignCenter));
    }

    void keyboardMovesCurrentRow()
    {
        DataGrid g;
        g.setColumns(builtInColumns());
        QVERIFY(g.openQuery(itemsSql()));
        g.resize(600, 200);
        // The grid must be shown and exposed so that the simulated keys reach the view and move
        // its current index.
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        // The spy is created before any key is sent, so it counts only the moves below.
        QSignalSpy spy(&g, &DataGrid::currentRowChanged);
        g.view()->setFocus();
        QTest::keyClick(g.view(), Qt::Key_Down);
        QCOMPARE(g.currentRow(), 1);
        QCOMPARE(g.fieldValue(QStringLiteral("F_Code")).toString(), QStringLiteral("A02"));
        QTest::keyClick(g.view(), Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(g.currentRow(), 3);
        // Right moves to another column in the same row. It leaves the row at 3 and emits no
        // signal, which is why the spy ends at 2: one for Down and one for Ctrl+End.
        QTest::keyClick(g.view(), Qt::Key_Right);
        QCOMPARE(g.currentRow(), 3);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.last().at(0).toInt(), 3);
    }

    void badQueryIsReported()
    {
        DataGrid g;
        // The messenger is created before the query so it records the message that openQuery shows
        // on failure. The check expects exactly one message, equal to DataModule::openFailText().
        ScriptedMessenger msg;
        QVERIFY(!g.openQuery(QStringLiteral("select nothing from nowhere")));
        QCOMPARE(msg.texts(), QStringList {DataModule::openFailText()});
    }

    // Rows come in as they are needed; the rest follow in the background.
    void lazyLoading()
    {
        DataGrid g;
        g.setColumns({col("n", "n", GridColumnDef::FooterSum)});
        // A recursive query yields the numbers 1 to 20000 in one column named n, enough rows that
        // not all of them are read at once.
        QVERIFY(g.openQuery(QStringLiteral("with recursive s(n) as (select 1 union all select n + 1 from s where n < "
                                           "20000) select n from s")));
        // Right after openQuery only part of the result is present: at least 100 rows and fewer
        // than 20000.
        QVERIFY(g.rowCount() < 20000);
        QVERIFY(g.rowCount() >= 100);
        // Other statements on the same connection meanwhile must not cut the result short.
        QCOMPARE(dm().GetSqlInt(QStringLiteral("select count(*) from kel_items")), 4);
        // QTRY_COMPARE runs the event loop until the background loading reaches every row.
        QTRY_COMPARE(g.rowCount(), 20000);
        // The sum 20000 × 20001 / 2 = 200,010,000 shows that every row arrived exactly once, with
        // none lost or repeated.
        QCOMPARE(g.footerSum(0), 20000.0 * 20001 / 2);
    }

    // Columns dragged to a new place keep it in the layout that is saved.
    void dragColumn()
    {
        DataGrid g;
        g.setColumns(builtInColumns());
        QVERIFY(g.openQuery(itemsSql()));
        // Dragging is simulated by moving the header's visual section 0 to position 2.
        g.view()->horizontalHeader()->moveSection(0, 2);
        // The grid picks up the move through the event loop. Afterwards logical column 2 is F_Code
        // and F_Name has shifted to column 0.
        QTRY_COMPARE(g.column(2).fieldName, QStringLiteral("F_Code"));
        QCOMPARE(g.columns().at(2).fieldName, QStringLiteral("F_Code"));
        QCOMPARE(g.columns().at(0).fieldName, QStringLiteral("F_Name"));
        // The model's columns move too, so model column 2 now holds the codes.
        QCOMPARE(g.view()->model()->index(0, 2).data().toString(), QStringLiteral("A01"));
        // Visual and logical order agree again after the move, so header position 2 is logical
        // column 2.
        QCOMPARE(g.view()->horizontalHeader()->visualIndex(2), 2);
        // The footer moved with its column. Column 2 now shows F_Code's text footer, which has no
        // text set.
        QCOMPARE(g.footerText(2), QStringLiteral(""));
    }

    void noStoredLayoutKeepsBuiltIn()
    {
        DataGrid g;
        g.setColumns(builtInColumns());
        // A key with no cfg_grid rows still loads successfully and leaves the built-in columns as
        // they were.
        QVERIFY(GridServices::loadLayout(&g, QStringLiteral("nosuchgrid")));
        QCOMPARE(g.columnCount(), 6);
        QCOMPARE(g.column(1).caption, QStringLiteral("名称"));
    }

    // Columns built in code are shown wide enough for their title and for the
    // formatted text of their first rows and their sum, up to a limit; a short
    // column keeps its given width, and a stored layout's widths stay as stored.
    void defaultWidthsFitTitlesAndValues()
    {
        const QString longName = QStringLiteral("特级精选高山云雾绿茶礼盒装（二十四小包）");
        const QString longMemo = QString(120, QChar(0x5907)); // far past any sensible width
        const QString longTitle = QStringLiteral("期末结存金额（含税）");
        // A throwaway table whose values are wider than any of the default widths.
        QVERIFY(dm().ExecSql(QStringLiteral("create table kel_wide (F_Code varchar(20), F_Name varchar(200), "
                                            "F_TotalPrice numeric(19,4), F_Mem varchar(400))")));
        // W01 has the long name and a seven-digit total; W02 has a negative total and the very
        // long memo. Each width check therefore has its widest value in a different row.
        QVERIFY(dm().ExecSql(QStringLiteral("insert into kel_wide values ('W01', :n, 1234567.891, 'a'), "
                                            "('W02', '短', -98765.4, :m)"),
            {{QStringLiteral("n"), longName}, {QStringLiteral("m"), longMemo}}));
        const QString sql = QStringLiteral("select F_Code, F_Name, F_TotalPrice, F_Mem from kel_wide order by F_Code");
        // The total column gets a long title and a grouped two-place format, so its width must fit
        // the title, the formatted cells and the footer at once.
        GridColumnDef total = col("F_TotalPrice", "", GridColumnDef::FooterSum);
        total.caption = longTitle;
        total.displayFormat = QStringLiteral("#,##0.00");
        const QList<GridColumnDef> columns {
            col("F_Code", "编号"), col("F_Name", "货品名称"), total, col("F_Mem", "备注")};

        DataGrid g;
        g.setColumns(columns);
        QVERIFY(g.openQuery(sql));
        g.resize(1300, 300);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        QTableView* v = g.view();
        QHeaderView* h = v->horizontalHeader();
        const QFontMetrics fm = v->fontMetrics();
        // The padding allowed around cell text, taken from the style's focus-frame margin: twice
        // the margin plus one, plus one more. fits() then asks whether the text plus this padding
        // lies within the column's current width.
        const int margin = 2 * (v->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v) + 1) + 1;
        auto fits = [&](int column, const QString& text) {
            return fm.horizontalAdvance(text) + margin <= v->columnWidth(column);
        };
        QCOMPARE(v->columnWidth(0), 80); // nothing in it needs more
        QVERIFY2(fits(1, longName), qPrintable(QString::number(v->columnWidth(1))));
        // A section at least as wide as its size hint shows the whole title.
        QVERIFY(h->sectionSizeHint(2) <= h->sectionSize(2)); // the whole title
        QCOMPARE(g.view()->model()->index(0, 2).data().toString(), QStringLiteral("1,234,567.89"));
        QVERIFY(fits(2, QStringLiteral("1,234,567.89")));
        // The negative value needs its own check because of the minus sign and its different
        // digits.
        QVERIFY(fits(2, QStringLiteral("-98,765.40")));
        // The footer sums 1,234,567.891 and −98,765.4 to 1,135,802.491, shown through the format
        // as "1,135,802.49". It must fit in the footer's own column 2.
        QVERIFY(g.footerView()->fontMetrics().horizontalAdvance(g.footerText(2)) + margin
            <= g.footerView()->columnWidth(2));
        // A memo far too long for any grid gets a wide column, not one past the screen.
        QVERIFY(v->columnWidth(3) > 200);
        QVERIFY(v->columnWidth(3) < 500);
        QVERIFY(!fits(3, longMemo));
        // What shows is what a save stores, and the footer follows the titles.
        QCOMPARE(g.column(1).width, v->columnWidth(1));
        for (int c = 0; c < 4; ++c)
            QCOMPARE(g.footerView()->columnWidth(c), v->columnWidth(c));

        // In-memory rows fit the same way.
        const QString longer = longName + QStringLiteral("加长");
        // Replacing the rows with in-memory data fits the widths again, so a name longer than any
        // before still fits.
        g.setRows({QStringLiteral("F_Code"), QStringLiteral("F_Name"), QStringLiteral("F_TotalPrice"),
                      QStringLiteral("F_Mem")},
            {{QStringLiteral("W03"), longer, 1.0, QString()}});
        QVERIFY(fits(1, longer));

        // A stored layout keeps its widths (70 each), whatever the rows hold.
        dm().ExecSql(QStringLiteral("delete from cfg_grid where F_name = 'kelwide'"));
        // Both stored rows take the helper's default width of 70.
        addCfgRow(QStringLiteral("kelwide"), QStringLiteral("F_Name"), 0, QStringLiteral("货品名称"));
        addCfgRow(QStringLiteral("kelwide"), QStringLiteral("F_TotalPrice"), 1, longTitle);
        DataGrid stored;
        stored.setColumns(columns);
        // The stored layout replaces the four built-in columns with its two rows. That explains
        // the count of 2, and neither width grows for the long data that follows.
        QVERIFY(GridServices::loadLayout(&stored, QStringLiteral("kelwide")));
        QVERIFY(stored.openQuery(sql));
        stored.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stored));
        QCOMPARE(stored.columnCount(), 2);
        QCOMPARE(stored.view()->columnWidth(0), 70);
        QCOMPARE(stored.view()->columnWidth(1), 70);
        QCOMPARE(stored.column(0).width, 70);
        QVERIFY(dm().ExecSql(QStringLiteral("drop table kel_wide")));
    }

    // A stored width still equal to the designed one was never the operator's
    // choice: it grows to the column's typical value (a barcode, a category path)
    // even before any row is read. A width the operator changed stays.
    void storedDefaultWidthFitsTypicalValue_data()
    {
        // Each row gives a field with its stored width and a typical value. Rows whose stored
        // width equals the designed 60 are expected to grow; a stored 55 differs from the design
        // and must stay as stored.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("storedWidth");
        QTest::addColumn<QString>("typical");
        QTest::addColumn<bool>("grows");
        const QString barcode = QStringLiteral("6901000142001");
        const QString path = QStringLiteral("\\办公用品\\纸张本册");
        const QString address = QStringLiteral("石家庄市裕华区槐安路200号");
        QTest::newRow("barcode at default") << "F_TMcode"
                                            << "条码" << 60 << barcode << true;
        QTest::newRow("category at default") << "F_Type"
                                             << "类型" << 60 << path << true;
        QTest::newRow("partner address at default") << "F_Address"
                                                    << "地址" << 60 << address << true;
        QTest::newRow("barcode the operator narrowed") << "F_TMcode"
                                                       << "条码" << 55 << barcode << false;
    }

    // Loads a one-column stored layout whose designed width is 60 and checks whether the shown
    // width grows to fit the row's typical value.
    void storedDefaultWidthFitsTypicalValue()
    {
        QFETCH(QString, field);
        QFETCH(QString, caption);
        QFETCH(int, storedWidth);
        QFETCH(QString, typical);
        QFETCH(bool, grows);
        GridColumnDef designed;
        designed.fieldName = field;
        designed.caption = caption;
        // This designed width of 60 is what a stored width is compared with to tell an untouched
        // width from one the operator chose.
        designed.width = 60;
        const QString key = QStringLiteral("kelfit");
        // Removes any rows left under this key, so that each data row loads only its own stored
        // column.
        dm().ExecSql(QStringLiteral("delete from cfg_grid where F_name = :k"), {{QStringLiteral("k"), key}});
        addCfgRow(key, field, 0, caption, storedWidth);
        DataGrid g;
        g.setColumns({designed});
        QVERIFY(GridServices::loadLayout(&g, key));
        // No query is opened, so any growth must come from the column's typical value and not from
        // row data.
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        const QTableView* v = g.view();
        // Growth is required to exceed the typical value's text width strictly; no padding is
        // added.
        const int need = v->fontMetrics().horizontalAdvance(typical);
        if (grows)
            QVERIFY2(need < v->columnWidth(0), qPrintable(QString::number(v->columnWidth(0))));
        else
            QCOMPARE(v->columnWidth(0), storedWidth);
        dm().ExecSql(QStringLiteral("delete from cfg_grid where F_name = :k"), {{QStringLiteral("k"), key}});
    }

    // Hide a column through the chooser, save, reopen: it stays hidden. A caption
    // with a quote is saved too.
    void layoutRoundTrip()
    {
        // The stored order puts F_Name first, then F_Code and F_Amount, then a row with an empty
        // field name. The loaded grid has 3 columns, so the row without a field does not become a
        // column.
        dm().ExecSql(QStringLiteral("delete from cfg_grid where F_name = 'kelitems'"));
        addCfgRow(QStringLiteral("kelitems"), QStringLiteral("F_Name"), 0, QStringLiteral("名称"));
        addCfgRow(QStringLiteral("kelitems"), QStringLiteral("F_Code"), 1, QStringLiteral("编号"));
        addCfgRow(QStringLiteral("kelitems"), QStringLiteral("F_Amount"), 2, QStringLiteral("数量"));
        addCfgRow(QStringLiteral("kelitems"), QString(), 3, QStringLiteral("无字段"));
        {
            DataGrid g;
            g.setColumns(builtInColumns());
            QVERIFY(GridServices::loadLayout(&g, QStringLiteral("kelitems")));
            QCOMPARE(g.columnCount(), 3);
            QCOMPARE(g.column(0).fieldName, QStringLiteral("F_Name"));
            QVERIFY(g.openQuery(itemsSql()));
            // Column 0 is F_Name, and it shows row 0's name. Values are found by field name, not
            // by query position.
            QCOMPARE(g.view()->model()->index(0, 0).data().toString(), QStringLiteral("螺丝"));

            bool listed = false;
            // Replaces the modal run of the chooser. It checks that the list has three entries and
            // that the second, 编号, is ticked. It then unticks it, presses OK and returns the
            // dialog's result the way a real run would.
            GridServices::setDialogRunner([&listed](QDialog* d) {
                auto* list = d->findChild<QListWidget*>(QStringLiteral("CheckListBox1"));
                listed = list && list->count() == 3 && list->item(1)->text() == QStringLiteral("编号")
                    && list->item(1)->checkState() == Qt::Checked;
                if (list)
                    list->item(1)->setCheckState(Qt::Unchecked);
                d->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
                return d->result();
            });
            // chooseColumns returns true here after the runner accepted the dialog.
            QVERIFY(GridServices::chooseColumns(&g));
            QVERIFY(listed);
            QVERIFY(!g.isColumnVisible(1));
            QVERIFY(g.view()->isColumnHidden(1));
            // Quotes in a caption must survive the save below.
            g.setColumnCaption(0, QStringLiteral("品名 'A'"));
            // The width is set on the view alone; the saved width of 150 shows that the save reads
            // what is displayed.
            g.view()->setColumnWidth(2, 150);

            ScriptedMessenger msg;
            // The save first asks for confirmation. The scripted Yes lets it go ahead, and the
            // question is recorded with kind 1.
            msg.setNextAnswer(Messenger::Yes);
            QVERIFY(GridServices::saveLayoutAsked(&g, QStringLiteral("kelitems")));
            QCOMPARE(msg.texts(), QStringList {QStringLiteral("真的要保存当前网格设置吗？")});
            QCOMPARE(msg.lastKind(), 1);
        }
        // The first grid is destroyed by now. This one has no built-in columns, so everything it
        // shows comes from cfg_grid.
        DataGrid g2;
        QVERIFY(GridServices::loadLayout(&g2, QStringLiteral("kelitems")));
        QCOMPARE(g2.columnCount(), 3);
        QVERIFY(!g2.isColumnVisible(1));
        QVERIFY(g2.view()->isColumnHidden(1));
        QCOMPARE(g2.column(0).caption, QStringLiteral("品名 'A'"));
        QCOMPARE(g2.column(2).width, 150);
    }

    void chooserCancelChangesNothing()
    {
        DataGrid g;
        g.setColumns(builtInColumns());
        // The chooser is built directly on the grid, without the dialog runner, to test its own
        // keys.
        TFrmDispFieldXZ dlg(&g);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("字段列表"));
        dlg.checkList()->item(0)->setCheckState(Qt::Unchecked);
        // Escape rejects the dialog. The tick removed above is not applied, because the chooser
        // changes visibility only when accepted.
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QVERIFY(g.isColumnVisible(0));
    }

    void saveDeclined()
    {
        dm().ExecSql(QStringLiteral("delete from cfg_grid where F_name = 'kelno'"));
        addCfgRow(QStringLiteral("kelno"), QStringLiteral("F_Code"), 0, QStringLiteral("编号"));
        DataGrid g;
        // Loads a one-column stored layout, then changes its caption in the grid only.
        QVERIFY(GridServices::loadLayout(&g, QStringLiteral("kelno")));
        g.setColumnCaption(0, QStringLiteral("改"));
        ScriptedMessenger msg;
        // Answering No makes saveLayoutAsked return false, and the stored caption stays 编号.
        msg.setNextAnswer(Messenger::No);
        QVERIFY(!GridServices::saveLayoutAsked(&g, QStringLiteral("kelno")));
        QCOMPARE(dm().GetSqlStr(QStringLiteral("select F_Caption from cfg_grid where F_name = 'kelno'")),
            QStringLiteral("编号"));
    }

    void priceHandling_data()
    {
        // Each row combines the price right with the price handling passed to formatGrid. Handling
        // 3 hides the price column. Handling 1 removes two of the six columns, including the
        // price, unless the operator has the price right. Handling 0 leaves the price shown.
        QTest::addColumn<bool>("priceRight");
        QTest::addColumn<int>("handling");
        QTest::addColumn<int>("columns");
        QTest::addColumn<bool>("priceVisible");
        QTest::newRow("hidden") << false << 3 << 6 << false;
        QTest::newRow("removed") << false << 1 << 4 << false;
        QTest::newRow("kept with handling 0") << false << 0 << 6 << true;
        QTest::newRow("price right") << true << 1 << 6 << true;
    }

    void priceHandling()
    {
        QFETCH(bool, priceRight);
        QFETCH(int, handling);
        QFETCH(int, columns);
        QFETCH(bool, priceVisible);
        setOperator(priceRight);
        // The money decimals are set before formatGrid, so the price format must equal
        // moneyFormatFor(3).
        SysOptions::current().iPrice = 3;
        DataGrid g;
        g.setColumns(builtInColumns());
        GridServices::formatGrid(&g, 1, handling);
        QCOMPARE(g.columnCount(), columns);
        const int price = g.columnOf(QStringLiteral("F_Price"));
        // A removed price column has index −1 and counts as not visible.
        QCOMPARE(price >= 0 && g.isColumnVisible(price), priceVisible);
        if (price >= 0)
            QCOMPARE(g.column(price).displayFormat, SysOptions::moneyFormatFor(3));
        // The quantity format is applied to the amount column in every row.
        QCOMPARE(
            g.column(g.columnOf(QStringLiteral("F_Amount"))).displayFormat, SysOptions::current().quantityFormat());
        // Removed columns are not offered by the chooser.
        TFrmDispFieldXZ dlg(&g);
        QCOMPARE(dlg.checkList()->count(), columns);
        // Put back by hand, because cleanup() restores only the session and the hooks, not
        // SysOptions.
        SysOptions::current().iPrice = 2;
    }

    void administratorSeesPrices()
    {
        // Operator "000" without the price right, using handling 1, which removes two columns for
        // "001".
        Session::current().operCode = QStringLiteral("000");
        Session::current().rPrice = false;
        DataGrid g;
        g.setColumns(builtInColumns());
        GridServices::formatGrid(&g, 1, 1);
        QCOMPARE(g.columnCount(), 6);
    }

    void amountTotal_data()
    {
        QTest::addColumn<bool>("priceRight");
        QTest::newRow("price right") << true;
        QTest::newRow("no price right") << false;
    }

    void amountTotal()
    {
        QFETCH(bool, priceRight);
        setOperator(priceRight);
        DataGrid g;
        g.setColumns(builtInColumns());
        // Handling 1 without the price right removes two columns before loading. The total must
        // still come out the same in both rows.
        GridServices::formatGrid(&g, 1, 1);
        QVERIFY(g.openQuery(itemsSql()));
        const int before = g.columnCount();
        // 15 + 60 + 1.5 + 100 = 176.5, and the call leaves the column count as it was.
        QCOMPARE(GridServices::gridAmountTotal(&g), 176.5);
        QCOMPARE(g.columnCount(), before);
    }

    void titleSorting()
    {
        DataGrid g;
        g.setColumns(builtInColumns());
        QVERIFY(g.openQuery(itemsSql()));
        // A click on the title itself.
        QHeaderView* h = g.view()->horizontalHeader();
        g.resize(700, 300);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        // Clicks the middle of title 2 in the header's own viewport, so it passes through the real
        // click handling and not just sortByTitle.
        const int x = h->sectionViewportPosition(2) + h->sectionSize(2) / 2;
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(x, h->height() / 2));
        // Amounts are 10, 3, 7.5 and 1. Under the default pairing the up marker sorts high to low,
        // so the first row has 10.
        QCOMPARE(g.sortMarker(2), DataGrid::UpMarker);
        QCOMPARE(g.value(0, QStringLiteral("F_Amount")).toDouble(), 10.0);
        g.sortByTitle(2);
        // A second click turns the marker down and sorts low to high, so the first amount is 1. A
        // third click turns it up again.
        QCOMPARE(g.sortMarker(2), DataGrid::DownMarker);
        QCOMPARE(g.value(0, QStringLiteral("F_Amount")).toDouble(), 1.0);
        g.sortByTitle(2);
        QCOMPARE(g.sortMarker(2), DataGrid::UpMarker);
        QCOMPARE(g.value(0, QStringLiteral("F_Amount")).toDouble(), 10.0);
        // Another column takes the marker; Chinese text sorts by pinyin (dan, dian, luo mu,
        // luo si), not by code point (垫 弹 螺丝 螺母).
        g.sortByTitle(1);
        // Sorting another column clears the old column's marker.
        QCOMPARE(g.sortMarker(2), DataGrid::NoMarker);
        QCOMPARE(g.sortMarker(1), DataGrid::UpMarker);
        // The first call on names set the up marker; this second one turns it down, which gives
        // the ascending pinyin order checked below.
        g.sortByTitle(1);
        QStringList names;
        for (int r = 0; r < g.rowCount(); ++r)
            names << g.value(r, QStringLiteral("F_Name")).toString();
        QCOMPARE(names,
            QStringList(
                {QStringLiteral("弹簧"), QStringLiteral("垫圈"), QStringLiteral("螺母"), QStringLiteral("螺丝")}));
        // A third call puts the name column back to the up marker before the memo check.
        g.sortByTitle(1);
        // "mem" columns only change the marker.
        const QString firstBefore = g.value(0, QStringLiteral("F_Code")).toString();
        // The memo column gets the marker but the rows stay as they were.
        g.sortByTitle(5);
        QCOMPARE(g.sortMarker(5), DataGrid::UpMarker);
        QCOMPARE(g.value(0, QStringLiteral("F_Code")).toString(), firstBefore);
        // The stock movement detail pairs the markers the other way.
        g.setSortPairing(DataGrid::UpIsAscending);
        g.sortByTitle(4);
        QCOMPARE(g.sortMarker(4), DataGrid::UpMarker);
        QCOMPARE(g.value(0, QStringLiteral("F_TotalPrice")).toDouble(), 1.5);
    }

    void titleClickLeftToOwner()
    {
        // A list that orders its rows in the query: the title click is only reported,
        // the rows stay in the query's order and the owner sets the marker.
        DataGrid g;
        g.setColumns(builtInColumns());
        // Title clicks are reported but do not sort or mark, so the owner can keep the query's
        // order.
        g.setSortOnTitleClick(false);
        QVERIFY(g.openQuery(itemsSql()));
        QStringList before;
        for (int r = 0; r < g.rowCount(); ++r)
            before << g.value(r, QStringLiteral("F_Code")).toString();
        QSignalSpy spy(&g, &DataGrid::titleClicked);
        QHeaderView* h = g.view()->horizontalHeader();
        g.resize(700, 300);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        const int x = h->sectionViewportPosition(2) + h->sectionSize(2) / 2;
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(x, h->height() / 2));
        QCOMPARE(spy.count(), 1);
        // The signal carries the clicked column index.
        QCOMPARE(spy.at(0).at(0).toInt(), 2);
        QCOMPARE(g.sortMarker(2), DataGrid::NoMarker);
        QStringList after;
        for (int r = 0; r < g.rowCount(); ++r)
            after << g.value(r, QStringLiteral("F_Code")).toString();
        QCOMPARE(after, before);
        g.setSortMarker(2, DataGrid::DownMarker);
        QCOMPARE(g.sortMarker(2), DataGrid::DownMarker);
        // setSortMarker drives Qt's own sort indicator, and the section follows the column.
        QVERIFY(h->isSortIndicatorShown());
        QCOMPARE(h->sortIndicatorSection(), 2);
        QCOMPARE(h->sortIndicatorOrder(), Qt::AscendingOrder); // Qt draws the down arrow for ascending
        g.setSortMarker(7, DataGrid::UpMarker); // no such column: the marker goes
        QCOMPARE(g.sortMarker(2), DataGrid::NoMarker);
        QVERIFY(!h->isSortIndicatorShown());
    }

    // The upper cell spans its group in the header's first row; the titles under it take
    // the second row, the others both. Drawn: no line inside the upper cell between the
    // group's columns, a line between their own titles.
    void twoRowHeader()
    {
        DataGrid plain;
        plain.setColumns(builtInColumns());
        // With no upper titles set, a grid keeps one title row.
        QVERIFY(!plain.hasTwoTitleRows());
        DataGrid g;
        g.setColumns(twoRowColumns());
        QVERIFY(g.openQuery(itemsSql()));
        QVERIFY(g.hasTwoTitleRows());
        // Both grids are shown so their headers get real heights; the single-row height of plain
        // is the unit for every rectangle below.
        for (DataGrid* grid : {&plain, &g}) {
            grid->resize(700, 300);
            grid->show();
            QVERIFY(QTest::qWaitForWindowExposed(grid));
        }
        QHeaderView* h = g.view()->horizontalHeader();
        const int oneRow = plain.view()->horizontalHeader()->height();
        QCOMPARE(h->height(), 2 * oneRow);
        // Plain columns are 80 wide here, so title 1 starts at x 80 and fills the one row.
        QCOMPARE(plain.titleRect(1), QRect(80, 0, 80, oneRow)); // one row: titles as before
        // A column outside any group has an empty upper rectangle.
        QCOMPARE(plain.upperTitleRect(1), QRect());
        // The rows start below both title rows.
        QCOMPARE(g.view()->viewport()->geometry().top(), h->geometry().bottom() + 1);

        // Columns without an upper title fill both rows. Grouped titles take the lower row at
        // their own x: 70 with width 60, and 130 with width 200.
        QCOMPARE(g.titleRect(0), QRect(0, 0, 70, 2 * oneRow));
        QCOMPARE(g.titleRect(1), QRect(70, oneRow, 60, oneRow));
        QCOMPARE(g.titleRect(2), QRect(130, oneRow, 200, oneRow));
        QCOMPARE(g.titleRect(3), QRect(330, 0, 90, 2 * oneRow));
        QCOMPARE(g.upperTitleRect(0), QRect());
        // The upper cell spans 70 to 330, which is 60 + 200 = 260, and both grouped columns report
        // the same cell.
        QCOMPARE(g.upperTitleRect(1), QRect(70, 0, 260, oneRow));
        QCOMPARE(g.upperTitleRect(2), g.upperTitleRect(1));

        const QImage img = h->viewport()->grab().toImage();
        // Pixel positions are given in logical units and scaled here by the device pixel ratio, so
        // the checks hold on high-density screens.
        const int dpr = int(img.devicePixelRatio());
        auto px = [&](int x, int y) { return img.pixel(x * dpr, y * dpr); };
        // 130 is the edge between 数量 and 金额. upperY and lowerY are the middles of the two rows,
        // and x 150 in either row is used as the background colour of that cell.
        const int boundary = 130, upperY = oneRow / 2, lowerY = oneRow + oneRow / 2;
        // Inside the upper cell the line between 数量 and 金额 is not drawn...
        for (int x = boundary - 2; x <= boundary + 1; ++x)
            QCOMPARE(px(x, upperY), px(boundary + 20, upperY));
        // ...but it is between their own titles and at the group's edge.
        bool lineBelow = false, edge = false;
        // In the lower row at least one pixel near x 130 differs from the background, because the
        // line between the two titles is drawn there.
        for (int x = boundary - 2; x <= boundary + 1; ++x)
            lineBelow = lineBelow || px(x, lowerY) != px(boundary + 20, lowerY);
        // 330 is the group's right edge, where a line is drawn in the upper row too.
        for (int x = 330 - 2; x <= 330 + 1; ++x)
            edge = edge || px(x, upperY) != px(boundary + 20, upperY);
        QVERIFY(lineBelow);
        QVERIFY(edge);
        // The upper title is written in the middle of its cell, over both columns.
        int ink = 0;
        // Counts non-background pixels within 20 of x 200, the middle of 70 to 330. More than 20
        // means the upper title is drawn about that centre.
        for (int x = 70 + 130 - 20; x < 70 + 130 + 20; ++x)
            for (int y = 2; y < oneRow - 2; ++y)
                ink += px(x, y) != px(boundary + 20, upperY) ? 1 : 0;
        QVERIFY(ink > 20);
        // A screenshot is saved only when the environment variable names a directory.
        const QString dir = qEnvironmentVariable("KELMORA_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            g.grab().save(dir + QStringLiteral("/datagrid-two-title-rows.png"));
    }

    // The titles under an upper cell sort, report clicks and resize as before; the upper
    // cell itself is no title, except that its edges resize.
    void twoRowTitleClicks()
    {
        DataGrid g;
        g.setColumns(twoRowColumns());
        QVERIFY(g.openQuery(itemsSql()));
        g.resize(700, 300);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        QHeaderView* h = g.view()->horizontalHeader();
        QSignalSpy clicked(&g, &DataGrid::titleClicked);
        // Half the two-row header height gives the height of one title row.
        const int oneRow = h->height() / 2;

        // The middle of title 2's rectangle lies in the lower row. Under the default pairing the
        // up marker puts the largest total first, which is C01's 100.
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, g.titleRect(2).center());
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.at(0).at(0).toInt(), 2);
        QCOMPARE(g.sortMarker(2), DataGrid::UpMarker);
        QCOMPARE(g.value(0, QStringLiteral("F_Code")).toString(), QStringLiteral("C01")); // 100.00
        QCOMPARE(h->sortIndicatorSection(), 2);

        // On the upper cell: nothing, not even a second click that would turn the marker.
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(200, oneRow / 2));
        // A click and a double click at x 200 in the upper row hit the group cell. Neither one
        // reports a click or turns the marker.
        QTest::mouseDClick(h->viewport(), Qt::LeftButton, {}, QPoint(200, oneRow / 2));
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(g.sortMarker(2), DataGrid::UpMarker);

        // A title over both rows is clicked anywhere in them.
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(35, 3));
        // Title 0 spans both rows, so y 3 in the upper row still clicks it. Sorting codes with the
        // up marker puts C01 first.
        QCOMPARE(clicked.count(), 2);
        QCOMPARE(g.sortMarker(0), DataGrid::UpMarker);
        QCOMPARE(g.value(0, QStringLiteral("F_Code")).toString(), QStringLiteral("C01"));

        // The group's outer edge resizes from the upper row, the title's edge from below;
        // the footer follows.
        auto drag = [&](QPoint from, int dx) {
            // The press, two moves and release imitate a drag, so the header sees a real resize of
            // a section edge.
            QTest::mousePress(h->viewport(), Qt::LeftButton, {}, from);
            QTest::mouseMove(h->viewport(), from + QPoint(dx / 2, 0));
            QTest::mouseMove(h->viewport(), from + QPoint(dx, 0));
            QTest::mouseRelease(h->viewport(), Qt::LeftButton, {}, from + QPoint(dx, 0));
        };
        // x 329 is just inside the group's right edge, which is also column 2's edge. Dragging
        // there by 40 widens column 2 from 200 to 240.
        drag(QPoint(330 - 1, oneRow / 2), 40);
        QCOMPARE(h->sectionSize(2), 240);
        // x 129 in the lower row is column 1's right edge. Dragging it by 20 widens column 1 from
        // 60 to 80.
        drag(QPoint(130 - 1, oneRow + oneRow / 2), 20);
        QCOMPARE(h->sectionSize(1), 80);
        QCOMPARE(g.footerView()->columnWidth(1), 80);
        QCOMPARE(g.footerView()->columnWidth(2), 240);
        // The group cell now spans 80 + 240 = 320, and neither drag counted as a click.
        QCOMPARE(g.upperTitleRect(1), QRect(70, 0, 320, oneRow));
        QCOMPARE(clicked.count(), 2);
    }

    // Moving a column out of its group splits the upper cell; moving it back joins it.
    // Hidden columns leave their group; with no upper title shown, one title row is left.
    void twoRowGroupsFollowColumns()
    {
        DataGrid g;
        g.setColumns(twoRowColumns());
        QVERIFY(g.openQuery(itemsSql()));
        g.resize(700, 300);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        QHeaderView* h = g.view()->horizontalHeader();
        const int oneRow = h->height() / 2;

        // 金额 moves to the end, so the order becomes 编号 70, 数量 60, 名称 90, 备注 80, 金额 200.
        h->moveSection(2, 4);
        QTRY_COMPARE(g.column(4).fieldName, QStringLiteral("F_TotalPrice"));
        // The group splits into two cells: 数量 alone at 70 with width 60, and 金额 at 130 + 90 + 80 =
        // 300 with width 200.
        QCOMPARE(g.upperTitleRect(1), QRect(70, 0, 60, oneRow));
        QCOMPARE(g.upperTitleRect(4), QRect(130 + 90 + 80, 0, 200, oneRow));
        QCOMPARE(g.titleRect(2), QRect(130, 0, 90, 2 * oneRow)); // 名称, now beside 数量
        // The footer stays under its columns.
        for (int c = 0; c < g.columnCount(); ++c) {
            // After the move each footer column must sit at the same viewport position and width
            // as the column above it.
            QCOMPARE(g.footerView()->columnViewportPosition(c), g.view()->columnViewportPosition(c));
            QCOMPARE(g.footerView()->columnWidth(c), g.view()->columnWidth(c));
        }
        QCOMPARE(g.footerText(4), g.footerText(g.columnOf(QStringLiteral("F_TotalPrice"))));
        // The total's sum, 176.5, follows the column to index 4.
        QCOMPARE(g.footerSum(4), 10 * 1.5 + 3 * 20 + 7.5 * 0.2 + 100.0);

        // Moving it back makes the two grouped columns adjacent again, and they rejoin into one
        // 260-wide cell.
        h->moveSection(4, 2);
        QTRY_COMPARE(g.column(2).fieldName, QStringLiteral("F_TotalPrice"));
        QCOMPARE(g.upperTitleRect(1), QRect(70, 0, 260, oneRow));

        // A hidden column between two of a group does not split it.
        g.setColumnUpperTitle(3, QStringLiteral("期初"));
        // 名称 at index 3 now belongs to the group too. Hiding 金额 between them leaves one cell over
        // 数量 and 名称, 60 + 90 = 150 wide.
        g.setColumnVisible(2, false);
        QCOMPARE(g.upperTitleRect(1), QRect(70, 0, 60 + 90, oneRow));
        QCOMPARE(g.upperTitleRect(3), g.upperTitleRect(1));
        // With 名称's upper title cleared, the group is 数量 alone, 60 wide.
        g.setColumnUpperTitle(3, QString());
        QCOMPARE(g.upperTitleRect(1), QRect(70, 0, 60, oneRow));
        // 金额 is hidden and 数量 is now hidden too, so no shown column has an upper title and the
        // header drops to one row.
        g.setColumnVisible(1, false);
        QVERIFY(!g.hasTwoTitleRows());
        QTRY_COMPARE(h->height(), oneRow);
        QCOMPARE(g.titleRect(0), QRect(0, 0, 70, oneRow));
        // Showing 金额 again brings back a shown upper title and the second row.
        g.setColumnVisible(2, true);
        QVERIFY(g.hasTwoTitleRows());
        QTRY_COMPARE(h->height(), 2 * oneRow);
    }

    // A stored layout with upper titles shows them; the chooser, the export and the
    // grid printer get them too.
    void twoRowLayoutExportAndPrint()
    {
        dm().ExecSql(QStringLiteral("delete from cfg_grid where F_name = 'keltwo'"));
        addCfgRow(QStringLiteral("keltwo"), QStringLiteral("F_Code"), 0, QStringLiteral("编号"));
        // A stored caption with a | holds the upper title before it and the title after it; a
        // caption without one gets no upper title.
        addCfgRow(QStringLiteral("keltwo"), QStringLiteral("F_Amount"), 1, QStringLiteral("期初|数量"));
        addCfgRow(QStringLiteral("keltwo"), QStringLiteral("F_TotalPrice"), 2, QStringLiteral("期初|金额"));
        addCfgRow(QStringLiteral("keltwo"), QStringLiteral("F_Price"), 3, QStringLiteral("期末|单价"));
        DataGrid g;
        QVERIFY(GridServices::loadLayout(&g, QStringLiteral("keltwo")));
        QVERIFY(g.hasTwoTitleRows());
        QCOMPARE(g.column(1).caption, QStringLiteral("数量"));
        QCOMPARE(g.column(1).upperTitle, QStringLiteral("期初"));
        QCOMPARE(g.column(0).upperTitle, QString());
        // A sum footer on column 2 gives the print columns a footer text to carry.
        g.setColumnFooter(2, GridColumnDef::FooterSum);
        QVERIFY(g.openQuery(itemsSql()));

        QStringList listed;
        // Collects the chooser's entries and rejects the dialog, so the grid is left unchanged.
        // The entries show each upper title joined to its title.
        GridServices::setDialogRunner([&listed](QDialog* d) {
            auto* list = d->findChild<QListWidget*>(QStringLiteral("CheckListBox1"));
            for (int i = 0; list && i < list->count(); ++i)
                listed << list->item(i)->text();
            return int(QDialog::Rejected);
        });
        GridServices::chooseColumns(&g);
        // Cleared at once so the collecting runner is not used again in this test.
        GridServices::setDialogRunner({});
        QCOMPARE(listed,
            (QStringList {QStringLiteral("编号"), QStringLiteral("期初数量"), QStringLiteral("期初金额"),
                QStringLiteral("期末单价")}));

        // Hiding column 3 leaves three shown columns, and three is what the export and the print
        // columns hold.
        g.setColumnVisible(3, false);
        const ExportTable t = g.exportTable();
        QCOMPARE(t.columns.size(), 3);
        QCOMPARE(t.columns.at(0).upperTitle, QString());
        QCOMPARE(t.columns.at(2).title, QStringLiteral("金额"));
        QCOMPARE(t.columns.at(2).upperTitle, QStringLiteral("期初"));
        QCOMPARE(t.columns.at(2).combinedTitle(), QStringLiteral("期初金额"));

        const QList<GridPrintColumn> pc = g.printColumns();
        QCOMPARE(pc.size(), 3);
        QCOMPARE(pc.at(1).title, QStringLiteral("数量"));
        QCOMPARE(pc.at(1).upperTitle, QStringLiteral("期初"));
        // Each print column records its model column, its footer text and its width. Here the
        // width is 70.0, the stored width.
        QCOMPARE(pc.at(2).modelColumn, 2);
        QCOMPARE(pc.at(2).footer, g.footerText(2));
        QCOMPARE(pc.at(2).width, 70.0);
        QCOMPARE(pc.at(0).upperTitle, QString());
    }

    void exportGrid_data()
    {
        // type picks the save filter counted from 1. typed is the name entered in the dialog, and
        // written is the file expected. A missing extension is added, while one typed in upper
        // case or matching the filter is kept.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("xls") << 1 << "goods"
                             << "goods.xls";
        QTest::newRow("txt no extension") << 2 << "goods"
                                          << "goods.txt";
        QTest::newRow("txt upper case") << 2 << "goods.TXT"
                                        << "goods.TXT";
        QTest::newRow("htm") << 3 << "goods.htm"
                             << "goods.htm";
        QTest::newRow("rtf") << 4 << "goods"
                             << "goods.rtf";
        QTest::newRow("csv") << 5 << "goods"
                             << "goods.csv";
        QTest::newRow("xlsx") << 6 << "goods"
                              << "goods.xlsx";
    }

    void exportGrid()
    {
        QFETCH(int, type);
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QTemporaryDir dir;
        DataGrid g;
        g.setColumns(builtInColumns());
        // Hiding the memo column means 备注 must be absent from every output.
        g.setColumnVisible(5, false);
        g.setColumnDisplayFormat(4, QStringLiteral(",0.00"));
        QVERIFY(g.openQuery(itemsSql()));
        g.sortByTitle(0); // exported as shown: A01 last
        QString offeredName, offeredFilter;
        // Records the name and filter offered to the dialog, then answers with the row's filter
        // and a path in the temporary directory.
        GridServices::setSaveDialog(
            [&](QWidget*, const QString& name, const QStringList& filters, QString* filter, QString* fileName) {
                offeredName = name;
                offeredFilter = *filter;
                *filter = filters.at(type - 1);
                *fileName = dir.filePath(typed);
                return true;
            });
        QString opened;
        // Records the file the export offers to open instead of opening it.
        GridServices::setFileOpener([&opened](const QString& f) {
            opened = f;
            return true;
        });
        ScriptedMessenger msg;
        // Yes answers the closing question, so the opener is called with the written path.
        msg.setNextAnswer(Messenger::Yes);
        const QString out = GridServices::exportGrid(&g, QStringLiteral("货品列表"));
        QCOMPARE(offeredName, QStringLiteral("货品列表"));
        // The dialog first offers the first filter.
        QCOMPARE(offeredFilter, QStringLiteral("Excel 文档 (*.xls)"));
        QCOMPARE(out, dir.filePath(written));
        QCOMPARE(
            msg.texts(), QStringList {QStringLiteral("导出 “") + written + QStringLiteral("” 成功，打开该文件吗？")});
        QCOMPARE(opened, out);
        QVERIFY(QFileInfo(out).size() > 0);
        if (type == 1 || type == 6) {
            QString err;
            auto r = WorkbookReader::open(out, &err);
            QVERIFY2(r, qPrintable(err));
            QList<QStringList> rows;
            QVERIFY(r->readSheet(0, &rows));
            // A header row plus four data rows; the first data row is C01 because of the sort
            // above.
            QCOMPARE(rows.size(), 5);
            QCOMPARE(rows.at(0),
                QStringList({QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("数量"),
                    QStringLiteral("单价"), QStringLiteral("金额")}));
            QCOMPARE(rows.at(1).at(0), QStringLiteral("C01"));
            // The reader gives the total as "15", not the "15.00" the grid shows.
            QCOMPARE(rows.at(4),
                QStringList({QStringLiteral("A01"), QStringLiteral("螺丝"), QStringLiteral("10"), QStringLiteral("1.5"),
                    QStringLiteral("15")}));
        } else {
            QFile f(out);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(f.readAll());
            // The name check is not made for type 4; the other two checks apply to every text
            // format.
            QVERIFY(text.contains(QStringLiteral("螺丝")) || type == 4);
            QVERIFY(!text.contains(QStringLiteral("备注")));
            QVERIFY(text.indexOf(QStringLiteral("C01")) < text.indexOf(QStringLiteral("A01")));
        }
    }

    void exportCancelledAndFailed()
    {
        DataGrid g;
        g.setColumns(builtInColumns());
        QVERIFY(g.openQuery(itemsSql()));
        ScriptedMessenger msg;
        GridServices::setSaveDialog(
            [](QWidget*, const QString&, const QStringList&, QString*, QString*) { return false; });
        QVERIFY(GridServices::exportGrid(&g, QStringLiteral("x")).isEmpty());
        QCOMPARE(msg.count(), 0);
        // A path in a directory that does not exist makes the write fail. The result is again
        // empty, with one message of kind 3.
        GridServices::setSaveDialog([](QWidget*, const QString&, const QStringList&, QString*, QString* f) {
            *f = QStringLiteral("/nonexistent-dir/x");
            return true;
        });
        QVERIFY(GridServices::exportGrid(&g, QStringLiteral("x")).isEmpty());
        QCOMPARE(msg.count(), 1);
        QCOMPARE(msg.lastKind(), 3);
    }

    void lineGrid()
    {
        DataGrid g;
        g.setColumns({col("F_GoodName", "货品名称"), col("F_Type", "类别"), col("F_Amount", "数量"),
            col("F_Price", "单价"), col("F_Unit", "单位")});
        // One in-memory row, with values given in the order of the field list.
        g.setRows({QStringLiteral("F_GoodName"), QStringLiteral("F_Type"), QStringLiteral("F_Amount"),
                      QStringLiteral("F_Price"), QStringLiteral("F_Unit")},
            {{QStringLiteral("螺丝"), QStringLiteral("五金"), 1, 2, QStringLiteral("个")}});
        // prepareLineGrid sets which columns can be edited: the name, type and unit are read-only
        // and the amount is editable.
        GridServices::prepareLineGrid(&g);
        QAbstractItemModel* m = g.view()->model();
        QVERIFY(!(m->flags(m->index(0, 0)) & Qt::ItemIsEditable));
        QVERIFY(!(m->flags(m->index(0, 1)) & Qt::ItemIsEditable));
        QVERIFY(m->flags(m->index(0, 2)) & Qt::ItemIsEditable);
        QVERIFY(!(m->flags(m->index(0, 4)) & Qt::ItemIsEditable));
        // Writing through the model puts the value into the grid's row.
        QVERIFY(m->setData(m->index(0, 2), 5.0, Qt::EditRole));
        QCOMPARE(g.value(0, QStringLiteral("F_Amount")).toDouble(), 5.0);
        // appendRow returns the index of the new row and makes it the current row.
        const int r = g.appendRow();
        QCOMPARE(r, 1);
        QCOMPARE(g.currentRow(), 1);

        QSignalSpy spy(&g, &DataGrid::ellipsisClicked);
        g.resize(600, 200);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        const QRect cell = g.view()->visualRect(m->index(0, 0));
        // A click 5 pixels inside the right edge of the goods-name cell hits its ellipsis button.
        // The signal reports row 0 and the field name.
        QTest::mouseClick(g.view()->viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 5, cell.center().y()));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), 0);
        QCOMPARE(spy.at(0).at(1).toString(), QStringLiteral("F_GoodName"));
    }

    // A small editable grid held in memory: a name, a quantity shown with two places
    // and an ellipsis column.
    static void fillEditable(DataGrid& g)
    {
        // The amount column's format is 0.##, which shows up to two decimals.
        GridColumnDef amount = col("F_Amount", "数量", GridColumnDef::FooterSum);
        amount.displayFormat = QStringLiteral("0.##");
        g.setColumns({col("F_GoodCode", "编号"), col("F_GoodName", "名称"), amount, col("F_Mem", "备注")});
        // Row G2 has a null amount and a null memo, for the test that an untouched empty cell
        // stays empty.
        g.setRows({QStringLiteral("F_GoodCode"), QStringLiteral("F_GoodName"), QStringLiteral("F_Amount"),
                      QStringLiteral("F_Mem")},
            {{QStringLiteral("G1"), QStringLiteral("螺丝"), 1.23456, QStringLiteral("x")},
                {QStringLiteral("G2"), QStringLiteral("螺母"), QVariant(), QVariant()}});
        // Marking the field as a number makes committed text pass the number check.
        g.setFieldType(QStringLiteral("F_Amount"), GridModel::FieldType::Number);
        for (int i = 0; i < g.columnCount(); ++i)
            g.setColumnReadOnly(i, false);
        g.setEditable(true);
        g.resize(600, 200);
        g.show();
    }

    static QLineEdit* openEditor(DataGrid& g, int row, int column)
    {
        const QModelIndex idx = g.view()->model()->index(row, column);
        // The current index is set first, then the view is asked to edit that cell.
        g.view()->setCurrentIndex(idx);
        g.view()->edit(idx);
        // The editor of this cell (one closed before may linger until deleted).
        return g.isEditing() ? qobject_cast<QLineEdit*>(g.view()->indexWidget(idx)) : nullptr;
    }

    // The editor starts with the value in full, not as the format shows it; leaving
    // it untouched changes nothing, not even an empty cell into 0.
    void editorKeepsExactValue()
    {
        DataGrid g;
        fillEditable(g);
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        QSignalSpy edited(&g, &DataGrid::cellEdited);
        // 1.23456 shows as "1.23" under 0.##.
        QCOMPARE(g.view()->model()->index(0, 2).data().toString(), QStringLiteral("1.23"));
        QLineEdit* editor = openEditor(g, 0, 2);
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("1.23456"));
        // Committing the untouched editor keeps 1.23456, not the shown 1.23.
        QVERIFY(g.commitEdit());
        QVERIFY(!g.isEditing());
        QCOMPARE(g.value(0, QStringLiteral("F_Amount")).toDouble(), 1.23456);
        editor = openEditor(g, 1, 2);
        QVERIFY(editor);
        QVERIFY(editor->text().isEmpty());
        QVERIFY(g.commitEdit());
        // An untouched empty editor leaves the null value; it does not become 0.
        QVERIFY(g.value(1, QStringLiteral("F_Amount")).isNull());
        // Neither untouched commit counts as an edit.
        QCOMPARE(edited.count(), 0);
    }

    // Typed text goes into a number cell only when it is a number; otherwise the cell
    // keeps its value and the message names the column.
    void typedNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QVariant>("stored");
        // Grouping commas in the right places are accepted, and whitespace alone empties the cell.
        // Refused text leaves the original 1.23456 in place. A comma used as a decimal point is
        // refused.
        QTest::newRow("number") << QStringLiteral("-2.5") << true << QVariant(-2.5);
        QTest::newRow("grouped") << QStringLiteral("12,345.5") << true << QVariant(12345.5);
        QTest::newRow("emptied") << QStringLiteral("  ") << true << QVariant();
        QTest::newRow("letters") << QStringLiteral("abc") << false << QVariant(1.23456);
        QTest::newRow("bad grouping") << QStringLiteral("1,00") << false << QVariant(1.23456);
        QTest::newRow("decimal comma") << QStringLiteral("1,5") << false << QVariant(1.23456);
    }

    void typedNumbers()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(QVariant, stored);
        // The messenger is created before the edit so it records the refusal message.
        ScriptedMessenger msg;
        DataGrid g;
        fillEditable(g);
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        QSignalSpy edited(&g, &DataGrid::cellEdited);
        QLineEdit* editor = openEditor(g, 0, 2);
        QVERIFY(editor);
        editor->setText(text);
        // commitEdit returns whether the text was taken. The editor closes in either case.
        QCOMPARE(g.commitEdit(), accepted);
        QVERIFY(!g.isEditing());
        const QVariant v = g.value(0, QStringLiteral("F_Amount"));
        QCOMPARE(v.isNull(), stored.isNull());
        if (!stored.isNull())
            QCOMPARE(v.toDouble(), stored.toDouble());
        if (accepted) {
            QCOMPARE(msg.count(), 0);
            QCOMPARE(edited.count(), 1);
            // The second argument of cellEdited is the field name.
            QCOMPARE(edited.at(0).at(1).toString(), QStringLiteral("F_Amount"));
        } else {
            QCOMPARE(msg.texts(),
                QStringList {QStringLiteral("“数量”只能输入数字，“") + text + QStringLiteral("”不是数字！")});
            // The refusal names the column's caption and the text typed, and it is shown with kind
            // 2.
            QCOMPARE(msg.lastKind(), 2);
            QCOMPARE(edited.count(), 0);
        }
        // A text column takes any text.
        editor = openEditor(g, 0, 3);
        // The memo column takes the same text as typed, even when it is just spaces.
        QVERIFY(editor);
        editor->setText(text);
        QVERIFY(g.commitEdit());
        QCOMPARE(g.value(0, QStringLiteral("F_Mem")).toString(), text);
    }

    // Enter in an editor posts the edit first and then reports Enter; Enter on
    // refused text is not reported. Escape and cancelEdit drop what was typed.
    void enterAfterPost()
    {
        ScriptedMessenger msg;
        DataGrid g;
        fillEditable(g);
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        // Activating the window lets the simulated keys reach the editor.
        g.activateWindow();
        QList<QVariant> seen;
        // Records the amount at the moment enterPressed arrives, to show the edit was posted
        // first.
        connect(&g, &DataGrid::enterPressed, &g, [&] { seen << g.value(0, QStringLiteral("F_Amount")); });
        QLineEdit* editor = openEditor(g, 0, 2);
        QVERIFY(editor);
        editor->setText(QStringLiteral("7"));
        QTest::keyClick(editor, Qt::Key_Return);
        // QTRY_COMPARE, because Enter is reported after the edit has been posted.
        QTRY_COMPARE(seen.size(), 1);
        QCOMPARE(seen.at(0).toDouble(), 7.0); // the value was in the cell when Enter came
        QVERIFY(!g.isEditing());

        editor = openEditor(g, 0, 2);
        QVERIFY(editor);
        editor->setText(QStringLiteral("x7"));
        QTest::keyClick(editor, Qt::Key_Return);
        // The refused "x7" brings one message. The 20 ms wait gives a late Enter report time to
        // show up before the check that none came.
        QTRY_COMPARE(msg.count(), 1);
        QTest::qWait(20);
        QCOMPARE(seen.size(), 1);
        QCOMPARE(g.value(0, QStringLiteral("F_Amount")).toDouble(), 7.0);

        // Enter without an editor is reported at once.
        g.view()->setFocus();
        // With no editor open, Enter is reported straight away, so a plain QCOMPARE is enough.
        QTest::keyClick(g.view(), Qt::Key_Return);
        QCOMPARE(seen.size(), 2);

        editor = openEditor(g, 0, 2);
        QVERIFY(editor);
        editor->setText(QStringLiteral("9"));
        // cancelEdit closes the editor and drops the typed 9.
        g.cancelEdit();
        QVERIFY(!g.isEditing());
        QCOMPARE(g.value(0, QStringLiteral("F_Amount")).toDouble(), 7.0);
        editor = openEditor(g, 0, 2);
        QVERIFY(editor);
        editor->setText(QStringLiteral("9"));
        // Escape drops the typed text the same way, and neither one reports Enter.
        QTest::keyClick(editor, Qt::Key_Escape);
        QVERIFY(!g.isEditing());
        QCOMPARE(g.value(0, QStringLiteral("F_Amount")).toDouble(), 7.0);
        QCOMPARE(seen.size(), 2);
    }

    // The ellipsis button shows in the cells of its columns and in their editor.
    void ellipsisInEditor()
    {
        DataGrid g;
        fillEditable(g);
        // Field names match in any letter case: f_goodcode selects the F_GoodCode column.
        g.setEllipsisFields({QStringLiteral("f_goodcode"), QStringLiteral("F_GoodName")});
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        QVERIFY(g.hasEllipsis(0) && g.hasEllipsis(1) && !g.hasEllipsis(2));
        QSignalSpy spy(&g, &DataGrid::ellipsisClicked);
        QLineEdit* editor = openEditor(g, 1, 0);
        QVERIFY(editor);
        // The editor of an ellipsis column has a child button named btnEllipsis.
        auto* button = editor->findChild<QToolButton*>(QStringLiteral("btnEllipsis"));
        QVERIFY(button);
        button->click();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), 1);
        // The signal gives the editing row and the field name as the grid spells it.
        QCOMPARE(spy.at(0).at(1).toString(), QStringLiteral("F_GoodCode"));
        QVERIFY(g.commitEdit());
        // A column without the button gets a plain editor.
        editor = openEditor(g, 0, 2);
        QVERIFY(editor);
        QVERIFY(!editor->findChild<QToolButton*>(QStringLiteral("btnEllipsis")));
        g.cancelEdit();
        // An empty list removes the button from every column.
        g.setEllipsisFields({});
        QVERIFY(!g.hasEllipsis(0));
    }

    // Without the price right a hidden price column is listed by the chooser but
    // cannot be ticked, and a saved layout keeps its stored visibility.
    void lockedPriceColumn()
    {
        dm().ExecSql(QStringLiteral("delete from cfg_grid where F_name = 'kellock'"));
        // A stored layout of code, price and amount, loaded without the price right and with
        // handling 3.
        addCfgRow(QStringLiteral("kellock"), QStringLiteral("F_Code"), 0, QStringLiteral("编号"));
        addCfgRow(QStringLiteral("kellock"), QStringLiteral("F_Price"), 1, QStringLiteral("单价"));
        addCfgRow(QStringLiteral("kellock"), QStringLiteral("F_Amount"), 2, QStringLiteral("数量"));
        setOperator(false);
        DataGrid g;
        QVERIFY(GridServices::loadLayout(&g, QStringLiteral("kellock")));
        GridServices::formatGrid(&g, 1, 3);
        // Handling 3 without the price right locks the price column hidden.
        QVERIFY(g.isColumnLocked(1));
        QVERIFY(!g.isColumnVisible(1));
        g.setColumnVisible(1, true); // still hidden while locked
        QVERIFY(!g.isColumnVisible(1));
        {
            TFrmDispFieldXZ dlg(&g);
            // Item 1 is the price column, shown unticked and disabled.
            QListWidgetItem* price = dlg.checkList()->item(1);
            QCOMPARE(price->text(), QStringLiteral("单价"));
            QCOMPARE(price->checkState(), Qt::Unchecked);
            QVERIFY(!(price->flags() & Qt::ItemIsEnabled));
            // Ticking the disabled item anyway and accepting still leaves the price hidden, while
            // the amount is hidden as asked.
            price->setCheckState(Qt::Checked);
            dlg.checkList()->item(2)->setCheckState(Qt::Unchecked);
            dlg.accept();
        }
        QVERIFY(!g.isColumnVisible(1));
        QVERIFY(!g.isColumnVisible(2));
        // saveLayout returns 0 here.
        QCOMPARE(GridServices::saveLayout(&g, QStringLiteral("kellock")), 0);
        // The price keeps its stored visibility of 1, not the hidden state forced by the lock.
        QCOMPARE(dm().GetSqlInt(QStringLiteral("select F_Visible from cfg_grid where F_name = 'kellock' and "
                                               "F_fieldname = 'F_Price'")),
            qint64(1));
        // The amount, hidden through the chooser, is saved with F_Visible 0.
        QCOMPARE(dm().GetSqlInt(QStringLiteral("select F_Visible from cfg_grid where F_name = 'kellock' and "
                                               "F_fieldname = 'F_Amount'")),
            qint64(0));
        // Unlocking shows the price again, because its own visible flag was never cleared.
        g.setColumnLocked(1, false);
        QVERIFY(g.isColumnVisible(1)); // what the column would have shown
    }

    void userFields()
    {
        Session& s = Session::current();
        // Sets eleven user-field captions, 自定义1 to 自定义11, and marks all but the sixth as shown.
        for (int i = 0; i < 11; ++i) {
            s.zfCaptions[i] = QStringLiteral("自定义%1").arg(i + 1);
            s.zfShown[i] = i != 5;
        }
        DataGrid g;
        // As the checks show, ZF1 takes the 1st caption, SZ1 the 6th and RQ3 the 11th, the last
        // matched in lower case. F_Code is not a user field and keeps its caption.
        g.setColumns({col("F_ZF1", "ZF1"), col("F_SZ1", "SZ1"), col("f_rq3", "RQ3"), col("F_Code", "编号")});
        GridServices::applyUserFields(&g);
        QCOMPARE(g.column(0).caption, QStringLiteral("自定义1"));
        QCOMPARE(g.column(1).caption, QStringLiteral("自定义6"));
        QVERIFY(!g.isColumnVisible(1));
        QCOMPARE(g.column(2).caption, QStringLiteral("自定义11"));
        QVERIFY(g.isColumnVisible(2));
        QCOMPARE(g.column(3).caption, QStringLiteral("编号"));
    }

    void buttonsAndMenu()
    {
        QWidget w;
        auto* first = new QToolButton(&w);
        first->setObjectName(QStringLiteral("tbFirst"));
        auto* exportAct = new QAction(&w);
        exportAct->setObjectName(QStringLiteral("tbExport"));
        auto* other = new QToolButton(&w);
        other->setObjectName(QStringLiteral("tbQuery"));
        // enableButtons finds the children by object name: the tbFirst button and the tbExport
        // action follow the flag, while tbQuery is left alone.
        GridServices::enableButtons(&w, false);
        QVERIFY(!first->isEnabled());
        QVERIFY(!exportAct->isEnabled());
        QVERIFY(other->isEnabled());
        GridServices::enableButtons(&w, true);
        QVERIFY(first->isEnabled() && exportAct->isEnabled());

        // The grid is a child of w, so it is deleted with w.
        auto* g = new DataGrid(&w);
        // The menu is named PopupMenu1 and holds the actions N1, which shows the field list, and
        // N2, which saves the settings.
        QMenu* menu = GridServices::installGridMenu(g, QStringLiteral("kelitems"));
        QCOMPARE(menu->objectName(), QStringLiteral("PopupMenu1"));
        QCOMPARE(menu->findChild<QAction*>(QStringLiteral("N1"))->text(), QStringLiteral("显示字段列表"));
        QCOMPARE(menu->findChild<QAction*>(QStringLiteral("N2"))->text(), QStringLiteral("保存当前设置"));
    }

    void rowColoursAndScreenshot()
    {
        DataGrid g;
        g.setColumns(builtInColumns());
        g.setColumnDisplayFormat(4, QStringLiteral(",0.00"));
        g.setColumnFooter(0, GridColumnDef::FooterText, QStringLiteral("合    计"));
        QVERIFY(g.openQuery(itemsSql()));
        // The hook is asked for each row's colours. It makes the text red when the amount is below
        // 5, which is true of A02 (3) and C01 (1).
        g.setRowColorHook([&g](int row, QColor& text, QColor&) {
            if (g.value(row, QStringLiteral("F_Amount")).toDouble() < 5)
                text = Qt::red;
        });
        QCOMPARE(g.view()->model()->index(1, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
        // Row 0 (A01, amount 10) leaves the colour untouched, so the model gives no foreground
        // value rather than a default colour.
        QVERIFY(!g.view()->model()->index(0, 0).data(Qt::ForegroundRole).isValid());
        g.sortByTitle(4); // the up marker shows on 金额
        g.resize(640, 240);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        // The grab is made and checked even when no screenshot directory is set.
        const QPixmap shot = g.grab();
        QVERIFY(!shot.isNull());
        const QString dir = qEnvironmentVariable("KELMORA_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            shot.save(dir + QStringLiteral("/datagrid.png"));
    }
};

// QTest::qExec runs the private slots in the order they are declared. Each _data slot supplies
// rows to its test, initTestCase and cleanupTestCase run once, and cleanup runs after every test.
QTEST_MAIN(TestDataGrid)
#include "tst_datagrid.moc"
