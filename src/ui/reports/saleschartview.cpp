#include "saleschartview.h"

#include "data/gridformat.h"

#include <QDate>
#include <QFontMetricsF>
#include <QGraphicsSimpleTextItem>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#ifdef KELMORA_HAVE_CHARTS
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QLegend>
#include <QLineSeries>
#include <QValueAxis>
#endif

namespace {
#ifdef KELMORA_HAVE_CHARTS
// Room Qt's axis keeps on both sides of a label, and a gap between two labels.
constexpr double kDateRoom = 2 * 5.0 + 6.0;

QString chartAmount(double value)
{
    return GridFormat::formatNumber(value, QStringLiteral("#,##0.##"));
}
#endif
} // namespace

SalesChartView::SalesChartView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("DBChart1"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
#ifdef KELMORA_HAVE_CHARTS
    auto* chart = new QChart;
    chart->setTitle(QStringLiteral("商品销售额及利润对照柱状图"));
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->legend()->setAlignment(Qt::AlignTop);
    const struct
    {
        const char* name;
        QColor colour;
    } lines[] = {{"销售金额", QColor(255, 0, 0)}, {"销售成本", QColor(0, 128, 0)}, {"利润金额", QColor(255, 255, 0)}};
    for (const auto& l : lines) {
        auto* s = new QLineSeries(chart);
        s->setName(QString::fromUtf8(l.name));
        s->setColor(l.colour);
        s->setPointsVisible(false);
        chart->addSeries(s);
        m_series << s;
    }
    // The bucket dates label the x axis at their points; the axis writes only
    // the dates placeDates() chooses.
    m_x = new QCategoryAxis(chart);
    m_x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    m_x->setRange(-0.5, 0.5);
    m_y = new QValueAxis(chart);
    chart->addAxis(m_x, Qt::AlignBottom);
    chart->addAxis(m_y, Qt::AlignLeft);
    for (QLineSeries* s : std::as_const(m_series)) {
        s->attachAxis(m_x);
        s->attachAxis(m_y);
    }
    m_view = new QChartView(chart, this);
    m_view->setObjectName(QStringLiteral("ChartView1"));
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setMinimumWidth(legendWidth());
    v->addWidget(m_view);
    // A new size moves the points: the dates and amounts are placed again.
    connect(chart, &QChart::plotAreaChanged, this, [this] {
        if (m_relayoutQueued)
            return;
        m_relayoutQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_relayoutQueued = false;
                relayout();
            },
            Qt::QueuedConnection);
    });
#endif
}

int SalesChartView::legendWidth() const
{
#ifdef KELMORA_HAVE_CHARTS
    const QLegend* legend = m_view ? m_view->chart()->legend() : nullptr;
    const QFontMetricsF fm(legend ? legend->font() : font());
    double width = 0;
    // Each name behind its colour square, with the legend's spacing.
    for (const QLineSeries* s : m_series)
        width += fm.horizontalAdvance(s->name()) + fm.height() + 24;
    return int(std::ceil(width)) + 48;
#else
    return 0;
#endif
}

QList<QGraphicsSimpleTextItem*> SalesChartView::valueLabels() const
{
#ifdef KELMORA_HAVE_CHARTS
    return m_valueLabels;
#else
    return {};
#endif
}

void SalesChartView::setResult(const ReportResult& result)
{
    m_dates.clear();
    for (int r = 0; r < result.rows.size(); ++r)
        m_dates << result.value(r, QStringLiteral("F_MakeDate")).toDate().toString(QStringLiteral("yyyy-MM-dd"));
#ifdef KELMORA_HAVE_CHARTS
    const char* fields[] = {"F_totalprice", "F_CBprice", "F_LRprice"};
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
    m_y->setRange(low, high > low ? high : low + 1);
    m_y->applyNiceNumbers();
    m_y->setLabelFormat(m_y->max() - m_y->min() >= 10 ? QStringLiteral("%.0f") : QStringLiteral("%.2f"));
    m_x->setRange(-0.5, qMax(0.5, m_dates.size() - 0.5));
    m_datesForWidth = -1;
    relayout();
#else
    Q_UNUSED(result);
#endif
}

#ifdef KELMORA_HAVE_CHARTS
void SalesChartView::relayout()
{
    placeDates();
    placeValueLabels();
}

void SalesChartView::placeDates()
{
    const QRectF plot = m_view->chart()->plotArea();
    // Before the first layout the width is a guess; the layout places them again.
    const double axisWidth = plot.width() > 0 ? plot.width() : m_view->width() * 0.8;
    if (m_datesForWidth >= 0 && std::abs(axisWidth - m_datesForWidth) < 1)
        return;
    m_datesForWidth = axisWidth;
    const qsizetype n = m_dates.size();
    int step = 1, angle = 0;
    if (n > 0) {
        const QFontMetricsF fm(m_x->labelsFont());
        double textWidth = 0;
        for (const QString& d : std::as_const(m_dates))
            textWidth = qMax(textWidth, fm.horizontalAdvance(d));
        // The axis gives each of k labels a k+1-th of its width and cuts a longer one.
        auto fits = [&](double labelWidth, int s) {
            const qsizetype labels = (n + s - 1) / s;
            return double(labels + 1) * (labelWidth + kDateRoom) <= axisWidth;
        };
        if (!fits(textWidth, 1)) {
            // Turned, a date needs less width; then every so many buckets get one.
            angle = -45;
            const double turned = (textWidth + fm.height()) * M_SQRT1_2;
            while (step < n && !fits(turned, step))
                ++step;
        }
    }
    const QStringList old = m_x->categoriesLabels();
    for (const QString& label : old)
        m_x->remove(label);
    m_x->setStartValue(-0.5);
    for (qsizetype r = 0; r < n; r += step)
        m_x->append(m_dates.at(r), double(r));
    m_x->setLabelsAngle(angle);
    m_dateStep = step;
    m_dateAngle = angle;
}

void SalesChartView::placeValueLabels()
{
    qDeleteAll(m_valueLabels);
    m_valueLabels.clear();
    QChart* chart = m_view->chart();
    QLineSeries* sales = m_series.first();
    const QRectF plot = chart->plotArea();
    if (sales->count() == 0 || plot.isEmpty())
        return;
    const QFont f = chart->font();
    const QFontMetricsF fm(f);
    // The largest amounts first: where two would overlap, the larger one is written.
    QList<int> order(sales->count());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
        [sales](int a, int b) { return std::abs(sales->at(a).y()) > std::abs(sales->at(b).y()); });
    // Many buckets: no more amounts than two rows of them would hold, so the
    // lines stay readable under them.
    double widest = 0;
    for (int i = 0; i < sales->count(); ++i)
        widest = qMax(widest, fm.horizontalAdvance(chartAmount(sales->at(i).y())));
    const qsizetype most = qMax<qsizetype>(1, qsizetype(2 * plot.width() / (1.5 * widest)));
    QList<QRectF> taken;
    for (int i : std::as_const(order)) {
        if (m_valueLabels.size() >= most)
            break;
        const QPointF value = sales->at(i);
        const QString text = chartAmount(value.y());
        const QPointF at = chart->mapToPosition(value, sales);
        QRectF box(0, 0, fm.horizontalAdvance(text), fm.height());
        // Above a peak, below a dip; the other side when the plot's edge cuts it.
        const bool below = value.y() < 0;
        box.moveCenter(QPointF(at.x(), below ? at.y() + 3 + fm.height() / 2 : at.y() - 3 - fm.height() / 2));
        if (!plot.contains(box))
            box.moveCenter(QPointF(at.x(), below ? at.y() - 3 - fm.height() / 2 : at.y() + 3 + fm.height() / 2));
        if (!plot.contains(box))
            continue;
        const QRectF spaced = box.adjusted(-3, -1, 3, 1);
        if (std::any_of(taken.cbegin(), taken.cend(), [&](const QRectF& t) { return t.intersects(spaced); }))
            continue;
        taken << spaced;
        auto* label = new QGraphicsSimpleTextItem(text, chart);
        label->setFont(f);
        label->setBrush(sales->color().darker(120));
        label->setPos(box.topLeft());
        label->setZValue(10);
        label->setData(0, i);
        m_valueLabels << label;
    }
}
#endif
