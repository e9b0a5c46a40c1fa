// kelmora-test: pg
#include "app/clock.h"
#include "app/frmmain.h"
#include "app/messenger.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "app/windowregistry.h"
#include "data/datamodule.h"
#include "data/export/biff8writer.h"
#include "data/export/xlsxexport.h"
#include "data/workbook/workbookreader.h"
#include "documents/entryhooks.h"
#include "documents/frmdeptgl.h"
#include "import/dlgeditcurlist.h"
#include "import/frmexcelimport.h"
#include "import/importsamples.h"
#include "printui/printfiledialogs.h"
#include "support/scriptedmessenger.h"
#include "support/testdatabase.h"
#include "support/testsession.h"
#include "support/uicontext.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QtTest>

namespace {
template <class T> T* part(QWidget* w, const char* name)
{
    return w->findChild<T*>(QString::fromLatin1(name));
}

// Builds a one-sheet workbook from column titles and rows and returns the path it wrote, or an
// empty string on any failure. A name ending in .xlsx goes through XlsxExport; every other name
// gets BIFF8 bytes, so the .xls paths used by the tests hold a real old-format workbook. The error
// text is gathered but never returned; only the empty result tells callers that writing failed.
QString writeSheet(const QString& path, const QStringList& titles, const QList<QVariantList>& rows)
{
    QList<ExportTable::Column> cols;
    for (const QString& t : titles)
        cols << ExportTable::Column {t, QString()};
    const ExportTable table = ExportTable::fromRows(cols, rows);
    QString err;
    if (path.endsWith(QLatin1String(".xlsx")))
        return XlsxExport::write(table, path, &err) ? path : QString();
    QByteArray bytes;
    QFile f(path);
    // The conditions short-circuit in order: the file is only opened once encoding has worked. A
    // write that stores fewer bytes than were produced also counts as a failure.
    if (!Biff8Writer::workbook(table, &bytes, &err) || !f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return QString();
    return path;
}

// Saves a picture of the window when KELMORA_SHOTS names a folder.
void shot(QWidget* w, const QString& name)
{
    // With the variable unset or empty, nothing is written, so screenshots cost nothing in
    // ordinary runs.
    const QString dir = qEnvironmentVariable("KELMORA_SHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    // Pending events are handled first so that layout and painting are finished before the window
    // is grabbed.
    QApplication::processEvents();
    w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// Runs f on the next modal window once it is shown (from inside its exec()).
void onModal(const std::function<void(QWidget*)>& f)
{
    // A zero-delay timer only fires once an event loop runs. Registered just before a call that
    // opens a dialog, it runs inside that dialog's exec(), so the active modal widget is that
    // dialog. It must therefore be set up before the blocking call, never after it.
    QTimer::singleShot(0, [f] { f(QApplication::activeModalWidget()); });
}

// The text shown in a cell of a grid, and the operator typing one.
QString cell(const QTableView* g, int row, int column)
{
    return g->model()->index(row, column).data().toString();
}

// Returns false without calling setData when the cell is not editable. Tests use it both to make
// corrections and, negated, to prove that a grid is read-only.
bool typeInto(QTableView* g, int row, int column, const QString& text)
{
    const QModelIndex at = g->model()->index(row, column);
    return (g->model()->flags(at) & Qt::ItemIsEditable) && g->model()->setData(at, text);
}

QString title(const QTableView* g, int column)
{
    return g->model()->headerData(column, Qt::Horizontal).toString();
}

int count(const QString& sql)
{
    // The SQL result is cast to int, so only whole counts make sense here.
    return int(dm().GetSqlInt(sql));
}
} // namespace

// Each slot runs between init() and cleanup(), so every test starts with a fresh database,
// messenger, session, options and sample folder.
class TestUiExcelImport : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void goodsThroughTheFourPages();
    void mappingComesBackStored();
    void previewBatchEditAndDelete();
    void failuresStayAndSay_data();
    void failuresStayAndSay();
    void refusedImportStaysOnPreview();
    void entryWindowGetsLines_data();
    void entryWindowGetsLines();
    void mainWindowActions();
    void sampleAndOpenButtons();

private:
    // Each test gets a new database, created in init() and released in cleanup().
    std::unique_ptr<TestDatabase> m_db;
    // Records each message the code under test shows and supplies scripted answers; tests read
    // lastText(), lastKind() and count() from it.
    std::unique_ptr<ScriptedMessenger> m_msg;
    QTemporaryDir m_dir;
    // Folder inside the temporary directory where the sample workbooks are written; the import
    // window is pointed at it.
    QString m_samples;
};

void TestUiExcelImport::init()
{
    // The database is built and checked before the application context is built on it, and the
    // context needs it to exist.
    m_db = std::make_unique<TestDatabase>();
    KELMORA_REQUIRE_DB(*m_db);
    buildAppContext(*m_db);
    m_msg = std::make_unique<ScriptedMessenger>();
    Session::current() = TestSession::admin();
    SysOptions::current() = SysOptions();
    // A fixed clock keeps any dated values the import writes the same from run to run.
    Clock::setFixedDate(QDate(2024, 1, 15));
    m_samples = m_dir.filePath(QStringLiteral("samples"));
    QString err;
    // The samples must exist before the window is told where to find them, since the tests read
    // sample1, sample2, sample3 and sample10 from this folder.
    QVERIFY2(ImportSamples::writeAll(m_samples, &err), qPrintable(err));
    TfrmExcelImport::setSampleFolder(m_samples);
    TfrmExcelImport::registerAll();
}

void TestUiExcelImport::cleanup()
{
    // Each global hook set by init() or by a test is reset here, so a test cannot leak a sample
    // folder, entry hook, registered window, file dialog or URL opener into the next one.
    TfrmExcelImport::setSampleFolder(QString());
    EntryHooks::setExcelImport({});
    WindowRegistry::clear();
    PrintFileDialogs::setOpenHook({});
    TFrmMain::setUrlOpener({});
    // The messenger is released before the database it may still refer to.
    m_msg.reset();
    m_db.reset();
    Clock::setFixed(QDateTime());
}

void TestUiExcelImport::goodsThroughTheFourPages()
{
    // Type 2 is the goods import, which stores into t_goods and opening stock into t_begDept. The
    // wizard pages are steps 0 to 3: prepare, source sheet, field mapping, preview.
    TfrmExcelImport w(2);
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral("Excel 数据导入"));
    auto* pages = part<QTabWidget>(&w, "PageControl1");
    auto* next = part<QPushButton>(&w, "btnNext");
    auto* prior = part<QPushButton>(&w, "btnPrior");
    QCOMPARE(w.step(), 0);
    QVERIFY(!prior->isEnabled());
    QCOMPARE(
        part<QLineEdit>(&w, "edtSample")->text(), QDir::toNativeSeparators(m_samples + QStringLiteral("/sample1.xls")));
    shot(&w, QStringLiteral("1-prepare"));

    // No file yet: told, and the first page stays.
    next->click();
    QCOMPARE(w.step(), 0);
    QCOMPARE(m_msg->lastText(), TfrmExcelImport::noFileText());
    QCOMPARE(m_msg->lastKind(), int(Messenger::Information));

    part<QLineEdit>(&w, "edtFileName")->setText(m_samples + QStringLiteral("/sample1.xls"));
    next->click();
    QCOMPARE(w.step(), 1);
    QVERIFY(prior->isEnabled());
    QVERIFY(pages->isTabVisible(1));
    QVERIFY(!pages->isTabVisible(0));
    QCOMPARE(part<QComboBox>(&w, "cbbSheet")->currentText(), QStringLiteral("Sheet1"));
    auto* sheet = part<QTableView>(&w, "gridSheet");
    QCOMPARE(sheet->model()->rowCount(), 5);
    QCOMPARE(title(sheet, 1), QStringLiteral("货品名称"));
    // The sheet is shown, not edited.
    QVERIFY(!typeInto(sheet, 0, 1, QStringLiteral("x")));
    // Narrow columns keep a width of 75; only columns whose content needs more space grow.
    QCOMPARE(sheet->columnWidth(0), 75);
    // A column grows to show its title and its texts whole.
    auto wholeIn = [](QTableView* g, int column) {
        // Cell text needs its advance plus a frame margin. For example, a focus frame margin of 2
        // gives 2 × (2 + 1) + 1 = 7 pixels. The title must also fit, so the header's size hint is
        // checked against the column width.
        const int margin = 2 * (g->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g) + 1) + 1;
        for (int r = 0; r < g->model()->rowCount(); ++r)
            if (g->fontMetrics().horizontalAdvance(cell(g, r, column)) + margin > g->columnWidth(column))
                return false;
        return g->horizontalHeader()->sectionSizeHint(column) <= g->columnWidth(column);
    };
    QVERIFY(sheet->columnWidth(1) > 75);
    QVERIFY(wholeIn(sheet, 1)); // 得力中性笔0.5mm黑色
    QVERIFY(wholeIn(sheet, 2)); // \\食品饮料\休闲食品
    shot(&w, QStringLiteral("2-source"));

    next->click();
    QCOMPARE(w.step(), 2);
    auto* mapping = part<QTableWidget>(&w, "gridMapping");
    // One mapping row for each field of the goods table, each with a fixed field title in the
    // first column.
    QCOMPARE(mapping->rowCount(), 13);
    QCOMPARE(mapping->item(0, 0)->text(), QStringLiteral("货品编码"));
    QVERIFY(!(mapping->item(0, 0)->flags() & Qt::ItemIsEditable));
    QVERIFY(part<QWidget>(&w, "pnlDepot")->isVisible());
    QCOMPARE(part<QComboBox>(&w, "cbbDepot")->currentText(), QStringLiteral("总仓库"));
    // The memo is not imported this time.
    auto* mem = part<QComboBox>(&w, "cbbField_F_Mem");
    QVERIFY(mem);
    // Index 0 leaves the memo field unmapped, which is why no imported goods row has a memo below.
    mem->setCurrentIndex(0);
    shot(&w, QStringLiteral("3-mapping"));

    next->click();
    QCOMPARE(w.step(), 3);
    QCOMPARE(next->text(), QStringLiteral("完成"));
    // The progress bar only appears while an import runs, so it is hidden on the preview page.
    QVERIFY(!part<QProgressBar>(&w, "ProgressBar1")->isVisible());
    auto* preview = part<QTableView>(&w, "gridPreview");
    QCOMPARE(preview->model()->rowCount(), 5);
    QCOMPARE(preview->model()->columnCount(), 13);
    QCOMPARE(title(preview, 1), QStringLiteral("货品名称"));
    // The last column of the third preview row is empty because the memo was unmapped.
    QCOMPARE(cell(preview, 2, 12), QString());
    QVERIFY(wholeIn(preview, 1));
    QVERIFY(wholeIn(preview, 2));
    // A correction in the preview is what gets stored.
    QVERIFY(typeInto(preview, 0, 1, QStringLiteral("农夫山泉天然水550ml")));
    shot(&w, QStringLiteral("4-preview"));

    next->click();
    // Next on the last page imports the preview rows, reports success and accepts the dialog.
    QCOMPARE(m_msg->lastText(), QStringLiteral("导入非常成功，请检查资料表核对！"));
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QCOMPARE(dm().GetSqlStr(QStringLiteral("select F_Name from t_goods where F_Code = 'HP1001'")),
        QStringLiteral("农夫山泉天然水550ml"));
    QCOMPARE(count(QStringLiteral("select count(*) from t_goods where F_Mem <> ''")), 0);
    QCOMPARE(count(QStringLiteral("select count(*) from t_begDept where F_Depot = '总仓库'")), 5);
    // Opening stock value is quantity times price; for HP1001 this is 50 × 28.5 = 1425.
    QCOMPARE(
        dm().GetSqlFloat(QStringLiteral("select F_totalPrice from t_begDept where F_GoodCode = 'HP1001'")), 50 * 28.5);
}

void TestUiExcelImport::mappingComesBackStored()
{
    // Type 1 stores into t_client, and the depot panel is hidden because no opening stock is
    // involved.
    TfrmExcelImport w(1);
    w.show();
    part<QLineEdit>(&w, "edtFileName")->setText(m_samples + QStringLiteral("/sample2.xls"));
    w.nextClick();
    w.nextClick();
    QVERIFY(!part<QWidget>(&w, "pnlDepot")->isVisible());
    auto* name = part<QComboBox>(&w, "cbbField_F_Name");
    name->setCurrentIndex(name->findText(QStringLiteral("联系人")));
    // Going back and forward again rebuilds the mapping page. The edited choice is not kept; the
    // combo shows 名称, which is still the value stored in cfg_import.
    w.priorClick();
    w.nextClick();
    QCOMPARE(part<QComboBox>(&w, "cbbField_F_Name")->currentText(), QStringLiteral("名称"));
    QCOMPARE(dm().GetSqlStr(QStringLiteral("select F_Field from cfg_import where S_Field = 'F_Name' and F_tablename "
                                           "= 't_client'")),
        QStringLiteral("名称"));
}

void TestUiExcelImport::previewBatchEditAndDelete()
{
    // Type 0 also stores into t_client, but its rows get F_operFlag 0, as the final query shows.
    TfrmExcelImport w(0);
    w.show();
    part<QLineEdit>(&w, "edtFileName")->setText(m_samples + QStringLiteral("/sample3.xls"));
    for (int i = 0; i < 3; ++i)
        w.nextClick();
    QCOMPARE(w.step(), 3);
    auto* grid = part<QTableView>(&w, "gridPreview");
    QCOMPARE(grid->model()->rowCount(), 3);
    const int typeColumn = 2;
    // Nothing selected: told how to select.
    grid->clearSelection();
    w.N1Click(typeColumn);
    QCOMPARE(m_msg->lastText(),
        QStringLiteral("请选中要更新的行，前面的固定行显示为箭头，") + QLatin1Char('\r')
            + QStringLiteral("表示选中行！"));

    grid->selectRow(0);
    // Rows 0 and 2 are selected and row 1 is not, so the batch edit below must leave row 1 alone.
    grid->selectionModel()->select(grid->model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The dialog checks run inside the blocking N1Click, which opens the batch-edit dialog
    // modally.
    onModal([](QWidget* dlg) {
        QCOMPARE(dlg->objectName(), QStringLiteral("TDLGeditCurList"));
        QCOMPARE(dlg->windowTitle(), QStringLiteral("批量修改当前列"));
        dlg->findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(QStringLiteral("五金供应商"));
        dlg->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    });
    w.N1Click(typeColumn);
    QCOMPARE(cell(grid, 0, typeColumn), QStringLiteral("五金供应商"));
    QCOMPARE(cell(grid, 1, typeColumn), QStringLiteral("成品供应商"));
    QCOMPARE(cell(grid, 2, typeColumn), QStringLiteral("五金供应商"));
    // Cancelled: nothing changes.
    onModal([](QWidget* dlg) { dlg->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click(); });
    w.N1Click(typeColumn);
    QCOMPARE(cell(grid, 0, typeColumn), QStringLiteral("五金供应商"));

    // The selected rows go unless the answer is no.
    m_msg->setNextAnswer(Messenger::No);
    w.N2Click();
    QCOMPARE(grid->model()->rowCount(), 3);
    QCOMPARE(m_msg->lastText(), QStringLiteral("真的要删除当前选中的多行数据吗？"));
    m_msg->setNextAnswer(Messenger::Yes);
    w.N2Click();
    QCOMPARE(grid->model()->rowCount(), 1);
    // The one left keeps its sheet row for messages.
    QCOMPARE(w.previewRows().sheetRows, QList<int>({3}));
    w.nextClick();
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QCOMPARE(
        dm().GetSqlStr(QStringLiteral("select F_Code from t_client where F_operFlag = 0")), QStringLiteral("GYS102"));
}

// Each row describes one broken input, the page the wizard must stay on, and the single message it
// must show.
void TestUiExcelImport::failuresStayAndSay_data()
{
    // bytes: a raw file; null with titles: a workbook with these titles; null without titles: no file at all
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("step"); // where the wizard stays
    QTest::addColumn<QString>("message"); // ending in a line break: the first line, with a reason under it
    QTest::addColumn<int>("kind");
    const QString noFile = TfrmExcelImport::noFileText();
    // No file is written at all, so the path does not exist.
    QTest::newRow("no such file") << QByteArray() << QStringList() << 0 << 0 << noFile << int(Messenger::Information);
    QTest::newRow("not a workbook") << QByteArray("编号,名称\n") << QStringList() << 0 << 0
                                    << noFile + QLatin1Char('\n') + WorkbookReader::notWorkbookText()
                                    << int(Messenger::Information);
    QTest::newRow("empty file") << QByteArray("") << QStringList() << 0 << 0
                                << noFile + QLatin1Char('\n') + WorkbookReader::emptyFileText()
                                << int(Messenger::Information);
    // Eleven bytes, too short to be a complete workbook. Only the first line of the message is
    // fixed; the reader's reason follows it.
    QTest::newRow("truncated") << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0\0", 11) << QStringList() << 0 << 0
                               << noFile + QLatin1Char('\n') << int(Messenger::Information);
    // Only a title row gets past the source page and is refused on the mapping step, as a warning.
    QTest::newRow("title row only") << QByteArray() << QStringList {QStringLiteral("编号"), QStringLiteral("名称")} << 0
                                    << 1 << QStringLiteral("工作表只有标题行，没有可导入的数据！")
                                    << int(Messenger::Warning);
    // The titles lack 名称, which the stored client mapping needs. Two data rows reach the preview
    // step, where the import stops with an error.
    QTest::newRow("mapped column missing")
        << QByteArray() << QStringList {QStringLiteral("编号"), QStringLiteral("客户名")} << 2 << 2
        << QStringLiteral("字段“名称”出错，导入失败！") << int(Messenger::Error);
}

void TestUiExcelImport::failuresStayAndSay()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, titles);
    QFETCH(int, rows);
    QFETCH(int, step);
    QFETCH(QString, message);
    QFETCH(int, kind);
    QString path = m_dir.filePath(QStringLiteral("bad.xls"));
    QFile::remove(path);
    // Titles without bytes: write a real workbook. Bytes, even empty ones: write them raw.
    // Neither: leave the path missing.
    if (bytes.isNull() && !titles.isEmpty()) {
        QList<QVariantList> data;
        for (int i = 0; i < rows; ++i)
            data << QVariantList {QStringLiteral("K%1").arg(i), QStringLiteral("客户%1").arg(i)};
        QVERIFY(!writeSheet(path, titles, data).isEmpty());
    } else if (!bytes.isNull()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    TfrmExcelImport w(1);
    w.show();
    part<QLineEdit>(&w, "edtFileName")->setText(path);
    // Clicks Next until the first message appears, at most three times, so the wizard stops at the
    // page where the input fails.
    for (int i = 0; i < 3 && m_msg->count() == 0; ++i)
        w.nextClick();
    QCOMPARE(m_msg->count(), 1);
    // A message ending in a line break is a prefix that must be followed by more text, the reason
    // from the reader.
    if (message.endsWith(QLatin1Char('\n'))) {
        QVERIFY2(m_msg->lastText().startsWith(message), qPrintable(m_msg->lastText()));
        QVERIFY2(m_msg->lastText().size() > message.size(), qPrintable(m_msg->lastText()));
    } else {
        QCOMPARE(m_msg->lastText(), message);
    }
    QCOMPARE(m_msg->lastKind(), kind);
    QCOMPARE(w.step(), step);
    // A failed file load sends the wizard back to the first page with Prior disabled.
    if (step == 0) {
        // Back on the first page, where another file can be chosen.
        auto* pages = part<QTabWidget>(&w, "PageControl1");
        QCOMPARE(pages->currentIndex(), 0);
        QVERIFY(pages->isTabVisible(0));
        QVERIFY(!part<QPushButton>(&w, "btnPrior")->isEnabled());
    }
    // Another try fails the same way and stays; nothing was stored.
    m_msg->clear();
    w.nextClick();
    QCOMPARE(m_msg->count(), 1);
    QCOMPARE(w.step(), step);
    QVERIFY(w.isVisible());
    // None of the failures stored any client.
    QCOMPARE(count(QStringLiteral("select count(*) from t_client")), 0);
}

void TestUiExcelImport::refusedImportStaysOnPreview()
{
    // Every title of the stored client mapping, codes and names filled.
    const QStringList titles {QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("类型"),
        QStringLiteral("联系人"), QStringLiteral("固定电话"), QStringLiteral("手机"), QStringLiteral("传真"),
        QStringLiteral("邮编"), QStringLiteral("地址"), QStringLiteral("期初欠款"), QStringLiteral("开户银行"),
        QStringLiteral("银行帐号"), QStringLiteral("纳税号"), QStringLiteral("电子邮箱"), QStringLiteral("备注")};
    QList<QVariantList> rows;
    // K1 appears on the first and third data rows, so the import must refuse it.
    const char* const cells[][2] = {{"K1", "甲商店"}, {"K2", "乙商店"}, {"K1", "丙商店"}};
    for (const auto& c : cells) {
        QVariantList r;
        for (int i = 0; i < titles.size(); ++i)
            r << QString();
        r[0] = QString::fromUtf8(c[0]);
        r[1] = QString::fromUtf8(c[1]);
        rows << r;
    }
    // The .xlsx extension makes writeSheet use the XLSX writer, so this test also covers that
    // format.
    const QString path = writeSheet(m_dir.filePath(QStringLiteral("dup.xlsx")), titles, rows);
    QVERIFY(!path.isEmpty());
    TfrmExcelImport w(1);
    w.show();
    part<QLineEdit>(&w, "edtFileName")->setText(path);
    // Three clicks reach the preview; the fourth tries to import and is refused.
    for (int i = 0; i < 4; ++i)
        w.nextClick();
    QVERIFY2(w.step() == 3, qPrintable(m_msg->texts().join(QLatin1Char('|'))));
    QCOMPARE(m_msg->lastKind(), int(Messenger::Warning));
    // Duplicate rows are reported by sheet row: the titles sit on row 1, so data rows 1 and 3 are
    // sheet rows 2 and 4.
    QVERIFY(m_msg->lastText().contains(QStringLiteral("第4行：客户编号“K1”与第2行重复")));
    QVERIFY(w.isVisible());
    QCOMPARE(count(QStringLiteral("select count(*) from t_client")), 0);
    // Corrected in the preview, it lands.
    QVERIFY(typeInto(part<QTableView>(&w, "gridPreview"), 2, 0, QStringLiteral("K3")));
    w.nextClick();
    QCOMPARE(w.result(), int(QDialog::Accepted));
    // Imported clients get F_operFlag 1 and F_UseFlag 0.
    QCOMPARE(count(QStringLiteral("select count(*) from t_client where F_operFlag = 1 and F_UseFlag = 0")), 3);
}

// Each row gives an entry window kind, the expected cost per line and, for stocktaking, the
// expected counted quantities.
void TestUiExcelImport::entryWindowGetsLines_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QList<double>>("costs");
    QTest::addColumn<QList<double>>("counted");
    // Sales issue: the cost is quantity × cost price (the opening cost, 24, 36 and 66).
    QTest::newRow("sales issue") << -2 << QList<double> {20 * 24.0, 10 * 36.0, 5 * 66.0} << QList<double> {};
    // Stocktaking: the sheet's quantity is the difference to the book stock of the window's depot.
    QTest::newRow("stocktaking") << 11 << QList<double> {20 * 24.0, 10 * 36.0, 5 * 66.0} << QList<double> {110, 60, 20};
}

void TestUiExcelImport::entryWindowGetsLines()
{
    QFETCH(int, kind);
    QFETCH(QList<double>, costs);
    QFETCH(QList<double>, counted);
    // The goods the sample names, as the demo database has them, with opening stock in 总仓库.
    const struct
    {
        const char* code;
        const char* name;
        double cost;
        double stock;
    } goods[] = {{"HP0001", "矿泉水", 24, 90}, {"HP0002", "绿茶饮料", 36, 50}, {"HP0003", "橙汁", 66, 15}};
    // Each good gets a goods row and an opening stock row in 总仓库 worth cost × stock, for example
    // 24 × 90 = 2160 for HP0001.
    for (const auto& g : goods) {
        const SqlParams p {{QStringLiteral("c"), QString::fromLatin1(g.code)},
            {QStringLiteral("n"), QString::fromUtf8(g.name)}, {QStringLiteral("p"), g.cost},
            {QStringLiteral("a"), g.stock}, {QStringLiteral("t"), g.cost * g.stock}};
        QVERIFY(dm().ExecSql(QStringLiteral("insert into t_goods(F_Code,F_Name,F_Unit,F_EnterPrice,F_SalePrice,F_Flag) "
                                            "values(:c,:n,'箱',:p,:p,0)"),
            p));
        QVERIFY(dm().ExecSql(QStringLiteral("insert into t_begDept(F_Depot,F_GoodCode,F_Amount,F_Price,F_totalPrice) "
                                            "values('总仓库',:c,:a,:p,:t)"),
            p));
    }
    // Adds a client with F_operFlag 1 for the entry document.
    QVERIFY(dm().ExecSql(QStringLiteral("insert into t_client(F_Code,F_Name,F_operFlag) values('C01','客户乙',1)")));
    TFrmDeptGl entry(kind);
    // The window lives on the stack, so it must not delete itself when closed.
    entry.setAttribute(Qt::WA_DeleteOnClose, false);
    entry.show();
    auto* excel = part<QToolButton>(&entry, "sbExcel");
    QVERIFY(excel);
    QVERIFY(!excel->isEnabled()); // browsing: no document to take lines
    // Lines can only be imported into a document being edited; the Excel button is disabled while
    // browsing.
    part<QToolButton>(&entry, "tbNew")->click();
    QVERIFY(!entry.isBrowsing());
    QVERIFY(excel->isEnabled());
    auto* depot = part<QComboBox>(&entry, "cbbDepot");
    QVERIFY(depot);
    // The chosen depot is the one whose book stock stocktaking lines are measured against.
    depot->setCurrentIndex(depot->findText(QStringLiteral("总仓库")));
    QCOMPARE(entry.shownDocument().depot, QStringLiteral("总仓库"));
    const int before = entry.lineCount();
    bool shown = false;
    // Drives the import wizard that the Excel button opens modally, and records that it really
    // appeared.
    onModal([this, &shown](QWidget* dlg) {
        auto* w = qobject_cast<TfrmExcelImport*>(dlg);
        QVERIFY(w);
        shown = true;
        QCOMPARE(part<QLineEdit>(w, "edtSample")->text(),
            QDir::toNativeSeparators(m_samples + QStringLiteral("/sample10.xls")));
        part<QLineEdit>(w, "edtFileName")->setText(m_samples + QStringLiteral("/sample10.xls"));
        for (int i = 0; i < 3; ++i)
            w->nextClick();
        shot(w, QStringLiteral("5-lines-preview"));
        w->nextClick();
        // If the wizard is still open after Finish, it is rejected so the button's exec() returns
        // and the test can continue.
        if (w->isVisible())
            w->reject();
    });
    excel->click();
    QVERIFY(shown);
    QCOMPARE(m_msg->lastText(), QStringLiteral("导入非常成功，请检查资料表核对！"));
    QList<DocumentLine> lines;
    // Empty lines of the entry grid are skipped, so only the imported lines are checked.
    for (const DocumentLine& l : entry.lines())
        if (!l.isEmpty())
            lines << l;
    QCOMPARE(entry.lineCount(), before + 3);
    QCOMPARE(lines.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(lines[i].cbPrice, costs[i]);
        // Each imported line carries the code of the document shown in the window.
        QCOMPARE(lines[i].code, entry.shownDocument().code);
        if (!counted.isEmpty())
            QCOMPARE(lines[i].sjAmount.value_or(-1), counted[i]);
    }
    QCOMPARE(lines[0].goodName, QStringLiteral("矿泉水"));
}

void TestUiExcelImport::mainWindowActions()
{
    WindowRegistry::clear();
    TFrmMain main;
    main.applySession();
    // Each action opens the import wizard for a fixed type: 106 for type 2, 107 for type 1 and 110
    // for type 0.
    for (int code : {106, 107, 110}) {
        QVERIFY2(main.action(code)->isEnabled(), qPrintable(QString::number(code)));
        int type = -1;
        onModal([&type](QWidget* dlg) {
            if (auto* w = qobject_cast<TfrmExcelImport*>(dlg))
                type = w->targetType();
            // Every wizard is cancelled at once, so no data is imported.
            dlg->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
        });
        QVERIFY(main.runAction(code));
        QCOMPARE(type, code == 106 ? 2 : code == 107 ? 1 : 0);
    }
    // None of the cancelled wizards stored any goods.
    QCOMPARE(count(QStringLiteral("select count(*) from t_goods")), 0);
}

void TestUiExcelImport::sampleAndOpenButtons()
{
    QList<QUrl> opened;
    // Replaces opening with the desktop: each URL is recorded and reported as opened.
    TFrmMain::setUrlOpener([&opened](const QUrl& u) {
        opened << u;
        return true;
    });
    QString filter;
    // Records the caption and filter of the file dialog and answers with a fixed path instead of
    // asking.
    PrintFileDialogs::setOpenHook([&filter](const QString& caption, const QString&, const QString& f) {
        filter = caption + QLatin1Char('|') + f;
        return QStringLiteral("/data/客户.xlsx");
    });
    TfrmExcelImport w(1);
    w.show();
    part<QPushButton>(&w, "btnOpenSample")->click();
    QCOMPARE(opened, QList<QUrl>({QUrl::fromLocalFile(m_samples + QStringLiteral("/sample2.xls"))}));
    part<QPushButton>(&w, "btnOpenFile")->click();
    QCOMPARE(filter, QStringLiteral("请选择excel源文件|Excel文件(*.xls *.xlsx)"));
    // The chosen path is shown with native separators.
    QCOMPARE(part<QLineEdit>(&w, "edtFileName")->text(), QDir::toNativeSeparators(QStringLiteral("/data/客户.xlsx")));
    // With the client sample gone, the sample button must refuse rather than open a missing file.
    QFile::remove(m_samples + QStringLiteral("/sample2.xls"));
    part<QPushButton>(&w, "btnOpenSample")->click();
    // No second URL was opened; an information message reports the missing sample instead.
    QCOMPARE(opened.size(), 1);
    QCOMPARE(m_msg->lastText(), QStringLiteral("例子Excel文件不存在，请检查！"));
    QCOMPARE(m_msg->lastKind(), int(Messenger::Information));
}

QTEST_MAIN(TestUiExcelImport)
#include "tst_ui_excelimport.moc"
