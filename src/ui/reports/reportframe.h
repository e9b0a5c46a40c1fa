#pragma once

#include "reportengine.h"
#include "reports/reportregistry.h"

#include <QHash>
#include <QWidget>
#include <functional>

class DataGrid;
class QLabel;
class QMenu;
class QProgressBar;
class QStatusBar;
class QToolButton;
class ReportFilterPanel;
class SalesChartView;
class TaskRunner;
namespace DocumentQueries {
struct Window;
}

// The frame every report window shares: filter panel, tool bar, a read-only
// grid with a footer row, and a status bar. Configured by the window's row of
// the ReportCatalog (caption, class, grid key, templates, panel, traits,
// columns, builder). objectName is the class.
class TFrmReportFrame : public QWidget
{
    Q_OBJECT
public:
    // action: a report action with a builder and a grid.
    explicit TFrmReportFrame(int action, QWidget* parent = nullptr);
    ~TFrmReportFrame() override;

    const ReportRegistry::Entry& entry() const { return *m_entry; }

    // The panel as a filter for the builder (what the next 查询 runs).
    ReportFilter filter() const;
    // The result on screen: the build after the window's result filter, in build order.
    const ReportResult& result() const { return m_shown; }
    // The same rows in the grid's current order.
    ReportResult resultInGridOrder() const;
    bool hasResult() const { return m_hasResult; }
    QString statusPanelText(int index) const;
    // The print and design template for the logged-in operator.
    QString templateName() const;
    // "统计日期：自 … 至 …" for the boxes as they stand.
    QString periodText() const;
    // The report variables memoDate, sCurKHname and memoCaption.
    ReportValueSource valueSource() const;

    // Tool bar.
    // Builds on a worker and waits with the window turning; true when this
    // build's rows are shown (false when it failed, was cancelled or replaced).
    bool tbQueryClick();
    // 取消: the running build stops and shows nothing.
    void tbCancelClick();
    bool building() const;
    void tbFirstClick();
    void tbPriorClick();
    void tbNextClick();
    void tbLastClick();
    bool printFormatOne(); // true when the preview was shown
    bool printFormatTwo();
    bool tbSetClick();
    QString tbExportClick(); // the file written, empty when none
    // Opens the document of a grid row in its own entry window (windows that open
    // documents); false when the row is no document or the operator may not.
    bool openRowDocument(int gridRow);

    // How the document of a kind is opened: modally, positioned on the code.
    // The eleven ordinary kinds open their entry window; a kind without an
    // opener (assembly 12, dismantling 13 until their windows exist) does nothing.
    using DocumentOpener = std::function<bool(const QString& code, QWidget* parent)>;
    static void setDocumentOpener(int kind, const DocumentOpener& opener); // empty: back to the default

    DataGrid* grid() const { return m_grid; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildUi();
    QWidget* buildToolBar();
    // A grouping click or a page change: the result goes and the columns follow the panel.
    void closeResult();
    void setupColumns();
    // The result in grid order as the templates read it, kinds named as the grid names them.
    ReportDataSet printData() const;
    void applyResult();
    void updateCount();
    void setNavigation(bool first, bool prior, bool next, bool last);
    // How the grid names a document kind: the query window's own texts, else the business labels.
    QString kindText(int kind) const;
    bool handleKey(QObject* watched, QKeyEvent* event);
    int resultRow(int gridRow) const;

    const ReportRegistry::Entry* m_entry;
    const DocumentQueries::Window* m_query = nullptr; // a document query's row
    ReportResult m_full; // the last build
    ReportResult m_shown; // after the window's result filter
    bool m_hasResult = false;
    QHash<QString, bool> m_valueFields; // lower-case field -> it is a price or amount column

    QToolButton *tbQuery = nullptr, *tbFirst = nullptr, *tbPrior = nullptr, *tbNext = nullptr, *tbLast = nullptr,
                *tbPrint = nullptr, *tbSet = nullptr, *tbExport = nullptr, *tbExit = nullptr;
    QMenu* m_printMenu = nullptr;
    ReportFilterPanel* m_panel = nullptr;
    SalesChartView* m_chart = nullptr;
    DataGrid* m_grid = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QToolButton* tbCancel = nullptr;
    TaskRunner* m_runner = nullptr;
    QStatusBar* StatusBar = nullptr;
    QList<QLabel*> m_panels;
};
