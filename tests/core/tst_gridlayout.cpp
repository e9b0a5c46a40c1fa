// kelmora-test: pg
#include "app/messenger.h"
#include "data/gridlayout.h"
#include "support/scriptedmessenger.h"
#include "support/testdatabase.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QtTest>

// Stored column layouts in cfg_grid: reading, writing back, and the failures.
class TestGridLayout : public QObject
{
    Q_OBJECT

private:
    // Inserts one cfg_grid row through bound parameters, with a fixed width of 90, read-only 1, no
    // display format, an empty footer, footer type 0 and alignment 0. A failing QVERIFY here
    // returns only from this helper; the calling test goes on and its later checks report the
    // damage.
    static void addRow(const QString& key, const QString& field, int order, const QString& caption, int visible = 1)
    {
        QVERIFY(dm().ExecSql(QStringLiteral("insert into cfg_grid (F_name, F_fieldname, F_Order, F_Caption, F_Width, "
                                            "F_Visible, F_ReadOnly, F_DisplayFormat, F_FooterValue, F_FooterType, "
                                            "F_Alignment) values (:k, :f, :o, :c, 90, :v, 1, '', '', 0, 0)"),
            {{QStringLiteral("k"), key}, {QStringLiteral("f"), field}, {QStringLiteral("o"), order},
                {QStringLiteral("c"), caption}, {QStringLiteral("v"), visible}}));
    }

private slots:
    void loadOrderAndSkips()
    {
        TestDatabase tdb;
        KELMORA_REQUIRE_DB(tdb);
        // Clears every stored layout so only the rows added below exist.
        dm().ExecSql(QStringLiteral("delete from cfg_grid"));
        // F_Name is stored with order 2 and F_Code with order 1, so the loaded list is sorted by
        // F_Order, not by insert order.
        addRow(QStringLiteral("goodgl"), QStringLiteral("F_Name"), 2, QStringLiteral("名称"));
        addRow(QStringLiteral("goodgl"), QStringLiteral("F_Code"), 1, QStringLiteral("编号"));
        // A null field name and a whitespace-only one are skipped, which leaves two columns from
        // four rows of this key.
        addRow(QStringLiteral("goodgl"), QString(), 0, QStringLiteral("空"));
        addRow(QStringLiteral("goodgl"), QStringLiteral("  "), 3, QStringLiteral("空白"));
        // A row under another key must not appear in this grid's layout.
        addRow(QStringLiteral("other"), QStringLiteral("F_X"), 0, QStringLiteral("别的"));
        QList<GridColumnDef> cols;
        // The key is matched in lower case, however a window spells it.
        QCOMPARE(GridLayout::load(testContext(), QStringLiteral("GoodGl"), cols), GridLayout::LoadResult::Loaded);
        QCOMPARE(cols.size(), 2);
        QCOMPARE(cols.at(0).fieldName, QStringLiteral("F_Code"));
        QCOMPARE(cols.at(1).caption, QStringLiteral("名称"));
        // Each loaded column carries the id of its stored row.
        QVERIFY(cols.at(0).cfgId > 0);
        // The same list is reused: load empties it on NoRows, so stale columns from the previous
        // call cannot leak through.
        QCOMPARE(GridLayout::load(testContext(), QStringLiteral("nosuchgrid"), cols), GridLayout::LoadResult::NoRows);
        QVERIFY(cols.isEmpty());
    }

    // Loads, edits every stored property of one column, saves and reloads, so each field's write
    // and read path is checked in both directions.
    void saveRoundTrip()
    {
        TestDatabase tdb;
        KELMORA_REQUIRE_DB(tdb);
        dm().ExecSql(QStringLiteral("delete from cfg_grid"));
        addRow(QStringLiteral("empman"), QStringLiteral("F_Code"), 0, QStringLiteral("编号"));
        addRow(QStringLiteral("empman"), QStringLiteral("F_Name"), 1, QStringLiteral("姓名"));
        QList<GridColumnDef> cols;
        QCOMPARE(GridLayout::load(testContext(), QStringLiteral("empman"), cols), GridLayout::LoadResult::Loaded);
        // Swapping the two columns checks that save rewrites F_Order from list position.
        std::swap(cols[0], cols[1]);
        cols[0].caption = QStringLiteral("员工's 姓名"); // a quote no longer breaks the statement
        cols[0].width = 133;
        cols[0].visible = false;
        cols[0].readOnly = false;
        cols[0].alignment = GridColumnDef::AlignCenter;
        cols[0].displayFormat = QStringLiteral(",0.00");
        cols[0].footerType = GridColumnDef::FooterText;
        cols[0].footerValue = QStringLiteral("合    计");
        cols[1].footerType = GridColumnDef::FooterSum;
        // Captures every message the code would show; a count of 0 after save means nothing was
        // reported.
        ScriptedMessenger msg;
        // Saved under a mixed-case key and read back under lower case, so both load and save fold
        // the key. Returns the number of failed statements, 0 here.
        QCOMPARE(GridLayout::save(testContext(), QStringLiteral("EmpMan"), cols), 0);
        QCOMPARE(msg.count(), 0);
        QList<GridColumnDef> back;
        QCOMPARE(GridLayout::load(testContext(), QStringLiteral("empman"), back), GridLayout::LoadResult::Loaded);
        QCOMPARE(back.size(), 2);
        // The swapped order survives the round trip.
        QCOMPARE(back.at(0).fieldName, QStringLiteral("F_Name"));
        QCOMPARE(back.at(0).caption, QStringLiteral("员工's 姓名"));
        QCOMPARE(back.at(0).width, 133);
        QCOMPARE(back.at(0).visible, false);
        QCOMPARE(back.at(0).readOnly, false);
        QCOMPARE(back.at(0).alignment, int(GridColumnDef::AlignCenter));
        QCOMPARE(back.at(0).displayFormat, QStringLiteral(",0.00"));
        QCOMPARE(back.at(0).footerType, int(GridColumnDef::FooterText));
        QCOMPARE(back.at(0).footerValue, QStringLiteral("合    计"));
        QCOMPARE(back.at(1).fieldName, QStringLiteral("F_Code"));
        QCOMPARE(back.at(1).footerType, int(GridColumnDef::FooterSum));
    }

    // A column the stored layout lacks gets its row, so a new grid's layout can be saved.
    void columnWithoutRowGetsOne()
    {
        // Only F_Code has a stored row; F_Extra has none.
        TestDatabase tdb;
        KELMORA_REQUIRE_DB(tdb);
        dm().ExecSql(QStringLiteral("delete from cfg_grid"));
        addRow(QStringLiteral("cltman"), QStringLiteral("F_Code"), 0, QStringLiteral("编号"));
        GridColumnDef code;
        code.fieldName = QStringLiteral("F_Code");
        code.caption = QStringLiteral("代码");
        GridColumnDef extra;
        extra.fieldName = QStringLiteral("F_Extra");
        // F_Extra comes first in the list, so its new row gets order 0 and F_Code moves to order
        // 1.
        QCOMPARE(GridLayout::save(testContext(), QStringLiteral("cltman"), {extra, code}), 0);
        QCOMPARE(dm().GetSqlInt(QStringLiteral("select count(*) from cfg_grid")), 2);
        // The inserted row records the list position as its order and the grid's key as F_name.
        QCOMPARE(dm().GetSqlInt(QStringLiteral("select F_Order from cfg_grid where F_fieldname = 'F_Extra'")), 0);
        QCOMPARE(dm().GetSqlStr(QStringLiteral("select F_name from cfg_grid where F_fieldname = 'F_Extra'")),
            QStringLiteral("cltman"));
        // Saved again, it is updated, not doubled.
        QCOMPARE(GridLayout::save(testContext(), QStringLiteral("cltman"), {code, extra}), 0);
        // The second save finds the F_Extra row by field name and updates it, so the count stays
        // 2.
        QCOMPARE(dm().GetSqlInt(QStringLiteral("select count(*) from cfg_grid")), 2);
        QCOMPARE(dm().GetSqlInt(QStringLiteral("select F_Order from cfg_grid where F_fieldname = 'F_Extra'")), 1);
        // The caption from the column replaces the stored one on update.
        QCOMPARE(dm().GetSqlStr(QStringLiteral("select F_Caption from cfg_grid where F_fieldname = 'F_Code'")),
            QStringLiteral("代码"));
        QCOMPARE(dm().GetSqlInt(QStringLiteral("select F_Order from cfg_grid where F_fieldname = 'F_Code'")), 0);
    }

    // One failing statement is reported and the columns after it are still saved.
    void failingColumnDoesNotStopTheRest()
    {
        TestDatabase tdb;
        KELMORA_REQUIRE_DB(tdb);
        dm().ExecSql(QStringLiteral("delete from cfg_grid"));
        addRow(QStringLiteral("supman"), QStringLiteral("F_Bad"), 0, QStringLiteral("坏"));
        addRow(QStringLiteral("supman"), QStringLiteral("F_Good"), 1, QStringLiteral("好"));
        // The trigger refuses only updates of the F_Bad row, so that row's statement fails while
        // F_Good's succeeds; PostgreSQL needs a trigger function, SQLite takes the condition in
        // the trigger itself.
        if (tdb.isPostgres()) {
            QVERIFY(dm().ExecSql(QStringLiteral(
                "create function kel_refuse() returns trigger as $$ begin if new.F_fieldname = 'F_Bad' then "
                "raise exception 'refused'; end if; return new; end $$ language plpgsql")));
            QVERIFY(dm().ExecSql(QStringLiteral("create trigger kel_refuse before update on cfg_grid for each row "
                                                "execute function kel_refuse()")));
        } else {
            QVERIFY(
                dm().ExecSql(QStringLiteral("create trigger kel_refuse before update on cfg_grid when "
                                            "new.F_fieldname = 'F_Bad' begin select raise(abort, 'refused'); end")));
        }
        QList<GridColumnDef> cols;
        QCOMPARE(GridLayout::load(testContext(), QStringLiteral("supman"), cols), GridLayout::LoadResult::Loaded);
        cols[0].caption = QStringLiteral("坏2");
        cols[1].caption = QStringLiteral("好2");
        ScriptedMessenger msg;
        // The return value counts failed statements: one here.
        QCOMPARE(GridLayout::save(testContext(), QStringLiteral("supman"), cols), 1);
        // The fixed text, and under it what the database said.
        QCOMPARE(msg.count(), 1);
        // The message is the fixed failure text, a newline, then the database's own error text,
        // which is why "refused" from the trigger appears in it.
        QVERIFY2(msg.lastText().startsWith(DataModule::execFailText() + QLatin1Char('\n')), qPrintable(msg.lastText()));
        QVERIFY2(msg.lastText().contains(QStringLiteral("refused")), qPrintable(msg.lastText()));
        QCOMPARE(msg.lastKind(), 3);
        // F_Good was updated after F_Bad failed, so the loop goes on past a failure.
        QCOMPARE(dm().GetSqlStr(QStringLiteral("select F_Caption from cfg_grid where F_fieldname = 'F_Good'")),
            QStringLiteral("好2"));
        // The refused row keeps its old caption.
        QCOMPARE(dm().GetSqlStr(QStringLiteral("select F_Caption from cfg_grid where F_fieldname = 'F_Bad'")),
            QStringLiteral("坏"));
    }

    // Both titles live in F_Caption as "upper|title": layouts stored without upper titles
    // read exactly as before, and every pair of titles reads back as it was saved.
    void upperTitlesInStoredCaption_data()
    {
        // The columns are the upper title set, the title, the text expected in F_Caption, and the
        // upper title expected after reload.
        QTest::addColumn<QString>("upper");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("upperBack"); // differs only where the upper title had a "|"
        // With no upper title the caption is stored alone, without a bar, so old layouts read
        // unchanged.
        QTest::newRow("plain title") << QString() << QStringLiteral("货品名称") << QStringLiteral("货品名称")
                                     << QString();
        QTest::newRow("with upper title") << QStringLiteral("期初结存") << QStringLiteral("数量")
                                          << QStringLiteral("期初结存|数量") << QStringLiteral("期初结存");
        // A title holding a bar gets a leading bar, so splitting at the first bar yields an empty
        // upper title and the full title "A|B".
        QTest::newRow("title with a bar") << QString() << QStringLiteral("A|B") << QStringLiteral("|A|B") << QString();
        // A bar inside the upper title is replaced by a space before storing, since reading splits
        // at the first bar; that is why upperBack differs here.
        QTest::newRow("both with a bar") << QStringLiteral("上|下") << QStringLiteral("C|D")
                                         << QStringLiteral("上 下|C|D") << QStringLiteral("上 下");
        // An empty title is still stored with its bar, so the upper title is not read back as a
        // plain title.
        QTest::newRow("empty title") << QStringLiteral("本期入库") << QString() << QStringLiteral("本期入库|")
                                     << QStringLiteral("本期入库");
    }

    void upperTitlesInStoredCaption()
    {
        QFETCH(QString, upper);
        QFETCH(QString, title);
        QFETCH(QString, stored);
        QFETCH(QString, upperBack);
        TestDatabase tdb;
        KELMORA_REQUIRE_DB(tdb);
        dm().ExecSql(QStringLiteral("delete from cfg_grid"));
        // The stored caption has no bar, so the loaded column has no upper title.
        addRow(QStringLiteral("depotchangefx"), QStringLiteral("F_Begin"), 0, QStringLiteral("旧标题"));
        QList<GridColumnDef> cols;
        QCOMPARE(
            GridLayout::load(testContext(), QStringLiteral("depotchangefx"), cols), GridLayout::LoadResult::Loaded);
        QCOMPARE(cols.at(0).upperTitle, QString());
        cols[0].upperTitle = upper;
        cols[0].caption = title;
        QCOMPARE(GridLayout::save(testContext(), QStringLiteral("depotchangefx"), cols), 0);
        // Checks the raw stored text, not just the reloaded values, so the storage format itself
        // is fixed.
        QCOMPARE(
            dm().GetSqlStr(QStringLiteral("select F_Caption from cfg_grid where F_fieldname = 'F_Begin'")), stored);
        QList<GridColumnDef> back;
        QCOMPARE(
            GridLayout::load(testContext(), QStringLiteral("depotchangefx"), back), GridLayout::LoadResult::Loaded);
        QCOMPARE(back.at(0).upperTitle, upperBack);
        QCOMPARE(back.at(0).caption, title);
    }

    // A stored caption as the setup program or an older release wrote it.
    void storedCaptionRead_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("upper");
        QTest::addColumn<QString>("title");
        QTest::newRow("plain") << QStringLiteral("仓库名称") << QString() << QStringLiteral("仓库名称");
        // The caption splits at its first bar into upper title and title.
        QTest::newRow("two levels") << QStringLiteral("本期出库|金额") << QStringLiteral("本期出库")
                                    << QStringLiteral("金额");
        // A leading bar gives an empty upper title, the form a title containing a bar is stored
        // in.
        QTest::newRow("empty upper part") << QStringLiteral("|金额") << QString() << QStringLiteral("金额");
        // An empty caption gives two empty strings.
        QTest::newRow("empty") << QString() << QString() << QString();
    }

    void storedCaptionRead()
    {
        QFETCH(QString, stored);
        QFETCH(QString, upper);
        QFETCH(QString, title);
        // Both outputs start non-empty so each case proves splitStoredCaption overwrites them,
        // even where the result is empty.
        QString u = QStringLiteral("x"), t = QStringLiteral("y");
        GridTitles::splitStoredCaption(stored, &u, &t);
        QCOMPARE(u, upper);
        QCOMPARE(t, title);
    }

    // Adjacent equal upper titles share a cell; empty ones never join.
    void titleSpans_data()
    {
        QTest::addColumn<QStringList>("uppers");
        // Each span is written as first+count:upper, joined by commas in shown order.
        QTest::addColumn<QString>("spans"); // first+count:upper, by shown position
        // Without upper titles each column is a span of one with an empty title; empty titles
        // never merge.
        QTest::newRow("none") << QStringList {QString(), QString()} << QStringLiteral("0+1:,1+1:");
        // Each pair of adjacent equal titles becomes one span of two: column 1 with count 2, then
        // column 3 with count 2.
        QTest::newRow("pairs") << QStringList {QString(), QStringLiteral("期初"), QStringLiteral("期初"),
            QStringLiteral("期末"), QStringLiteral("期末"), QString()}
                               << QStringLiteral("0+1:,1+2:期初,3+2:期末,5+1:");
        // Equal titles that are not adjacent stay separate spans.
        QTest::newRow("split by another") << QStringList {QStringLiteral("期初"), QStringLiteral("期末"),
            QStringLiteral("期初")} << QStringLiteral("0+1:期初,1+1:期末,2+1:期初");
        // An empty title between two equal ones also keeps them apart.
        QTest::newRow("split by one without") << QStringList {QStringLiteral("期初"), QString(), QStringLiteral("期初")}
                                              << QStringLiteral("0+1:期初,1+1:,2+1:期初");
        // No columns give no spans, which joins to an empty string.
        QTest::newRow("empty") << QStringList {} << QString();
    }

    void titleSpans()
    {
        QFETCH(QStringList, uppers);
        QFETCH(QString, spans);
        QStringList got;
        // Renders each span from spans() as first+count:upperTitle for one string comparison.
        for (const auto& s : GridTitles::spans(uppers))
            got << QStringLiteral("%1+%2:%3").arg(s.first).arg(s.count).arg(s.upperTitle);
        QCOMPARE(got.join(QLatin1Char(',')), spans);
        // anyUpper must be true exactly when some span has a non-empty title; the pattern ":[^,]"
        // finds a colon followed by a character other than a comma, which only a non-empty upper
        // title gives.
        QCOMPARE(GridTitles::anyUpper(uppers), spans.contains(QRegularExpression(QStringLiteral(":[^,]"))));
    }

    void loadErrorIsReported()
    {
        TestDatabase tdb;
        KELMORA_REQUIRE_DB(tdb);
        // Dropping the table makes the select itself fail, as opposed to finding no rows.
        dm().ExecSql(QStringLiteral("drop table cfg_grid"));
        ScriptedMessenger msg;
        QList<GridColumnDef> cols;
        // Failed is a result distinct from NoRows.
        QCOMPARE(GridLayout::load(testContext(), QStringLiteral("goodgl"), cols), GridLayout::LoadResult::Failed);
        // A load failure shows only the fixed text, with no database detail after it, unlike a
        // failed save.
        QCOMPARE(msg.texts(), QStringList {QStringLiteral("操作失败，请检查数据连接... ")});
        QCOMPARE(msg.lastKind(), 3);
    }
};

// Runs the tests under a core application without a GUI.
QTEST_GUILESS_MAIN(TestGridLayout)
#include "tst_gridlayout.moc"
