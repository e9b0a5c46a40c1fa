/*
 * Shows a laid-out report in a preview window with page navigation, zoom, printing, export and
 * page setup. The window opens on the template's page size with no pages; when it is first shown,
 * refresh runs the engine's layout on a copy through the TaskRunner, and only a finished,
 * uncancelled layout replaces m_prepared and sets m_ready. enableActions and updateView enable the
 * buttons from m_ready and whether the runner is busy, and PreviewPageWidget paints the current
 * page at the zoom chosen in the combo box or fitted to the viewport. Finishing the dialog cancels
 * a running layout.
 */
#include "reportpreview.h"

#include "app/messenger.h"
#include "app/taskrunner.h"
#include "pagesetupedit.h"
#include "print/reportrenderer.h"
#include "printfiledialogs.h"

#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

// Draws the current page at the preview's zoom.
class PreviewPageWidget : public QWidget
{
public:
    // Made without a parent; the constructor hands it to the scroll area with setWidget, which
    // takes ownership.
    explicit PreviewPageWidget(ReportPreview* preview)
        : QWidget(nullptr)
        , m_preview(preview)
    {
        setObjectName(QStringLiteral("PageView"));
    }

    // Zoom times logical dots per inch over 25.4 mm per inch: at zoom 1.0 and 96 dpi that is about
    // 3.78 pixels per millimetre, so a 210 mm wide page is about 794 pixels.
    double pxPerMm() const { return m_preview->zoom() * logicalDpiX() / 25.4; }

    void updateSize()
    {
        const auto& page = m_preview->prepared().page;
        // The fixed size is the page in pixels plus a gap on each side, 794 + 24 = 818 pixels wide
        // in the example above, and the scroll area sets its scroll bars from it.
        setFixedSize(qRound(page.width() * pxPerMm()) + 2 * kGap, qRound(page.height() * pxPerMm()) + 2 * kGap);
        update();
    }

    static constexpr int kGap = 12;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x80, 0x80, 0x80));
        const auto& r = m_preview->prepared();
        // Before the first layout m_prepared has no pages, so only the grey background is painted.
        if (m_preview->currentPage() >= r.pageCount())
            return; // still being laid out
        const QRectF pageRect(kGap, kGap, r.page.width() * pxPerMm(), r.page.height() * pxPerMm());
        // A darker rectangle offset by 3 pixels is filled first and shows as a shadow to the right
        // of and below the page.
        p.fillRect(pageRect.translated(3, 3), QColor(0x50, 0x50, 0x50));
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        ReportRenderer::paintPage(p, r, m_preview->currentPage(), pxPerMm(), pageRect.topLeft());
    }

private:
    ReportPreview* m_preview;
};

namespace {
// The button sits on the bar as a widget; a shortcut is set only when a key is given.
QToolButton* previewButton(QToolBar* bar, const QString& name, const QString& text, const QKeySequence& key = {})
{
    auto* b = new QToolButton(bar);
    b->setObjectName(name);
    b->setText(text);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    if (!key.isEmpty())
        b->setShortcut(key);
    bar->addWidget(b);
    return b;
}

QString previewDefaultFolder()
{
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Falls back to the home folder when no documents location is known.
    return docs.isEmpty() ? QDir::homePath() : docs;
}
} // namespace

ReportPreview::ReportPreview(const ReportEngine& engine, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
    , m_engine(engine)
{
    setObjectName(QStringLiteral("frmPreview"));
    setWindowTitle(QStringLiteral("打印预览"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("tbPreview"));
    layout->addWidget(bar);

    // enableActions and updateView later find these buttons by object name, so the names given
    // here must stay as they are.
    connect(previewButton(bar, QStringLiteral("btnPrint"), QStringLiteral("打印"), QKeySequence::Print),
        &QToolButton::clicked, this, &ReportPreview::printReport);
    connect(previewButton(bar, QStringLiteral("btnSave"), QStringLiteral("保存"), QKeySequence::Save),
        &QToolButton::clicked, this, &ReportPreview::saveAsPdf);
    auto* exportButton = previewButton(bar, QStringLiteral("btnExport"), QStringLiteral("导出"));
    exportButton->setPopupMode(QToolButton::InstantPopup);
    auto* exportMenu = new QMenu(exportButton);
    exportMenu->setObjectName(QStringLiteral("mnuExport"));
    // The first element of each pair is the kind passed to exportAs and must match a key in its
    // table; an unknown kind makes exportAs return false without a message.
    const QList<QPair<QString, QString>> kinds = {{QStringLiteral("pdf"), QStringLiteral("PDF 文件")},
        {QStringLiteral("png"), QStringLiteral("PNG 图片")}, {QStringLiteral("html"), QStringLiteral("HTML 网页")},
        {QStringLiteral("csv"), QStringLiteral("CSV 文件")}, {QStringLiteral("txt"), QStringLiteral("文本文件")}};
    for (const auto& k : kinds) {
        QAction* a = exportMenu->addAction(k.second);
        a->setObjectName(QStringLiteral("actExport_") + k.first);
        const QString kind = k.first;
        connect(a, &QAction::triggered, this, [this, kind] { exportAs(kind); });
    }
    exportButton->setMenu(exportMenu);
    bar->addSeparator();

    m_zoomBox = new QComboBox(bar);
    m_zoomBox->setObjectName(QStringLiteral("cbZoom"));
    // Each item stores its zoom as a fraction, 50 becoming 0.5; the two fit items store -1 and -2,
    // which applyZoomChoice reads as page width and whole page.
    for (int z : {50, 75, 100, 125, 150, 200})
        m_zoomBox->addItem(QStringLiteral("%1%").arg(z), z / 100.0);
    m_zoomBox->addItem(QStringLiteral("页宽"), -1.0);
    m_zoomBox->addItem(QStringLiteral("整页"), -2.0);
    // Index 2 is the 100% item.
    m_zoomBox->setCurrentIndex(2);
    bar->addWidget(m_zoomBox);
    connect(m_zoomBox, &QComboBox::currentIndexChanged, this, &ReportPreview::applyZoomChoice);
    bar->addSeparator();

    connect(previewButton(bar, QStringLiteral("btnFirst"), QStringLiteral("首页"), Qt::Key_Home), &QToolButton::clicked,
        this, &ReportPreview::firstPage);
    connect(previewButton(bar, QStringLiteral("btnPrior"), QStringLiteral("上页"), Qt::Key_PageUp),
        &QToolButton::clicked, this, &ReportPreview::priorPage);
    m_pageLabel = new QLabel(bar);
    m_pageLabel->setObjectName(QStringLiteral("lblPage"));
    m_pageLabel->setMinimumWidth(90);
    m_pageLabel->setAlignment(Qt::AlignCenter);
    bar->addWidget(m_pageLabel);
    connect(previewButton(bar, QStringLiteral("btnNext"), QStringLiteral("下页"), Qt::Key_PageDown),
        &QToolButton::clicked, this, &ReportPreview::nextPage);
    connect(previewButton(bar, QStringLiteral("btnLast"), QStringLiteral("末页"), Qt::Key_End), &QToolButton::clicked,
        this, &ReportPreview::lastPage);
    bar->addSeparator();
    connect(previewButton(bar, QStringLiteral("btnPageSetup"), QStringLiteral("页面设置")), &QToolButton::clicked, this,
        &ReportPreview::pageSetup);
    connect(previewButton(bar, QStringLiteral("btnClose"), QStringLiteral("关闭")), &QToolButton::clicked, this,
        &QDialog::reject);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("scPages"));
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_view = new PreviewPageWidget(this);
    m_scroll->setWidget(m_view);
    layout->addWidget(m_scroll, 1);

    auto* busy = new QHBoxLayout;
    busy->setContentsMargins(4, 2, 4, 2);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("ProgressBar1"));
    m_cancel = new QToolButton(this);
    m_cancel->setObjectName(QStringLiteral("tbCancel"));
    m_cancel->setText(QStringLiteral("取消"));
    busy->addWidget(m_bar, 1);
    busy->addWidget(m_cancel);
    layout->addLayout(busy);
    // The runner shows its progress in m_bar and is cancelled through m_cancel.
    m_runner = new TaskRunner(this, m_bar, m_cancel);
    // Close, Esc and 关闭 all end here; the layout stops with the window.
    connect(this, &QDialog::finished, m_runner, &TaskRunner::cancel);
    // A change in the busy state re-runs enableActions, so the buttons are disabled while a layout
    // runs.
    connect(m_runner, &TaskRunner::busyChanged, this, &ReportPreview::enableActions);

    // Until the layout is done the window shows the page setup's size and no page.
    m_prepared.name = engine.reportTemplate().name;
    m_prepared.page = engine.reportTemplate().page;
    resize(1000, 760);
    // Sets m_zoom from the initial 100% item and sizes the page view before any pages exist.
    applyZoomChoice();
    enableActions();
}

ReportPreview::~ReportPreview() = default;

bool ReportPreview::isPreparing() const
{
    return m_runner->busy();
}

void ReportPreview::setVisible(bool visible)
{
    QDialog::setVisible(visible);
    // A layout starts only on showing a window that has no pages and is not already laying out, so
    // later shows and hides do nothing here.
    if (!visible || m_ready || isPreparing())
        return;
    // Laid out while the window shows its progress; show() (and open()) return
    // with the pages there. Cancelled or closed: nothing is shown, the window goes.
    QPointer<ReportPreview> self(this);
    // The QPointer detects a window deleted during the layout; the reject is queued, so it runs
    // after this setVisible call returns instead of hiding the window from inside it. A window
    // already hidden by the operator needs no reject.
    if (!refresh() && self && !m_ready && isVisible())
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
}

bool ReportPreview::refresh()
{
    // The worker lays out its own copy: the data sets and the template are plain
    // values, and the value sources hold copies or read only program-wide settings.
    const ReportEngine engine = m_engine;
    // The result and the stop flag live in shared pointers that the task captures by value, so
    // they stay valid for as long as the task holds them.
    auto out = std::make_shared<PreparedReport>();
    auto stopped = std::make_shared<bool>(false);
    QPointer<ReportPreview> self(this);
    const TaskOutcome outcome
        = m_runner->runLocal([engine, out, stopped](TaskControl&) { *out = engine.prepare(stopped.get()); });
    // The window may have been deleted while the layout ran; then no member is touched.
    if (!self)
        return false;
    // On cancellation or failure m_prepared and m_ready stay as they were, so a preview that
    // already had pages keeps showing them; pageSetup relies on this.
    if (outcome.status != TaskOutcome::Finished || *stopped) {
        enableActions();
        return false;
    }
    m_prepared = std::move(*out);
    m_ready = true;
    if (m_prepared.pages.isEmpty())
        m_prepared.pages.append(PreparedPage());
    if (!m_prepared.name.isEmpty())
        setWindowTitle(QStringLiteral("打印预览 - ") + m_prepared.name);
    // Keeps the page across a new layout where it can: page index 7 in a layout with 5 pages
    // becomes index 4.
    m_page = qBound(0, m_page, m_prepared.pageCount() - 1);
    applyZoomChoice();
    enableActions();
    return true;
}

void ReportPreview::enableActions()
{
    // Nothing is printed or exported from pages being laid out or never laid out.
    const bool usable = m_ready && !m_runner->busy();
    for (const char* name : {"btnPrint", "btnSave", "btnExport", "btnPageSetup"})
        if (auto* b = findChild<QToolButton*>(QString::fromLatin1(name)))
            b->setEnabled(usable);
    updateView();
}

void ReportPreview::applyZoomChoice()
{
    const double v = m_zoomBox->currentData().toDouble();
    // 0 is a fixed zoom, 1 fits the page width and 2 fits the whole page.
    m_fitMode = v == -1.0 ? 1 : (v == -2.0 ? 2 : 0);
    if (m_fitMode == 0) {
        m_zoom = v;
    } else {
        const double dpmm = logicalDpiX() / 25.4;
        // Example: an 800-pixel viewport leaves 800 - 24 - 4 = 772 pixels; a 210 mm page at 96 dpi
        // needs about 794 pixels at zoom 1.0, so page width gives a zoom of about 0.97.
        const double availW = m_scroll->viewport()->width() - 2.0 * PreviewPageWidget::kGap - 4;
        const double availH = m_scroll->viewport()->height() - 2.0 * PreviewPageWidget::kGap - 4;
        const double zw = availW / (m_prepared.page.width() * dpmm);
        const double zh = availH / (m_prepared.page.height() * dpmm);
        // Whole page takes the smaller of the two ratios so the height fits as well; the result is
        // never below 0.1, and here there is no upper limit.
        m_zoom = qMax(0.1, m_fitMode == 1 ? zw : qMin(zw, zh));
    }
    updateView();
}

void ReportPreview::setZoom(double zoom)
{
    // An explicit zoom leaves fit mode, so resizing the window no longer changes it; the value is
    // kept between 0.1 and 8.
    m_fitMode = 0;
    m_zoom = qBound(0.1, zoom, 8.0);
    updateView();
}

void ReportPreview::updateView()
{
    m_view->updateSize();
    // The label stays blank until a layout has finished; page numbers are shown counting from 1.
    m_pageLabel->setText(
        m_ready ? QStringLiteral("第 %1 / %2 页").arg(m_page + 1).arg(m_prepared.pageCount()) : QString());
    for (const char* name : {"btnFirst", "btnPrior"})
        if (auto* b = findChild<QToolButton*>(QString::fromLatin1(name)))
            b->setEnabled(m_ready && m_page > 0);
    for (const char* name : {"btnNext", "btnLast"})
        if (auto* b = findChild<QToolButton*>(QString::fromLatin1(name)))
            b->setEnabled(m_ready && m_page < m_prepared.pageCount() - 1);
}

void ReportPreview::setPage(int page)
{
    if (!m_ready)
        return;
    // Clamped, so priorPage on the first page and nextPage on the last stay where they are; each
    // change scrolls back to the top of the page.
    m_page = qBound(0, page, m_prepared.pageCount() - 1);
    m_scroll->verticalScrollBar()->setValue(0);
    updateView();
}

void ReportPreview::firstPage()
{
    setPage(0);
}

void ReportPreview::priorPage()
{
    setPage(m_page - 1);
}

void ReportPreview::nextPage()
{
    setPage(m_page + 1);
}

void ReportPreview::lastPage()
{
    setPage(m_prepared.pageCount() - 1);
}

void ReportPreview::printReport()
{
    if (!m_ready || isPreparing())
        return;
    // Prints straight to the system default printer with no printer dialog; without a default
    // printer only a warning is shown.
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        ShowMess(QStringLiteral("没有找到默认打印机，请先安装打印机！"), Messenger::Warning);
        return;
    }
    QPrinter printer(info, QPrinter::HighResolution);
    QString error;
    if (!ReportRenderer::print(m_prepared, printer, &error))
        ShowMess(error, Messenger::Error);
}

bool ReportPreview::saveAsPdf()
{
    return exportAs(QStringLiteral("pdf"));
}

bool ReportPreview::exportAs(const QString& kind)
{
    struct Kind
    {
        const char* key;
        const char* filter;
    };
    static const Kind kinds[] = {{"pdf", "PDF 文件 (*.pdf)"}, {"png", "PNG 图片 (*.png)"},
        {"html", "HTML 网页 (*.html *.htm)"}, {"csv", "CSV 文件 (*.csv)"}, {"txt", "文本文件 (*.txt)"}};
    QString filter;
    for (const auto& k : kinds)
        if (kind == QLatin1String(k.key))
            filter = QString::fromUtf8(k.filter);
    // An unknown kind, pages not yet laid out or a layout still running return false with no
    // message.
    if (filter.isEmpty() || !m_ready || isPreparing())
        return false;
    // The suggested file is the report name, or "report" when it has none, with the kind's suffix
    // in the default folder.
    const QString base = m_prepared.name.isEmpty() ? QStringLiteral("report") : m_prepared.name;
    QString file = PrintFileDialogs::saveFileName(
        this, QStringLiteral("导出"), QDir(previewDefaultFolder()).filePath(base + QLatin1Char('.') + kind), filter);
    if (file.isEmpty())
        return false;
    // The kind's suffix is added only when the chosen name has none: "list" saved as csv becomes
    // "list.csv", while "list.txt" is kept as it is.
    if (QFileInfo(file).suffix().isEmpty())
        file += QLatin1Char('.') + kind;
    QString error;
    bool ok = false;
    if (kind == QLatin1String("pdf"))
        ok = ReportRenderer::exportPdf(m_prepared, file, &error);
    else if (kind == QLatin1String("png"))
        ok = ReportRenderer::exportPng(m_prepared, file, 150, nullptr, &error);
    else if (kind == QLatin1String("html"))
        ok = ReportRenderer::exportHtml(m_prepared, file, &error);
    else if (kind == QLatin1String("csv"))
        ok = ReportRenderer::exportCsv(m_prepared, file, &error);
    else
        ok = ReportRenderer::exportText(m_prepared, file, &error);
    if (!ok)
        ShowMess(QStringLiteral("导出失败：%1\n%2").arg(QDir::toNativeSeparators(file), error), Messenger::Error);
    return ok;
}

void ReportPreview::pageSetup()
{
    if (!m_ready || isPreparing())
        return;
    // The page setup is edited in place in the engine's template, so the old value is kept to
    // restore if the new layout does not finish.
    const ReportPageSetup before = m_engine.reportTemplate().page;
    if (!PageSetupEdit::edit(this, m_engine.reportTemplate().page))
        return;
    QPointer<ReportPreview> self(this);
    // Cancelled: the pages shown stay, and so does the page setup they were laid out for.
    if (!refresh() && self)
        m_engine.reportTemplate().page = before;
}

void ReportPreview::keyPressEvent(QKeyEvent* e)
{
    // The paging keys go straight to the paging slots; every other key reaches QDialog, which
    // rejects the dialog on Esc.
    switch (e->key()) {
    case Qt::Key_PageDown:
        nextPage();
        return;
    case Qt::Key_PageUp:
        priorPage();
        return;
    case Qt::Key_Home:
        firstPage();
        return;
    case Qt::Key_End:
        lastPage();
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

void ReportPreview::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    // In a fit mode the zoom is fitted again on each resize; a fixed zoom keeps its size.
    if (m_fitMode != 0)
        applyZoomChoice();
}
