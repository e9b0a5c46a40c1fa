#pragma once

#include "reportengine.h"
#include "reports/reportregistry.h"

#include <QHash>
#include <QWidget>
#include <functional>

struct ReportBoxDef;
struct ReportWindowDef;
class DataGrid;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QStatusBar;
class QTabWidget;
class QToolButton;
class SalesChartView;
class TickDateEdit;

// The frame every report window shares: filter panel, tool bar, a read-only
// grid with a footer row, and a status bar. Configured by the window's row of
// the ReportRegistry (caption, class, grid key, templates, builder) and its
// ReportWindowDef (boxes, columns, grid behaviour). objectName is the class.
class TFrmReportFrame : public QWidget
{
    Q_OBJECT
public:
    // action: a report action with a builder and a window definition.
    explicit TFrmReportFrame(int action, QWidget* parent = nullptr);
    ~TFrmReportFrame() override;

    const ReportRegistry::Entry& entry() const { return *m_entry; }
    const ReportWindowDef& definition() const { return *m_def; }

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
    bool tbQueryClick(); // true when the build succeeded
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
    QWidget* buildPanel();
    QWidget* makeBox(const ReportBoxDef& box, QWidget* parent);
    QWidget* pickerBox(QLineEdit* edit, const QString& name, QWidget* parent, const std::function<void()>& pick);
    QGroupBox* radioGroup(const QString& name, const QStringList& items, QButtonGroup*& group, QWidget* parent);
    void fillDepots();
    void fillDepotList(QComboBox* box);
    // A grouping click or a page change: the result goes and the columns follow the panel.
    void closeResult();
    void setupColumns();
    // The result in grid order as the templates read it, kinds named as the grid names them.
    ReportDataSet printData() const;
    void applyResult();
    void updateCount();
    void setNavigation(bool first, bool prior, bool next, bool last);
    void pickClient();
    // A kind item was chosen: the partner and department boxes empty, the label and box follow it.
    void kindChanged(int item);
    void pickGood(QLineEdit* target);
    void pickCategory(QLineEdit* target);
    bool handleKey(QObject* watched, QKeyEvent* event);
    int resultRow(int gridRow) const;

    const ReportRegistry::Entry* m_entry;
    const ReportWindowDef* m_def;
    ReportResult m_full; // the last build
    ReportResult m_shown; // after the window's result filter
    bool m_hasResult = false;
    QHash<QString, bool> m_valueFields; // lower-case field -> it is a price or amount column

    QToolButton *tbQuery = nullptr, *tbFirst = nullptr, *tbPrior = nullptr, *tbNext = nullptr, *tbLast = nullptr,
                *tbPrint = nullptr, *tbSet = nullptr, *tbExport = nullptr, *tbExit = nullptr;
    QMenu* m_printMenu = nullptr;
    TickDateEdit* dtpFromDate = nullptr;
    TickDateEdit* dtpToDate = nullptr;
    QComboBox* cbbDepot = nullptr;
    QComboBox* cbbempName = nullptr;
    QLineEdit* cbeClient = nullptr;
    QLineEdit* cbeGoodCode = nullptr;
    QLineEdit* edtGoodName = nullptr;
    QLineEdit* cbeType = nullptr;
    QLineEdit* edtSpec = nullptr;
    QLineEdit* edtOldcode = nullptr;
    QComboBox* cbbOutDepot = nullptr; // the sending or components depot
    QComboBox* cbbDepartment = nullptr; // read as the client
    QComboBox* cbbtype = nullptr; // the kind items of a document query
    QLabel* m_counterpartLabel = nullptr;
    QWidget* m_partnerHolder = nullptr; // cbeClient with its pick button
    QLineEdit* cbeGoodCode1 = nullptr;
    QLineEdit* edtGoodName1 = nullptr;
    QLineEdit* cbeType1 = nullptr;
    QTabWidget* m_pages = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QGroupBox* RadioGroup1 = nullptr;
    QButtonGroup* m_radio = nullptr;
    QGroupBox* RadioGroup2 = nullptr;
    QButtonGroup* m_radio2 = nullptr;
    SalesChartView* m_chart = nullptr;
    DataGrid* m_grid = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QStatusBar* StatusBar = nullptr;
    QList<QLabel*> m_panels;
};
