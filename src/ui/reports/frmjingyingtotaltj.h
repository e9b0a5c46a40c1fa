#pragma once

#include "reportengine.h"
#include "reports/reportfilter.h"
#include "reports/reportresult.h"

#include <QHash>
#include <QWidget>

class QLineEdit;
class QProgressBar;
class TaskRunner;
class QToolButton;
class ReportFilterPanel;
struct ReportEntry;

// The business summary: the report frame's filter panel, tool bar and keys over
// a panel of read-only number boxes instead of a grid. Each box is named like
// the result column it shows; only 查询 writes them.
class TfrmJingYingTotalTJ : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmJingYingTotalTJ(QWidget* parent = nullptr);

    ReportFilter filter() const;
    const ReportResult& result() const { return m_result; }
    QLineEdit* box(const QString& name) const { return m_boxes.value(name); }
    // memoDate, sCurKHname and one variable per box holding its number.
    ReportValueSource valueSource() const;

    // Builds on a worker and waits with the window turning; true when this
    // build's figures are shown.
    bool tbQueryClick();
    bool building() const;
    bool printFormatOne();
    bool tbSetClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildBoxes();

    const ReportEntry& m_entry;
    ReportResult m_result;
    QHash<QString, QLineEdit*> m_boxes;
    QToolButton *tbQuery = nullptr, *tbPrint = nullptr, *tbSet = nullptr, *tbExit = nullptr;
    ReportFilterPanel* m_panel = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QToolButton* tbCancel = nullptr;
    TaskRunner* m_runner = nullptr;
};
