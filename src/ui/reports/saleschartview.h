#pragma once

#include "reports/reportresult.h"

#include <QWidget>

class QChartView;
class QLineSeries;

// The sales chart beside its grid: the sales amount, the cost and the profit of
// each bucket as three lines over the bucket date. Without Qt Charts at build
// time it stays empty.
class SalesChartView : public QWidget
{
    Q_OBJECT
public:
    explicit SalesChartView(QWidget* parent = nullptr);
    // Redraws from a sales chart result (columns F_MakeDate, F_totalprice, F_CBprice, F_LRprice).
    void setResult(const ReportResult& result);

private:
#ifdef KELMORA_HAVE_CHARTS
    QChartView* m_view = nullptr;
    QList<QLineSeries*> m_series;
#endif
};
