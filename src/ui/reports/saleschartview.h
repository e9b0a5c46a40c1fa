#pragma once

#include "reports/reportresult.h"

#include <QList>
#include <QStringList>
#include <QWidget>

class QCategoryAxis;
class QChartView;
class QGraphicsSimpleTextItem;
class QLineSeries;
class QValueAxis;

// The sales chart beside its grid: the sales amount, the cost and the profit of
// each bucket as three lines over the bucket date. Without Qt Charts at build
// time it stays empty.
//
// However many buckets there are, what it writes stays readable: the bucket
// dates are thinned (and turned when they do not fit side by side), and a sales
// amount is written at its point only where it overlaps no other.
class SalesChartView : public QWidget
{
    Q_OBJECT
public:
    explicit SalesChartView(QWidget* parent = nullptr);
    // Redraws from a sales chart result (columns F_MakeDate, F_totalprice, F_CBprice, F_LRprice).
    void setResult(const ReportResult& result);
    // The width the legend needs to show every series name in full.
    int legendWidth() const;

    // The sales amounts written at their points (chart coordinates, shown only).
    QList<QGraphicsSimpleTextItem*> valueLabels() const;
    // Every how many buckets a date is written, and the angle of the dates.
    int dateStep() const { return m_dateStep; }
    int dateAngle() const { return m_dateAngle; }

private:
#ifdef KELMORA_HAVE_CHARTS
    void placeDates();
    void placeValueLabels();
    void relayout();

    QChartView* m_view = nullptr;
    QList<QLineSeries*> m_series;
    QCategoryAxis* m_x = nullptr;
    QValueAxis* m_y = nullptr;
    QList<QGraphicsSimpleTextItem*> m_valueLabels;
    bool m_relayoutQueued = false;
#endif
    QStringList m_dates;
    int m_dateStep = 1;
    int m_dateAngle = 0;
    double m_datesForWidth = -1; // the axis width the dates were placed for
};
