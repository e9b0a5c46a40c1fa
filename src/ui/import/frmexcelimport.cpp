/*
 * A four-page wizard imports the rows of an Excel sheet either into one kind of master data or
 * into the lines of a document being edited in an entry window. m_step drives the pages: step 1
 * opens the workbook and reads its first sheet, step 2 loads the stored field mapping into a combo
 * box per field, step 3 maps the sheet through that mapping into an editable preview, and the
 * finish button runs the import. Workbook reads run on a bare thread inside runReader with m_busy
 * set, while the preview and the import run through the TaskRunner. busy() covers both, so Next
 * and Prior ignore clicks meanwhile and reject() cancels the runner's work instead of closing.
 * Only the current tab is visible, so the operator moves between pages only with Next and Prior.
 */
#include "frmexcelimport.h"

#include "app/appcontext.h"
#include "app/apppaths.h"
#include "app/dispformpos.h"
#include "app/frmmain.h"
#include "app/messenger.h"
#include "app/taskrunner.h"
#include "app/windowregistry.h"
#include "data/workbook/workbookreader.h"
#include "dlgeditcurlist.h"
#include "documents/entryhooks.h"
#include "documents/frmdeptgl.h"
#include "importrowsmodel.h"
#include "printui/printfiledialogs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <functional>

namespace {
// Default and minimum width, in pixels, of every import grid column; importFitColumns never goes
// below it, and buildPreviewRows resets the preview columns to it before new rows arrive.
constexpr int importColumnWidth = 75;

// The object name is set only when one is given, so the plain instruction labels stay unnamed.
QLabel* importLabel(QWidget* parent, const QString& text, const char* name = nullptr)
{
    auto* l = new QLabel(text, parent);
    if (name)
        l->setObjectName(QString::fromLatin1(name));
    return l;
}

// Serves both QTableView and QTableWidget, setting the default column width and a 22-pixel default
// row height before any model or rows arrive.
template <class Grid> Grid* importGrid(QWidget* parent, const char* name)
{
    auto* g = new Grid(parent);
    g->setObjectName(QString::fromLatin1(name));
    g->horizontalHeader()->setDefaultSectionSize(importColumnWidth);
    g->verticalHeader()->setDefaultSectionSize(22);
    return g;
}

// Columns start at the usual width and grow to their title and the text of
// their first rows, so neither is cut short, up to a limit.
void importFitColumns(QTableView* g)
{
    // Only the first 50 rows are measured, so fitting costs the same on a sheet of any length.
    constexpr int sampleRows = 50;
    const QFontMetrics fm = g->fontMetrics();
    // The limit is the advance of one ideographic character times 24, so a column grows to about
    // 24 such characters at most.
    const int cap = fm.horizontalAdvance(QChar(0x4E2D)) * 24;
    // Room for the focus-frame margin on both sides plus slack; for example a margin metric of 2
    // gives 2*(2+1)+2 = 8 pixels.
    const int pad = 2 * (g->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g) + 1) + 2;
    const QAbstractItemModel* m = g->model();
    const int rows = qMin(m->rowCount(), sampleRows);
    for (int c = 0; c < m->columnCount(); ++c) {
        // Starting from the header's size hint keeps the title uncut; the inner loop stops once
        // the limit is reached, since wider text could not widen the column further.
        int need = g->horizontalHeader()->sectionSizeHint(c);
        for (int r = 0; r < rows && need < cap; ++r)
            need = qMax(need, fm.horizontalAdvance(m->index(r, c).data().toString()) + pad);
        // qMax keeps the upper bound at least the default width when a small font makes the limit
        // tiny; for example need 40 with limit 300 gives 75, need 500 gives 300.
        g->setColumnWidth(c, qBound(importColumnWidth, need, qMax(importColumnWidth, cap)));
    }
}

// The wait cursor for as long as a long step runs.
struct ImportWaitCursor
{
    // Restoring in the destructor pairs each override with exactly one restore, even when the
    // scope is left early.
    ImportWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~ImportWaitCursor() { QApplication::restoreOverrideCursor(); }
};
} // namespace

TfrmExcelImport::TfrmExcelImport(int targetType, QWidget* parent)
    : QDialog(parent)
    , m_target(ImportTarget::find(targetType))
{
    // An unknown target type falls back to type 2, so m_target is not null afterwards; the other
    // methods dereference it without a check.
    if (!m_target)
        m_target = ImportTarget::find(2);
    setObjectName(QStringLiteral("TfrmExcelImport"));
    setWindowTitle(QStringLiteral("Excel 数据导入"));
    buildUi();
    // showStep needs the pages and buttons that buildUi makes, so the order of these two calls
    // matters.
    showStep();
}

TfrmExcelImport::~TfrmExcelImport() = default;

void TfrmExcelImport::setEntryWindow(TFrmDeptGl* window)
{
    // Only document-line targets use the entry window; finish() refuses them when none is set or
    // it is not editing.
    m_entry = window;
}

namespace {
// A function-local static holds one override shared by every wizard in the process; while empty,
// samplePath uses the application's sample directory.
QString& importSampleFolder()
{
    static QString folder;
    return folder;
}
} // namespace

void TfrmExcelImport::setSampleFolder(const QString& folder)
{
    importSampleFolder() = folder;
}

QString TfrmExcelImport::samplePath() const
{
    const QString folder = importSampleFolder().isEmpty() ? AppPaths::current().sampleDir : importSampleFolder();
    return QDir::toNativeSeparators(QDir(folder).filePath(m_target->sampleFile));
}

void TfrmExcelImport::buildUi()
{
    // Tab order matters: a page's index equals the m_step value that shows it, which showPage and
    // showStep rely on.
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->addTab(buildPrepare(), QStringLiteral("数据准备"));
    PageControl1->addTab(buildSource(), QStringLiteral("源文件"));
    PageControl1->addTab(buildMapping(), QStringLiteral("对应字段"));
    PageControl1->addTab(buildPreview(), QStringLiteral("结果预览"));

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setVisible(false);
    // No button of its own: the window's 取  消 stops the work (see reject()).
    m_runner = new TaskRunner(this, ProgressBar1);
    btnPrior = new QPushButton(QStringLiteral("上一步"), this);
    btnPrior->setObjectName(QStringLiteral("btnPrior"));
    btnNext = new QPushButton(QStringLiteral("下一步"), this);
    btnNext->setObjectName(QStringLiteral("btnNext"));
    btnNext->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取  消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // While the work runs only 取  消 answers.
    connect(m_runner, &TaskRunner::busyChanged, this, [this](bool busy) {
        btnNext->setEnabled(!busy);
        // Prior stays disabled on the first page even after the work ends.
        btnPrior->setEnabled(!busy && m_step > 0);
    });
    connect(btnPrior, &QPushButton::clicked, this, &TfrmExcelImport::priorClick);
    connect(btnNext, &QPushButton::clicked, this, &TfrmExcelImport::nextClick);
    // Cancel goes through the overridden reject(), which stops running work instead of closing.
    connect(btnCancel, &QPushButton::clicked, this, &TfrmExcelImport::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ProgressBar1, 1);
    buttons->addStretch();
    buttons->addWidget(btnPrior);
    buttons->addWidget(btnNext);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(buttons);
    resize(640, 460);
}

QWidget* TfrmExcelImport::buildPrepare()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet1"));
    auto* welcome = importLabel(page, QStringLiteral("欢迎使用Kelmora数据导入向导"), "lblWelcome");
    QFont f = welcome->font();
    f.setPointSize(f.pointSize() + 4);
    f.setBold(true);
    welcome->setFont(f);
    // The sample path is fixed when this page is built, so a later setSampleFolder does not change
    // what this box shows, though openSample computes the path afresh.
    edtSample = new QLineEdit(samplePath(), page);
    edtSample->setObjectName(QStringLiteral("edtSample"));
    edtSample->setReadOnly(true);
    btnOpenSample = new QPushButton(QStringLiteral("打开"), page);
    btnOpenSample->setObjectName(QStringLiteral("btnOpenSample"));
    connect(btnOpenSample, &QPushButton::clicked, this, &TfrmExcelImport::openSample);
    // The source path may also be typed; openWorkbook trims and checks it when Next leaves this
    // page.
    edtFileName = new QLineEdit(page);
    edtFileName->setObjectName(QStringLiteral("edtFileName"));
    btnOpenFile = new QPushButton(QStringLiteral("打开"), page);
    btnOpenFile->setObjectName(QStringLiteral("btnOpenFile"));
    connect(btnOpenFile, &QPushButton::clicked, this, &TfrmExcelImport::chooseFile);

    auto* sampleRow = new QHBoxLayout;
    sampleRow->addWidget(edtSample, 1);
    sampleRow->addWidget(btnOpenSample);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(edtFileName, 1);
    fileRow->addWidget(btnOpenFile);
    auto* l = new QVBoxLayout(page);
    l->addSpacing(20);
    l->addWidget(welcome);
    l->addSpacing(30);
    l->addWidget(importLabel(page, QStringLiteral("您可以参考以下模版来制做导入源文件")));
    l->addLayout(sampleRow);
    l->addSpacing(20);
    l->addWidget(importLabel(page, QStringLiteral("请选择要导入的Excel源文件")));
    l->addLayout(fileRow);
    l->addStretch();
    return page;
}

QWidget* TfrmExcelImport::buildSource()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet2"));
    cbbSheet = new QComboBox(page);
    cbbSheet->setObjectName(QStringLiteral("cbbSheet"));
    cbbSheet->setMinimumWidth(200);
    // activated fires only on the operator's choice, not on the setCurrentIndex in openWorkbook,
    // so the first sheet is not read twice.
    connect(cbbSheet, &QComboBox::activated, this, [this](int index) { readSheet(index); });
    gridSheet = importGrid<QTableView>(page, "gridSheet");
    m_sheetRows = new ImportRowsModel(false, gridSheet);
    gridSheet->setModel(m_sheetRows);
    // The source grid only shows the sheet; edits happen later on the preview.
    gridSheet->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* top = new QHBoxLayout;
    top->addWidget(importLabel(page, QStringLiteral("请选择一个表名：")));
    top->addWidget(cbbSheet);
    top->addStretch();
    auto* l = new QVBoxLayout(page);
    l->addLayout(top);
    l->addWidget(gridSheet, 1);
    l->addWidget(importLabel(page, QStringLiteral("以上是要导入的数据，请检查是否有误！")));
    return page;
}

QWidget* TfrmExcelImport::buildMapping()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet3"));
    gridMapping = importGrid<QTableWidget>(page, "gridMapping");
    // Column 0 holds read-only captions with the field name in UserRole; column 1 gets one combo
    // box per row from loadMapping.
    gridMapping->setColumnCount(2);
    gridMapping->setHorizontalHeaderLabels({QStringLiteral("源字段名"), QStringLiteral("对应的Excel字段")});
    gridMapping->setColumnWidth(0, 140);
    gridMapping->setColumnWidth(1, 180);
    gridMapping->verticalHeader()->setVisible(false);

    auto* help = new QGroupBox(QStringLiteral("说明"), page);
    help->setObjectName(QStringLiteral("GroupBox1"));
    auto* hl = new QVBoxLayout(help);
    hl->addWidget(importLabel(help, QStringLiteral("源字段名")));
    hl->addWidget(importLabel(help, QStringLiteral("是指在本系统资料中显示的字段名称（中文）")));
    hl->addSpacing(8);
    hl->addWidget(importLabel(help, QStringLiteral("对应的Excel字段")));
    hl->addWidget(importLabel(help, QStringLiteral("是指在Excel表格中显示的第一行名称（中文）")));
    hl->addSpacing(8);
    hl->addWidget(importLabel(help, QStringLiteral("请从对应的Excel字段列表中选择相对应的项目来，")));
    hl->addWidget(importLabel(help, QStringLiteral("匹配源字段；若没有对应的源字段，请把该源字段")));
    hl->addWidget(importLabel(help, QStringLiteral("清为空白即可。")));
    hl->addStretch();

    pnlDepot = new QWidget(page);
    pnlDepot->setObjectName(QStringLiteral("pnlDepot"));
    cbbDepot = new QComboBox(pnlDepot);
    cbbDepot->setObjectName(QStringLiteral("cbbDepot"));
    cbbDepot->setMinimumWidth(160);
    auto* dl = new QVBoxLayout(pnlDepot);
    dl->setContentsMargins(0, 0, 0, 0);
    dl->addWidget(
        importLabel(pnlDepot, QStringLiteral("导入货品资料时，指定期初仓库，默认导入初始库存到指定的仓库中")));
    auto* depotRow = new QHBoxLayout;
    depotRow->addWidget(importLabel(pnlDepot, QStringLiteral("期初仓库：")));
    depotRow->addWidget(cbbDepot);
    depotRow->addStretch();
    dl->addLayout(depotRow);
    // The opening-stock depot applies only to target type 2; loadMapping fills the box only for
    // that type.
    pnlDepot->setVisible(m_target->type == 2);

    auto* row = new QHBoxLayout;
    row->addWidget(gridMapping, 3);
    row->addWidget(help, 2);
    auto* l = new QVBoxLayout(page);
    l->addLayout(row, 1);
    l->addWidget(pnlDepot);
    return page;
}

QWidget* TfrmExcelImport::buildPreview()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet4"));
    gridPreview = importGrid<QTableView>(page, "gridPreview");
    m_previewRows = new ImportRowsModel(true, gridPreview);
    gridPreview->setModel(m_previewRows);
    // Cell selection with extended mode lets the operator pick several rows through the row
    // header, which the context menu actions then act on.
    gridPreview->setSelectionBehavior(QAbstractItemView::SelectItems);
    gridPreview->setSelectionMode(QAbstractItemView::ExtendedSelection);
    gridPreview->setContextMenuPolicy(Qt::CustomContextMenu);
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    QAction* edit = PopupMenu1->addAction(QStringLiteral("批量修改当前所选列"));
    edit->setObjectName(QStringLiteral("N1"));
    QAction* remove = PopupMenu1->addAction(QStringLiteral("删除当前指定所选行"));
    remove->setObjectName(QStringLiteral("N2"));
    connect(gridPreview, &QWidget::customContextMenuRequested, this, [this, edit, remove](const QPoint& pos) {
        // Right-clicking a cell makes it current first, so the column edited is the one under the
        // pointer; a click on empty space keeps the previous current cell.
        const QModelIndex at = gridPreview->indexAt(pos);
        if (at.isValid())
            gridPreview->setCurrentIndex(at);
        QAction* chosen = PopupMenu1->exec(gridPreview->viewport()->mapToGlobal(pos));
        if (chosen == edit)
            N1Click(gridPreview->currentIndex().column());
        else if (chosen == remove)
            N2Click();
    });
    auto* l = new QVBoxLayout(page);
    l->addWidget(gridPreview, 1);
    // The texts are narrow literals, decoded as UTF-8 when each label is made.
    for (const char* text : {"以上表格处于预览状态，未正式导入数据库中", "你可以在些表格中将各项补充完整",
             "要批量修改时，请先把鼠标移动在左边的固定列上，当鼠标变为黑箭头时，再配合CTRL或SHIFT键",
             "来选择要修改的行，然后右键点击要修改的某列，在弹出的对话框中输入要修改的值即可。",
             "对于不需要导入的行（系统中不允许导入空行，如果出现空行，可以选中空行），然后删除。"})
        l->addWidget(importLabel(page, QString::fromUtf8(text)));
    return page;
}

// Hiding every tab but one keeps the tab bar from skipping steps; on the last page Next becomes
// the finish button.
void TfrmExcelImport::showPage(int page)
{
    for (int i = 0; i < PageControl1->count(); ++i)
        PageControl1->setTabVisible(i, i == page);
    PageControl1->setCurrentIndex(page);
    btnNext->setText(page == 3 ? QStringLiteral("完成") : QStringLiteral("下一步"));
    // Reads m_step, not page, so callers set m_step before calling.
    btnPrior->setEnabled(m_step > 0);
}

void TfrmExcelImport::nextClick()
{
    if (busy())
        return;
    // On the last page Next acts as the finish button.
    if (m_step >= 3) {
        finish();
        return;
    }
    // A sheet without rows to import goes no further than its page.
    if (m_step == 1 && m_sheet.rows.isEmpty()) {
        // m_sheetError holds the read error or cancel text left by readSheet; without one the
        // generic empty-sheet text is shown.
        ShowMess(m_sheetError.isEmpty() ? ImportSheet::emptySheetText() : m_sheetError, Messenger::Warning);
        return;
    }
    ++m_step;
    showStep();
}

void TfrmExcelImport::priorClick()
{
    if (busy())
        return;
    // Going back reruns showStep, so returning to page 1 reopens and rereads the workbook and
    // returning to page 2 reloads the stored mapping.
    m_step = qMax(0, m_step - 1);
    showStep();
}

void TfrmExcelImport::showStep()
{
    switch (m_step) {
    case 0:
        showPage(0);
        break;
    case 1:
        // A failed or cancelled open goes back to the first page, where the file name can be
        // changed.
        if (!openWorkbook()) {
            m_step = 0;
            showPage(0);
            return;
        }
        showPage(1);
        break;
    case 2:
        showPage(2);
        loadMapping();
        break;
    default:
        // Any step past 2 is held at 3, the preview page.
        m_step = 3;
        showPage(3);
        buildPreviewRows();
        break;
    }
}

bool TfrmExcelImport::runReader(const std::function<bool(QString*)>& work, QString* error)
{
    // The workbook is read on a worker thread: the window keeps painting and the
    // operator can give up on a long read. A read given up on finishes unseen.
    struct Shared
    {
        // Atomic because the worker writes it while the GUI thread reads it; it is set after ok
        // and error, so once true both are ready.
        std::atomic_bool finished {false};
        bool ok = false;
        QString error;
    };
    // Shared ownership keeps the results alive for a worker that outlives this call after a
    // cancel.
    auto shared = std::make_shared<Shared>();
    // work is captured by copy, so whatever it captures also lives as long as the thread.
    QThread* thread = QThread::create([shared, work] {
        shared->ok = work(&shared->error);
        shared->finished = true;
    });
    QEventLoop loop;
    // A 0..0 range makes a busy indicator, shown only when the read takes longer than 400 ms.
    QProgressDialog wait(QStringLiteral("正在读取Excel文件，请稍候..."), QStringLiteral("取  消"), 0, 0, this);
    wait.setObjectName(QStringLiteral("dlgReading"));
    wait.setWindowModality(Qt::WindowModal);
    wait.setMinimumDuration(400);
    connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    // The thread deletes itself when it ends, abandoned or not, so nothing here waits for or joins
    // it.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(&wait, &QProgressDialog::canceled, &loop, &QEventLoop::quit);
    m_busy = true;
    {
        ImportWaitCursor cursor;
        thread->start();
        // The loop runs until the thread finishes or the wait dialog is cancelled; a read already
        // done needs no loop.
        if (!shared->finished)
            loop.exec();
    }
    m_busy = false;
    // Still unfinished means the operator cancelled: the outcome is unknown and the error is left
    // empty, which callers take as a cancel.
    if (!shared->finished) {
        m_reader.reset(); // still in use by the abandoned read
        error->clear();
        return false;
    }
    *error = shared->error;
    return shared->ok;
}

bool TfrmExcelImport::openWorkbook()
{
    const QString path = edtFileName->text().trimmed();
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        ShowMess(noFileText(), Messenger::Information);
        return false;
    }
    // Clearing first means a failed or cancelled open leaves no earlier workbook, sheet names or
    // rows behind.
    m_reader.reset();
    m_path = path;
    m_sheetNames.clear();
    m_sheet = ImportSheet();
    // The reader and names come back through shared pointers, so what the worker produces outlives
    // this frame if the read is abandoned.
    auto reader = std::make_shared<std::shared_ptr<WorkbookReader>>();
    auto names = std::make_shared<QStringList>();
    QString error;
    const bool opened = runReader(
        [path, reader, names](QString* error) {
            std::unique_ptr<WorkbookReader> r = WorkbookReader::open(path, error);
            if (!r)
                return false;
            *names = r->sheetNames();
            *reader = std::move(r);
            // A workbook without sheets fails the open with the empty-sheet text.
            if (names->isEmpty()) {
                *error = ImportSheet::emptySheetText();
                return false;
            }
            return true;
        },
        &error);
    if (!opened) {
        // A workbook that cannot be opened is treated as no workbook chosen; the
        // reader's reason on its own line says what is wrong with this one.
        if (!error.isEmpty())
            ShowMess(noFileText() + QLatin1Char('\n') + error, Messenger::Information);
        return false;
    }
    m_reader = *reader;
    m_sheetNames = *names;
    cbbSheet->clear();
    cbbSheet->addItems(m_sheetNames);
    cbbSheet->setCurrentIndex(0);
    // Called directly because setCurrentIndex does not emit activated.
    readSheet(0);
    return true;
}

void TfrmExcelImport::readSheet(int index)
{
    // Cleared first, so after any failure the sheet has no rows and nextClick keeps the operator
    // on this page.
    m_sheet = ImportSheet();
    m_sheetError.clear();
    m_sheetRows->clear();
    if (index < 0 || index >= m_sheetNames.size())
        return;
    // Copies for the worker, which must not touch members; when m_reader was reset by a cancelled
    // read, the worker reopens the workbook from the path.
    std::shared_ptr<WorkbookReader> reader = m_reader;
    const QString path = m_path;
    auto sheet = std::make_shared<ImportSheet>();
    QString error;
    const bool ok = runReader(
        [reader, path, index, sheet](QString* error) {
            std::shared_ptr<WorkbookReader> r = reader;
            if (!r) {
                r = WorkbookReader::open(path, error);
                if (!r)
                    return false;
            }
            QList<QStringList> cells;
            if (!r->readSheet(index, &cells)) {
                *error = r->errorString();
                return false;
            }
            return ImportSheet::fromCells(cells, sheet.get(), error);
        },
        &error);
    if (!ok) {
        // An empty error means the read was cancelled; the cancel text is kept for nextClick to
        // show, but nothing is shown now.
        m_sheetError = error.isEmpty() ? ImportService::cancelledText() : error;
        if (!error.isEmpty())
            ShowMess(error, Messenger::Warning);
        return;
    }
    m_sheet = *sheet;
    QList<int> sheetRows;
    sheetRows.reserve(m_sheet.rows.size());
    // Each row keeps its sheet row number; for example firstDataRow 2 with three rows gives 2, 3
    // and 4.
    for (int r = 0; r < m_sheet.rows.size(); ++r)
        sheetRows << m_sheet.firstDataRow + r;
    m_sheetRows->setRows(m_sheet.columns, {}, m_sheet.rows, sheetRows);
    importFitColumns(gridSheet);
}

void TfrmExcelImport::loadMapping()
{
    // Coming back to this page starts again from the stored mapping.
    QStringList skipped;
    // A failed load leaves the grid as it was.
    if (!ImportMapping::load(AppContext::current(), m_target->table, &m_mapping, &skipped))
        return;
    if (!skipped.isEmpty())
        ShowMess(
            QStringLiteral("导入设置中的字段“%1”不是资料表的字段，已略过。").arg(skipped.join(QStringLiteral("、"))),
            Messenger::Warning);
    // The boxes of the previous visit go (deleted later); they must not be found by name meanwhile.
    for (int r = 0; r < gridMapping->rowCount(); ++r)
        if (QWidget* old = gridMapping->cellWidget(r, 1))
            old->setObjectName(QString());
    gridMapping->setRowCount(0);
    gridMapping->setRowCount(int(m_mapping.rows().size()));
    for (int r = 0; r < m_mapping.rows().size(); ++r) {
        const ImportMapping::Row& m = m_mapping.rows()[r];
        auto* caption = new QTableWidgetItem(m.caption);
        caption->setFlags(caption->flags() & ~Qt::ItemIsEditable);
        // The field name rides in the caption's UserRole, while mappingFromGrid pairs boxes with
        // m_mapping rows by index, so grid rows must keep m_mapping's order.
        caption->setData(Qt::UserRole, m.field);
        gridMapping->setItem(r, 0, caption);
        auto* box = new QComboBox(gridMapping);
        box->setObjectName(QStringLiteral("cbbField_") + m.field);
        // The blank first entry lets a field be left unmapped.
        box->addItem(QString());
        box->addItems(m_sheet.columns);
        // A stored name the sheet lacks stays visible, so the operator sees what to change.
        if (!m.excelColumn.isEmpty() && !m_sheet.columns.contains(m.excelColumn))
            box->addItem(m.excelColumn);
        // findText finds the stored name, among the sheet's columns or in the appended entry; an
        // empty name matches the blank entry, and qMax turns a -1 into that entry too.
        box->setCurrentIndex(qMax(0, box->findText(m.excelColumn)));
        gridMapping->setCellWidget(r, 1, box);
    }
    if (m_target->type == 2) {
        // The depot chosen on an earlier visit stays selected while it is still offered; otherwise
        // the first depot is chosen.
        const QString was = cbbDepot->currentText();
        QStringList depots;
        ImportService::openingDepots(AppContext::current(), &depots);
        cbbDepot->clear();
        cbbDepot->addItems(depots);
        const int i = cbbDepot->findText(was);
        cbbDepot->setCurrentIndex(was.isEmpty() || i < 0 ? 0 : i);
    }
}

// Starts from the stored mapping and overwrites only each row's Excel column with its box's
// trimmed text; a row without a box keeps the stored value.
ImportMapping TfrmExcelImport::mappingFromGrid() const
{
    ImportMapping m = m_mapping;
    for (int r = 0; r < m.rows().size() && r < gridMapping->rowCount(); ++r)
        if (auto* box = qobject_cast<QComboBox*>(gridMapping->cellWidget(r, 1)))
            m.rows()[r].excelColumn = box->currentText().trimmed();
    return m;
}

void TfrmExcelImport::buildPreviewRows()
{
    const ImportMapping mapping = mappingFromGrid();
    QStringList titles, fields;
    for (const ImportMapping::Row& m : mapping.rows()) {
        titles << m.caption;
        fields << m.field;
    }
    // Titles and fields are set first without rows, so an empty sheet or empty mapping still shows
    // the column headers.
    m_previewRows->setRows(titles, fields, {}, {});
    for (int c = 0; c < titles.size(); ++c)
        gridPreview->setColumnWidth(c, importColumnWidth);
    if (m_sheet.rows.isEmpty() || mapping.isEmpty())
        return;

    // Mapped on a worker: a large sheet leaves the window painting, and 取  消
    // stops it without showing a row.
    auto preview = std::make_shared<ImportPreview>();
    auto bad = std::make_shared<QString>();
    auto result = std::make_shared<ImportService::PreviewResult>(ImportService::PreviewResult::Cancelled);
    // The sheet and mapping are copied into the task so the worker never reads members.
    const ImportSheet sheet = m_sheet;
    const QPointer<TfrmExcelImport> self(this);
    const TaskOutcome outcome = m_runner->runLocal([sheet, mapping, preview, bad, result](TaskControl&) {
        *result = ImportService::buildPreview(sheet, mapping, preview.get(), bad.get());
    });
    // self is checked after the task returns in case the wizard was destroyed meanwhile.
    if (!self)
        return;
    // A cancel, or a task that did not finish, closes the whole wizard rather than just leaving
    // this page.
    if (outcome.status != TaskOutcome::Finished || *result == ImportService::PreviewResult::Cancelled) {
        QDialog::reject();
        return;
    }
    if (*result == ImportService::PreviewResult::Failed) {
        ShowMess(ImportService::previewFailText(*bad), Messenger::Error);
        // Back to the mapping, so the column can be chosen again.
        m_step = 2;
        showPage(2);
        return;
    }
    // Only a finished, successful build fills the preview with the mapped rows and their sheet row
    // numbers.
    m_previewRows->setRows(titles, fields, preview->rows, preview->sheetRows);
    importFitColumns(gridPreview);
}

ImportPreview TfrmExcelImport::previewRows() const
{
    // The preview model's rows, including the operator's edits and deletions.
    return m_previewRows->preview();
}

bool TfrmExcelImport::busy() const
{
    return m_busy || m_runner->busy();
}

void TfrmExcelImport::finish()
{
    // The edited preview is taken once, before any work starts.
    const ImportPreview preview = previewRows();
    const QPointer<TfrmExcelImport> self(this);
    auto o = std::make_shared<ImportOutcome>();
    TaskOutcome outcome;
    // Document-line targets add lines to the entry window's document; every other target imports
    // master data with the chosen depot.
    if (m_target->isDocumentLines()) {
        // The entry window must exist and be editing; this is checked before the work and again
        // after it.
        if (!m_entry || m_entry->isBrowsing()) {
            ShowMess(notEditingText(), Messenger::Warning);
            return;
        }
        const Document doc = m_entry->shownDocument();
        auto lines = std::make_shared<QList<DocumentLine>>();
        outcome = m_runner->run([doc, preview, lines, o](TaskControl& control) {
            *o = ImportService::documentLines(control.context(), doc, preview, lines.get());
        });
        if (!self)
            return;
        // Lines reach the entry window only when the task finished and the service reports done;
        // any other outcome falls through to the shared handling below.
        if (outcome.status == TaskOutcome::Finished && o->done()) {
            // The entry window may have gone while the lines were made.
            if (!m_entry || m_entry->isBrowsing()) {
                ShowMess(notEditingText(), Messenger::Warning);
                return;
            }
            m_entry->appendImportedLines(*lines);
            ShowMess(ImportService::successText(), Messenger::Information);
            accept();
            return;
        }
    } else {
        const int type = m_target->type;
        const QString depot = cbbDepot->currentText();
        outcome = m_runner->run([type, preview, depot, o](TaskControl& control) {
            *o = ImportService::importMaster(control.context(), type, preview, depot);
        });
        if (!self)
            return;
    }
    // A cancel, by the runner or reported by the service, closes the wizard without a message.
    if (outcome.status == TaskOutcome::Cancelled || o->cancelled) {
        QDialog::reject();
        return;
    }
    if (outcome.status == TaskOutcome::NoConnection) {
        ShowMess(ImportService::failText() + QLatin1Char('\n') + outcome.error, Messenger::Error);
        return;
    }
    // Failure messages leave the wizard open on the preview, so rows can be corrected and the
    // import tried again.
    switch (o->result) {
    case ServiceResult::Done:
        ShowMess(ImportService::successText(), Messenger::Information);
        accept();
        return;
    case ServiceResult::Failed:
        ShowMess(o->message, Messenger::Error);
        return;
    case ServiceResult::Forbidden:
    case ServiceResult::Refused:
        ShowMess(o->message, Messenger::Warning);
        return;
    }
}

void TfrmExcelImport::reject()
{
    // While the preview or the import runs, "取  消" stops it; the step then
    // closes the window. While the workbook is read, its own dialog stops that.
    if (m_runner->busy()) {
        m_runner->cancel();
        return;
    }
    // A workbook read in progress ignores this; the read's own progress dialog cancels it. Escape
    // also arrives here, since QDialog routes it to reject().
    if (m_busy)
        return;
    QDialog::reject();
}

void TfrmExcelImport::openSample()
{
    const QString path = samplePath();
    if (!QFileInfo(path).isFile()) {
        ShowMess(noSampleText(), Messenger::Information);
        return;
    }
    // The main window opens the sample with whatever handles its file type.
    TFrmMain::openUrl(QUrl::fromLocalFile(path));
}

void TfrmExcelImport::chooseFile()
{
    const QString file = PrintFileDialogs::openFileName(
        this, QStringLiteral("请选择excel源文件"), QStringLiteral("Excel文件(*.xls *.xlsx)"));
    // A cancelled file dialog returns an empty name, so the typed path stays.
    if (!file.isEmpty())
        edtFileName->setText(QDir::toNativeSeparators(file));
}

void TfrmExcelImport::N1Click(int column)
{
    // selectedRows lists only rows whose every column is selected, as through the row header;
    // cells picked in one column alone do not count.
    const QModelIndexList rows = gridPreview->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        ShowMess(QStringLiteral("请选中要更新的行，前面的固定行显示为箭头，") + QLatin1Char('\r')
                + QStringLiteral("表示选中行！"),
            Messenger::Information);
        return;
    }
    // A negative column means the menu opened with no current cell.
    if (column < 0)
        return;
    const QString value = TDLGeditCurList::ask(this);
    // An empty value is never written, since ask returns empty both for cancel and for an empty
    // box.
    if (value.isEmpty())
        return;
    for (const QModelIndex& r : rows)
        m_previewRows->setData(m_previewRows->index(r.row(), column), value);
}

void TfrmExcelImport::N2Click()
{
    const QModelIndexList rows = gridPreview->selectionModel()->selectedRows();
    if (!rows.isEmpty()) {
        if (ShowMess(QStringLiteral("真的要删除当前选中的多行数据吗？"), Messenger::Question) == Messenger::No)
            return;
        QList<int> numbers;
        for (const QModelIndex& r : rows)
            numbers << r.row();
        // Removing from the highest row down keeps the lower row numbers valid; for example rows
        // 2, 5 and 3 are removed as 5, 3, 2.
        std::sort(numbers.begin(), numbers.end(), std::greater<int>());
        for (int r : numbers)
            m_previewRows->removeRow(r);
        return;
    }
    // With no whole rows selected, only the current cell's row is offered for removal.
    const int current = gridPreview->currentIndex().row();
    if (current < 0)
        return;
    if (ShowMess(QStringLiteral("真的要删除当前行吗？"), Messenger::Question) == Messenger::Yes)
        m_previewRows->removeRow(current);
}

// Runs the wizard modally; true only when the import finished and accepted it.
bool TfrmExcelImport::run(int targetType, QWidget* parent, TFrmDeptGl* entry)
{
    TfrmExcelImport wizard(targetType, parent);
    wizard.setEntryWindow(entry);
    DispFormPos(&wizard, 1);
    return wizard.exec() == QDialog::Accepted;
}

void TfrmExcelImport::registerAll()
{
    // Goods (106), clients (107) and suppliers (110) from the main window.
    for (const auto& [action, type] : {std::pair {106, 2}, std::pair {107, 1}, std::pair {110, 0}}) {
        // Copied into a plain int so the handler lambda can capture it, since a structured binding
        // cannot be captured before C++20.
        const int t = type;
        WindowRegistry::registerHandler(action, [t] { run(t, TFrmMain::instance()); });
    }
    // Lines of the document an entry window is editing.
    EntryHooks::setExcelImport([](TFrmDeptGl* window, int targetType) {
        if (window->isBrowsing()) {
            ShowMess(notEditingText(), Messenger::Warning);
            return;
        }
        // The entry window is both the wizard's parent and the one that receives the imported
        // lines.
        run(targetType, window, window);
    });
}
