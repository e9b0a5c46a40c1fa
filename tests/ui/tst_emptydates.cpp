// kelmora-test: pg
#include "app/loginservice.h"
#include "app/messenger.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "data/datagrid.h"
#include "data/dates.h"
#include "data/export/gridexporter.h"
#include "data/gridservices.h"
#include "data/workbook/workbookreader.h"
#include "gridprinter.h"
#include "masterdata/frmgoodgl.h"
#include "support/scriptedmessenger.h"
#include "support/testdatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

// 1900-08-14 is how a user-defined date that is not set is stored. Lists show it
// empty, exports write an empty cell and the grid printer prints nothing, on both
// backends (PostgreSQL returns dates as date-times, SQLite as text).
class TestEmptyDates : public QObject
{
    Q_OBJECT

private:
    // A fresh test database for each test function. init creates it and cleanup drops it, so every
    // test starts from the same seeded goods and the updates below.
    std::unique_ptr<TestDatabase> m_db;

    // Writes one column of one good with a direct SQL update. The column name is spliced into the
    // statement text, so pass only literal column names. A failed update is recorded by QVERIFY,
    // which returns from this helper only, so the calling test goes on.
    static void setGood(const QString& code, const QString& column, const QVariant& value)
    {
        QVERIFY(dm().ExecSql(QStringLiteral("update t_goods set %1 = :v where F_Code = :c").arg(column),
            {{QStringLiteral("v"), value}, {QStringLiteral("c"), code}}));
    }

    // Reads a cell through the model's DisplayRole, so the text includes whatever date formatting
    // the grid applies. A missing field returns a marker string instead of using column -1, so a
    // QCOMPARE fails showing which column was absent.
    static QString shown(DataGrid* grid, int row, const char* field)
    {
        const int col = grid->columnOf(QLatin1String(field));
        if (col < 0)
            return QStringLiteral("<no column %1>").arg(QLatin1String(field));
        return grid->model()->index(row, col).data(Qt::DisplayRole).toString();
    }

    // Scans the rows in order for the first whose F_Code equals the code, and gives -1 when none
    // does. Callers check for -1 before reading cells.
    static int rowOf(DataGrid* grid, const QString& code)
    {
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->value(r, QStringLiteral("F_Code")).toString() == code)
                return r;
        return -1;
    }

private slots:
    void init()
    {
        // Built anew here, so the updates below always act on freshly seeded rows.
        m_db = std::make_unique<TestDatabase>(true);
        KELMORA_REQUIRE_DB(*m_db);
        // The goods list shows ZF1, RQ1 and RQ2.
        for (int id : {1, 9, 10})
            QVERIFY(dm().ExecSql(
                QStringLiteral("update KeyValue set F_Flag = 1 where F_ID = :id"), {{QStringLiteral("id"), id}}));
        // The session is cleared before loadSession fills it for operator "000", so nothing from
        // an earlier test's session survives into this one.
        Session::current() = Session();
        QVERIFY(LoginService::loadSession(QStringLiteral("000"), Session::current()));
        // Options go back to their defaults so formatting flags set by another test cannot change
        // what the lists show.
        SysOptions::current() = SysOptions();
        // HP0001 keeps the empty dates the goods were created with.
        setGood(QStringLiteral("HP0001"), QStringLiteral("F_ZF1"), QStringLiteral("1900-08-14 到货"));
        // RQ1 gets 1901-08-13 and RQ2 gets 1901-08-14, one day apart. The tests expect the first
        // to show empty and the second to show as a date, which pins the boundary to exactly that
        // day.
        setGood(QStringLiteral("HP0002"), QStringLiteral("F_RQ1"), Dates::sqlDate(QDate(1901, 8, 13)));
        setGood(QStringLiteral("HP0002"), QStringLiteral("F_RQ2"), Dates::sqlDate(QDate(1901, 8, 14)));
        // An ordinary date far past the boundary, expected to show unchanged. HP0003's RQ1 is left
        // with the empty date it was seeded with.
        setGood(QStringLiteral("HP0003"), QStringLiteral("F_RQ2"), Dates::sqlDate(QDate(2024, 5, 1)));
    }

    void cleanup()
    {
        // Clears the save-dialog hook that goodsExportWritesEmptyCells installs. Otherwise a later
        // export would still write into that test's temporary directory, which is gone by then.
        GridServices::setSaveDialog({});
        // The database goes first, then the session it was loaded from is reset.
        m_db.reset();
        Session::current() = Session();
    }

    void goodsListShowsEmptyDatesEmpty()
    {
        TFrmGoodGl w;
        // Selects the tree's first node before searching, so the search runs with that node as its
        // filter and lists the three seeded goods.
        w.tree()->setCurrentItem(w.itemOf(0));
        w.search();
        DataGrid* g = w.grid();
        const int r1 = rowOf(g, QStringLiteral("HP0001"));
        const int r2 = rowOf(g, QStringLiteral("HP0002"));
        const int r3 = rowOf(g, QStringLiteral("HP0003"));
        // All three goods must be listed before their cells are read. Otherwise shown() would get
        // row -1.
        QVERIFY(r1 >= 0 && r2 >= 0 && r3 >= 0);
        // HP0001 still holds the stored empty date in both date columns, and both must show as
        // empty text.
        QCOMPARE(shown(g, r1, "F_RQ1"), QString());
        QCOMPARE(shown(g, r1, "F_RQ2"), QString());
        // A text field that merely begins with the empty-date string is shown as stored. Only date
        // columns are blanked.
        QCOMPARE(shown(g, r1, "F_ZF1"), QStringLiteral("1900-08-14 到货"));
        QCOMPARE(shown(g, r2, "F_RQ1"), QString()); // the day before the limit
        // The first day past the boundary shows as a normal yyyy-MM-dd date.
        QCOMPARE(shown(g, r2, "F_RQ2"), QStringLiteral("1901-08-14"));
        QCOMPARE(shown(g, r3, "F_RQ2"), QStringLiteral("2024-05-01"));
    }

    void goodsExportWritesEmptyCells()
    {
        ScriptedMessenger msg;
        QTemporaryDir dir;
        // Stands in for the save dialog. It picks the first filter (xls) and a file name without
        // an extension. The reader below opens "goods.xls", so the export must add the extension
        // itself.
        GridServices::setSaveDialog(
            [&](QWidget*, const QString&, const QStringList& filters, QString* chosen, QString* fileName) {
                *chosen = filters.at(0); // xls
                *fileName = dir.filePath(QStringLiteral("goods"));
                // Returning true plays the user confirming the dialog. False would leave the
                // export without a file.
                return true;
            });
        TFrmGoodGl w;
        w.tree()->setCurrentItem(w.itemOf(0));
        w.search();
        w.tbExportClick();
        QString err;
        auto reader = WorkbookReader::open(dir.filePath(QStringLiteral("goods.xls")), &err);
        QVERIFY2(reader, qPrintable(err));
        QList<QStringList> rows;
        QVERIFY2(reader->readSheet(0, &rows), qPrintable(reader->errorString()));
        // A header row plus at least the three seeded goods.
        QVERIFY(rows.size() > 3);
        // The expected header is the captions of the visible grid columns, in grid order. This
        // assumes hidden columns are left out of the sheet.
        const QList<GridColumnDef> cols = w.grid()->columns();
        QStringList titles;
        for (const GridColumnDef& c : cols)
            if (c.visible)
                titles << c.caption;
        QCOMPARE(rows.first(), titles);
        // Maps a field to its sheet column through the grid column's caption. It finds the row
        // whose first cell is the code, so F_Code must be the first exported column. A caption
        // that is not found gives index -1, and row.value then returns "<short row>".
        auto cellOf = [&](const QString& code, const char* field) {
            const int c = int(titles.indexOf(w.grid()->column(w.grid()->columnOf(QLatin1String(field))).caption));
            for (const QStringList& row : rows)
                if (row.value(0) == code)
                    return row.value(c, QStringLiteral("<short row>"));
            return QStringLiteral("<no row>");
        };
        // Exported cells follow the same rule as the list: stored empty dates become empty cells,
        // while text and real dates are written as shown.
        QCOMPARE(cellOf(QStringLiteral("HP0001"), "F_RQ1"), QString());
        QCOMPARE(cellOf(QStringLiteral("HP0001"), "F_RQ2"), QString());
        QCOMPARE(cellOf(QStringLiteral("HP0001"), "F_ZF1"), QStringLiteral("1900-08-14 到货"));
        QCOMPARE(cellOf(QStringLiteral("HP0002"), "F_RQ1"), QString());
        QCOMPARE(cellOf(QStringLiteral("HP0002"), "F_RQ2"), QStringLiteral("1901-08-14"));
        QCOMPARE(cellOf(QStringLiteral("HP0003"), "F_RQ2"), QStringLiteral("2024-05-01"));
    }

    // Any grid over any query, and what it prints and exports as text.
    void dataGridPrintsAndExportsEmptyDatesEmpty()
    {
        // A bare grid with four plain columns and no window around it. This checks that the
        // blanking belongs to the grid itself and not to the goods form.
        DataGrid grid;
        QList<GridColumnDef> cols;
        for (const char* f : {"F_Code", "F_RQ1", "F_RQ2", "F_ZF1"}) {
            GridColumnDef c;
            c.fieldName = QLatin1String(f);
            c.caption = QLatin1String(f);
            cols << c;
        }
        grid.setColumns(cols);
        // The ordering by F_Code makes row r line up with expected[r].
        QVERIFY(grid.openQuery(QStringLiteral("select F_Code, F_RQ1, F_RQ2, F_ZF1 from t_goods where F_Code in "
                                              "('HP0001', 'HP0002', 'HP0003') order by F_Code")));
        QCOMPARE(grid.rowCount(), 3);
        // The expected display text for each row and column. An empty QString stands for a date
        // that is not set, or a ZF1 that holds nothing.
        const QStringList expected[3]
            = {{QStringLiteral("HP0001"), QString(), QString(), QStringLiteral("1900-08-14 到货")},
                {QStringLiteral("HP0002"), QString(), QStringLiteral("1901-08-14"), QString()},
                {QStringLiteral("HP0003"), QString(), QStringLiteral("2024-05-01"), QString()}};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                QCOMPARE(grid.model()->index(r, c).data(Qt::DisplayRole).toString(), expected[r].at(c));

        // One print column per grid column, each 80 wide and left aligned, taking its title from
        // the grid caption.
        QList<GridPrintColumn> printCols;
        for (int c = 0; c < 4; ++c)
            printCols << GridPrintColumn {c, cols.at(c).caption, 80, Qt::AlignLeft, QString()};
        // prepare() lays out the pages without printing them. Any layout errors are reported
        // before the cell texts are compared.
        const PreparedReport printed
            = GridPrinter::engine(*grid.model(), printCols, QStringLiteral("T"), 1, QString(), QString()).prepare();
        QVERIFY2(printed.errors.isEmpty(), qPrintable(printed.errors.join(QLatin1Char('\n'))));
        // Collects, for each column, the texts of the items named Cell1 to Cell4 on the first
        // page, in layout order. All three rows must fit on that page and appear in row order for
        // the lists to match.
        for (int c = 0; c < 4; ++c) {
            QStringList got;
            for (const auto& it : printed.pages.first().items)
                if (it.object.name == QStringLiteral("Cell%1").arg(c + 1))
                    got << it.text;
            QStringList want;
            for (const QStringList& row : expected)
                want << row.at(c);
            QCOMPARE(got, want);
        }

        QTemporaryDir dir;
        const QString csv = dir.filePath(QStringLiteral("g.csv"));
        QString err;
        // exportTable() is written as CSV. A failure returns false with the reason in err, which
        // becomes the test's failure message.
        QVERIFY2(GridExporter::write(grid.exportTable(), csv, GridExporter::Csv, &err), qPrintable(err));
        QFile f(csv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // mid(3) drops three leading bytes that the expected text leaves out. Rows end in CRLF,
        // and empty dates become empty fields between commas.
        QCOMPARE(QString::fromUtf8(f.readAll().mid(3)),
            QStringLiteral("F_Code,F_RQ1,F_RQ2,F_ZF1\r\nHP0001,,,1900-08-14 到货\r\nHP0002,,1901-08-14,\r\n"
                           "HP0003,,2024-05-01,\r\n"));
    }
};

QTEST_MAIN(TestEmptyDates)
#include "tst_emptydates.moc"
