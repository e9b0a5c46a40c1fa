/*
 * Turns a list of grid columns into a printable report and opens it in a preview. buildTemplate
 * lays out the bands: an optional page header, a three-line title, a column header with one or two
 * title rows, a data row bound to the master data set, an optional footer row of column footers,
 * and an optional page footer. engine() pairs that template with a data set taken from the model,
 * naming column i "C<i>" so the data cells' "[frxDM.C<i>]" expressions find their values. print()
 * hands the result to the shared presenter. Column widths are relative weights spread over the
 * page's content width.
 */
#include "gridprinter.h"

#include "app/clock.h"
#include "data/gridlayout.h"
#include "reportpresenter.h"

#include <QAbstractItemModel>

namespace {
constexpr double kGridRowHeight = 6;
constexpr double kGridBodySize = 9; // pt
constexpr double kGridHeaderSize = 10.5; // 14 pixels

// Fixed text as a quoted expression, so brackets in a caption never act as expressions.
QString gridLiteral(const QString& text)
{
    // Empty text stays empty rather than becoming "['']", so an empty caption prints nothing.
    if (text.isEmpty())
        return QString();
    QString q = text;
    // Single quotes are doubled inside the quoted form, e.g. O'Neil becomes ['O''Neil'].
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QStringLiteral("['") + q + QStringLiteral("']");
}

// Every grid cell starts at the top of its band, is framed on all sides and uses the body font
// size; callers adjust alignment, fill and fitting afterwards.
ReportObject gridCell(const QString& name, double x, double w, double h, const QString& text)
{
    ReportObject o;
    o.name = name;
    o.geometry = QRectF(x, 0, w, h);
    o.text = text;
    o.fontFamily = QStringLiteral("宋体");
    o.fontSize = kGridBodySize;
    o.frame = ReportObject::FrameAll;
    return o;
}
} // namespace

// The key "date" becomes a fixed caption followed by today's date. Any other non-blank key is
// printed as given. A blank key yields an empty string, and buildTemplate then adds no page footer
// band.
QString GridPrinter::footerText(const QString& footerKey)
{
    if (footerKey.trimmed().isEmpty())
        return QString();
    if (footerKey == QLatin1String("date"))
        return QStringLiteral("打印日期：") + Clock::today().toString(QStringLiteral("yyyy年MM月dd日"));
    return footerKey;
}

ReportTemplate GridPrinter::buildTemplate(const QList<GridPrintColumn>& columns, const QString& title, int fitting,
    const QString& footerKey, const QString& pageHeaderText)
{
    ReportTemplate t = ReportTemplate::blank(title);
    // 10 mm rather than 1: printers cannot print that close to the paper's edge.
    t.page.marginLeft = t.page.marginTop = t.page.marginRight = t.page.marginBottom = 10;
    const double width = t.page.contentWidth();
    double total = 0;
    // Each weight is at least 1, so a zero or negative width still gets a share: widths 2 and 0
    // give weights 2 and 1, total 3, that is two thirds and one third of the content width.
    for (const auto& c : columns)
        total += qMax(1.0, c.width);

    if (!pageHeaderText.trimmed().isEmpty()) {
        ReportBand header;
        header.type = ReportBand::PageHeader;
        header.name = QStringLiteral("PageHeader1");
        header.height = 7;
        ReportObject o;
        o.name = QStringLiteral("HeaderLeft");
        o.geometry = QRectF(0, 0, width, 7);
        o.text = gridLiteral(pageHeaderText);
        o.fontSize = kGridHeaderSize;
        header.objects << o;
        t.bands << header;
    }

    // Three lines: empty, the title, empty.
    ReportBand titleBand;
    titleBand.type = ReportBand::ReportTitle;
    titleBand.name = QStringLiteral("ReportTitle1");
    titleBand.height = 24;
    // The three heights add up to the band's 24.
    const double lineHeights[3] = {6, 12, 6};
    double y = 0;
    for (int i = 0; i < 3; ++i) {
        ReportObject o;
        o.name = QStringLiteral("TitleLine%1").arg(i + 1);
        o.geometry = QRectF(0, y, width, lineHeights[i]);
        o.text = i == 1 ? gridLiteral(title) : QString();
        o.fontSize = i == 1 ? 16 : kGridBodySize;
        o.bold = i == 1;
        o.hAlign = Qt::AlignHCenter;
        titleBand.objects << o;
        y += lineHeights[i];
    }
    t.bands << titleBand;

    QStringList uppers;
    for (const auto& c : columns)
        uppers << c.upperTitle;
    const bool twoTitleRows = GridTitles::anyUpper(uppers);
    // With upper titles: the upper row, then the columns' own titles; a column
    // without one has its title over both rows.
    const double upperHeight = twoTitleRows ? kGridRowHeight : 0;

    ReportBand head, data, foot;
    head.type = ReportBand::DataHeader;
    head.name = QStringLiteral("ColumnHeader");
    head.dataSet = ReportEngine::masterName();
    head.height = upperHeight + kGridRowHeight + 1;
    data.type = ReportBand::MasterData;
    data.name = QStringLiteral("Rows");
    data.dataSet = ReportEngine::masterName();
    data.height = kGridRowHeight;
    foot.type = ReportBand::DataFooter;
    foot.name = QStringLiteral("FooterRow");
    foot.dataSet = ReportEngine::masterName();
    foot.height = kGridRowHeight;
    bool anyFooter = false;
    double x = 0;
    QList<double> lefts;
    for (int i = 0; i < columns.size(); ++i) {
        const auto& c = columns[i];
        const double w = width * qMax(1.0, c.width) / total;
        lefts << x;
        // A column under an upper title gets a title cell shortened by the upper row and moved
        // down below it. A column without one gets a title cell covering the whole header height.
        const bool below = !c.upperTitle.isEmpty();
        ReportObject h = gridCell(QStringLiteral("Title%1").arg(i + 1), x, w,
            below ? head.height - upperHeight : head.height, gridLiteral(c.title));
        if (below)
            h.geometry.moveTop(upperHeight);
        h.hAlign = Qt::AlignHCenter;
        h.bold = true;
        h.wordWrap = true;
        // Only fitting 0 lets header, data and footer cells stretch and wrap; any other value
        // keeps fixed row heights.
        h.stretch = fitting == 0;
        h.fill = QColor(0xE8, 0xE8, 0xE8);
        head.objects << h;
        ReportObject d
            = gridCell(QStringLiteral("Cell%1").arg(i + 1), x, w, data.height, QStringLiteral("[frxDM.C%1]").arg(i));
        d.hAlign = c.alignment & Qt::AlignHorizontal_Mask;
        d.wordWrap = fitting == 0;
        d.stretch = fitting == 0;
        data.objects << d;
        ReportObject f = gridCell(QStringLiteral("Footer%1").arg(i + 1), x, w, foot.height, gridLiteral(c.footer));
        f.hAlign = d.hAlign;
        f.fill = QColor(0x00, 0xFF, 0xFF); // the grid's aqua footer
        f.stretch = fitting == 0;
        f.wordWrap = fitting == 0;
        foot.objects << f;
        anyFooter = anyFooter || !c.footer.isEmpty();
        x += w;
    }
    // The closing right edge gives lefts one entry more than there are columns, so lefts.at(first
    // + count) is the right edge of a span's last column.
    lefts << x;
    int upperNo = 0;
    for (const auto& span : GridTitles::spans(uppers)) {
        // Spans without an upper title are skipped; their columns already have full-height titles.
        if (span.upperTitle.isEmpty())
            continue;
        const double left = lefts.at(span.first);
        ReportObject u = gridCell(QStringLiteral("Upper%1").arg(++upperNo), left,
            lefts.at(span.first + span.count) - left, upperHeight, gridLiteral(span.upperTitle));
        u.hAlign = Qt::AlignHCenter;
        u.bold = true;
        u.fill = QColor(0xE8, 0xE8, 0xE8);
        // It keeps its row when a title below it grows.
        head.objects << u;
    }
    t.bands << head << data;
    // The footer row is printed only when at least one column has footer text.
    if (anyFooter)
        t.bands << foot;

    const QString right = footerText(footerKey);
    if (!right.isEmpty()) {
        ReportBand pf;
        pf.type = ReportBand::PageFooter;
        pf.name = QStringLiteral("PageFooter1");
        pf.height = 8;
        ReportObject o;
        o.name = QStringLiteral("FooterRight");
        o.geometry = QRectF(0, 1, width, 7);
        o.text = gridLiteral(right);
        o.fontSize = kGridBodySize;
        o.hAlign = Qt::AlignRight;
        pf.objects << o;
        t.bands << pf;
    }
    return t;
}

ReportEngine GridPrinter::engine(const QAbstractItemModel& model, const QList<GridPrintColumn>& columns,
    const QString& title, int fitting, const QString& footerKey, const QString& pageHeaderText)
{
    ReportEngine e(buildTemplate(columns, title, fitting, footerKey, pageHeaderText));
    // cols and names are parallel lists: the model column of grid column i is published under the
    // name C<i>.
    QList<int> cols;
    QStringList names;
    for (int i = 0; i < columns.size(); ++i) {
        cols << columns[i].modelColumn;
        names << QStringLiteral("C%1").arg(i);
    }
    e.setDataSet(ReportEngine::masterName(), ReportDataSet::fromModel(model, cols, names));
    return e;
}

bool GridPrinter::print(const QAbstractItemModel& model, const QList<GridPrintColumn>& columns, const QString& title,
    int fitting, const QString& footerKey, const QString& pageHeaderText)
{
    ReportPresenter* p = ReportPresenter::instance();
    // Without a presenter instance nothing is built and the caller gets false.
    if (!p)
        return false;
    p->preview(engine(model, columns, title, fitting, footerKey, pageHeaderText));
    return true;
}
