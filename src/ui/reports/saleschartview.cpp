#include "saleschartview.h"

#include <QDate>
#include <QVBoxLayout>

#ifdef KELMORA_HAVE_CHARTS
#include <QBarCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QValueAxis>
#endif

SalesChartView::SalesChartView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("DBChart1"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
#ifdef KELMORA_HAVE_CHARTS
    auto* chart = new QChart;
    chart->setTitle(QStringLiteral("商品销售额及利润对照柱状图"));
    const struct
    {
        const char* name;
        QColor colour;
        bool labels;
    } lines[] = {{"销售金额", QColor(255, 0, 0), true}, {"销售成本", QColor(0, 128, 0), false},
        {"利润金额", QColor(255, 255, 0), false}};
    for (const auto& l : lines) {
        auto* s = new QLineSeries(chart);
        s->setName(QString::fromUtf8(l.name));
        s->setColor(l.colour);
        s->setPointsVisible(false);
        s->setPointLabelsVisible(l.labels);
        s->setPointLabelsFormat(QStringLiteral("@yPoint"));
        chart->addSeries(s);
        m_series << s;
    }
    chart->createDefaultAxes();
    m_view = new QChartView(chart, this);
    m_view->setObjectName(QStringLiteral("ChartView1"));
    m_view->setRenderHint(QPainter::Antialiasing);
    v->addWidget(m_view);
#endif
}

void SalesChartView::setResult(const ReportResult& result)
{
#ifdef KELMORA_HAVE_CHARTS
    QChart* chart = m_view->chart();
    const char* fields[] = {"F_totalprice", "F_CBprice", "F_LRprice"};
    QStringList labels;
    for (int r = 0; r < result.rows.size(); ++r)
        labels << result.value(r, QStringLiteral("F_MakeDate")).toDate().toString(QStringLiteral("yyyy-MM-dd"));
    double low = 0, high = 0;
    for (int i = 0; i < 3; ++i) {
        QList<QPointF> points;
        for (int r = 0; r < result.rows.size(); ++r) {
            // A bucket without lines has no sums: it draws at zero.
            const double y = result.value(r, QString::fromLatin1(fields[i])).toDouble();
            points << QPointF(r, y);
            low = qMin(low, y);
            high = qMax(high, y);
        }
        m_series[i]->replace(points);
    }
    // The bucket dates label the x axis, one category per point.
    const QList<QAbstractAxis*> old = chart->axes();
    for (QAbstractAxis* a : old) {
        chart->removeAxis(a);
        delete a;
    }
    auto* x = new QBarCategoryAxis(chart);
    x->setCategories(labels);
    auto* y = new QValueAxis(chart);
    y->setRange(low, high > low ? high : low + 1);
    y->applyNiceNumbers();
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    for (QLineSeries* s : m_series) {
        s->attachAxis(x);
        s->attachAxis(y);
    }
#else
    Q_UNUSED(result);
#endif
}
