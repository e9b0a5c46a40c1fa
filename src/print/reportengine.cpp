/*
 * Lays a report template out into prepared pages. ReportEngine holds the template, named data sets
 * and an optional value source, and prepare() runs a LayoutRun over them. A run walks the master
 * band's rows, nesting the detail band's rows under each one, and places the title, page header,
 * data header, group, data footer, summary and page footer bands. It tracks the vertical position
 * and starts a new page when a band does not fit. LayoutRun is also the expression context,
 * answering field, name and aggregate lookups from the current row of each data set and the
 * current aggregate scope. When any object's text mentions TotalPages, prepare() first makes a run
 * that only counts pages.
 */
#include "reportengine.h"

#include "app/backgroundtask.h"
#include "app/clock.h"
#include "reportexpression.h"
#include "reportformat.h"
#include "reportrenderer.h"

#include <QHash>
#include <QSet>

namespace {
// Trims the text and removes one outer pair of brackets, so "[Sum(x)]" and "Sum(x)" parse to the
// same expression and share one cache entry.
QString engineStripBrackets(const QString& s)
{
    const QString t = s.trimmed();
    if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']')))
        return t.mid(1, t.size() - 2);
    return t;
}

// The rows laid out over every run of one prepare(), for the progress shown.
struct LayoutProgress
{
    // Shared by both runs of one prepare(), so when two runs are made the progress total is twice
    // the row count.
    qint64 done = 0;
    qint64 total = 0;
};

// One run of the layout. Two runs are made when a template prints the page count.
class LayoutRun : public ReportExprContext
{
public:
    // Holds references to the engine and its template, so the engine must outlive the run. The
    // output starts with the template's name and page setup and no pages.
    LayoutRun(const ReportEngine& engine, int totalPages, LayoutProgress* progress)
        : m_engine(engine)
        , m_tpl(engine.reportTemplate())
        , m_totalPages(totalPages)
        , m_progress(progress)
    {
        m_out.name = m_tpl.name;
        m_out.page = m_tpl.page;
    }

    // The innermost data band, which Line and default aggregates use, is the detail band when
    // there is one, else the master band. With no master band the detail band iterates alone; with
    // neither band only the fixed bands are placed. Either way the master row is pinned to 0. A
    // stopped run returns an empty report. Otherwise the summary is placed over all rows before
    // the last page footer.
    PreparedReport run()
    {
        const ReportBand* master = m_tpl.findBand(ReportBand::MasterData);
        const ReportBand* detail = m_tpl.findBand(ReportBand::DetailData);
        m_innermost = detail ? detail : master;
        startPage();
        if (master) {
            iterateData(*master, detail);
        } else if (detail) {
            setRow(ReportEngine::masterName(), 0);
            iterateData(*detail, nullptr);
        } else {
            setRow(ReportEngine::masterName(), 0);
        }
        if (m_stopped)
            return {};
        if (const ReportBand* s = m_tpl.findBand(ReportBand::Summary)) {
            m_scope = ScopeAll;
            placeBand(*s);
        }
        finishPage();
        return m_out;
    }

    bool stopped() const { return m_stopped; }

    // ReportExprContext
    QVariant fieldValue(const QString& dataSet, const QString& field) override
    {
        const ReportDataSet* ds = m_engine.dataSet(dataSet);
        if (!ds) {
            reportError(QStringLiteral("未知的数据集：%1").arg(dataSet));
            return {};
        }
        const int col = ds->columnIndex(field);
        if (col < 0) {
            reportError(QStringLiteral("未知的字段：%1.%2").arg(dataSet, field));
            return {};
        }
        if (m_blank)
            return {};
        return ds->value(row(dataSet), col);
    }

    // Names are compared without case. Built-in names come first, then the value source, then the
    // template's variables. Line is the innermost band's current row plus one, so row index 4
    // prints 5. TotalPages is 0 during the counting run.
    QVariant nameValue(const QString& name) override
    {
        if (name.compare(QLatin1String("Page"), Qt::CaseInsensitive) == 0)
            return m_pageNo;
        if (name.compare(QLatin1String("TotalPages"), Qt::CaseInsensitive) == 0)
            return m_totalPages;
        if (name.compare(QLatin1String("Date"), Qt::CaseInsensitive) == 0)
            return Clock::today();
        if (name.compare(QLatin1String("Time"), Qt::CaseInsensitive) == 0)
            return Clock::now().time().toString(QStringLiteral("hh:mm:ss"));
        if (name.compare(QLatin1String("Line"), Qt::CaseInsensitive) == 0) {
            if (m_blank || !m_innermost)
                return {};
            return row(dataSetOf(*m_innermost)) + 1;
        }
        if (m_engine.valueSource()) {
            if (const auto v = m_engine.valueSource()(name))
                return *v;
        }
        if (const ReportVariable* v = m_tpl.variable(name))
            return v->value;
        reportError(QStringLiteral("未知的变量：%1").arg(name));
        return {};
    }

    // The data set is the first one named in the argument, else the innermost band's. The rows
    // come from the scope: for page scope, those laid out on this page; for group scope, the
    // group's range when it belongs to the same data set; otherwise every row. COUNT with no
    // argument counts those rows. Otherwise each row is made current in turn, null results are
    // skipped, and COUNT, AVG, MIN, MAX or, for any other name, the sum is taken over the rest.
    // The current row and blank flag are restored afterwards, so the band being placed is
    // unaffected.
    QVariant aggregate(const QString& function, const ReportExprPtr& argument) override
    {
        QString dsName = ReportExpression::firstDataSet(argument);
        if (dsName.isEmpty() && m_innermost)
            dsName = dataSetOf(*m_innermost);
        const ReportDataSet* ds = m_engine.dataSet(dsName);
        // An unknown data set gives 0 without an error: an int for COUNT, a double for the others.
        if (!ds)
            return function == QLatin1String("COUNT") ? QVariant(0) : QVariant(0.0);
        QList<int> rows;
        const QString key = dsName.toLower();
        if (m_scope == ScopePage) {
            rows = m_pageRows.value(key);
        } else if (m_scope == ScopeGroup && key == m_groupDataSet) {
            for (int r = m_groupFirst; r <= m_groupLast; ++r)
                rows << r;
        } else {
            for (int r = 0; r < ds->rowCount(); ++r)
                rows << r;
        }
        if (function == QLatin1String("COUNT") && !argument)
            return int(rows.size());
        const int saved = row(dsName);
        const bool savedBlank = m_blank;
        m_blank = false;
        double sum = 0, lo = 0, hi = 0;
        int n = 0;
        for (int r : rows) {
            // Cancellation is polled when the row index is a multiple of 1024: rows 0, 1024, 2048
            // and so on.
            if ((r & 1023) == 0 && stopRequested())
                break;
            setRow(dsName, r);
            const QVariant v = ReportExpression::evaluate(argument, *this);
            if (v.isNull())
                continue;
            const double d = ReportFormat::toNumber(v);
            // The first non-null value seeds both bounds, so MIN and MAX over no values stay 0.
            lo = n ? qMin(lo, d) : d;
            hi = n ? qMax(hi, d) : d;
            sum += d;
            ++n;
        }
        setRow(dsName, saved);
        m_blank = savedBlank;
        if (function == QLatin1String("COUNT"))
            return n;
        if (function == QLatin1String("AVG"))
            return n ? sum / n : 0.0;
        if (function == QLatin1String("MIN"))
            return lo;
        if (function == QLatin1String("MAX"))
            return hi;
        return sum;
    }

    // Duplicate messages are dropped, so an error in a band repeated on every row is listed once.
    void reportError(const QString& message) override
    {
        if (!m_out.errors.contains(message))
            m_out.errors << message;
    }

private:
    enum Scope { ScopeAll, ScopePage, ScopeGroup };

    QString dataSetOf(const ReportBand& b) const
    {
        if (!b.dataSet.isEmpty())
            return b.dataSet;
        // A band that names no data set reads the detail set if it is a detail band, else the
        // master set.
        return b.type == ReportBand::DetailData ? ReportEngine::detailName() : ReportEngine::masterName();
    }

    // A cancelled run stops at its next row; what it laid out is dropped.
    bool stopRequested()
    {
        // Once set, the flag stays set, so every later check returns true without asking again.
        if (!m_stopped && TaskControl::cancelRequested())
            m_stopped = true;
        return m_stopped;
    }

    // Called once for each data row laid out, not for padding rows, which matches the count
    // layoutRows() estimates.
    void rowLaidOut()
    {
        if (!m_progress)
            return;
        ++m_progress->done;
        TaskControl::progress(m_progress->done, m_progress->total);
    }

    // Rows are keyed by lower-cased data set name, so lookups ignore case. A data set never set
    // reads as row 0.
    int row(const QString& ds) const { return m_rows.value(ds.toLower(), 0); }
    void setRow(const QString& ds, int r) { m_rows[ds.toLower()] = r; }

    const QList<ReportTextPart>& parsed(const QString& text)
    {
        // Parse results are cached per distinct text, so parse errors are reported once and every
        // later row reuses the parsed parts.
        auto it = m_parsed.find(text);
        if (it == m_parsed.end()) {
            QStringList errors;
            it = m_parsed.insert(text, ReportExpression::parseText(text, &errors));
            for (const auto& e : errors)
                reportError(e);
        }
        return it.value();
    }

    ReportExprPtr parsedExpression(const QString& text)
    {
        const QString src = engineStripBrackets(text);
        auto it = m_exprs.find(src);
        // A failed parse caches a null expression, which evaluates to null from then on. An empty
        // source is cached the same way but reports no error.
        if (it == m_exprs.end()) {
            QString err;
            auto e = ReportExpression::parse(src, &err);
            if (!e && !src.isEmpty())
                reportError(QStringLiteral("%1：%2").arg(src, err));
            it = m_exprs.insert(src, e);
        }
        return it.value();
    }

    QString evaluateText(const ReportObject& o)
    {
        QString s;
        // Literal parts are copied as they are. Expression parts are evaluated against the current
        // rows and formatted with the object's format.
        for (const auto& part : parsed(o.text)) {
            if (!part.expression)
                s += part.literal;
            else
                s += ReportFormat::display(ReportExpression::evaluate(part.expression, *this), o.format);
        }
        return s;
    }

    QVariant evaluateExpression(const QString& text)
    {
        const auto e = parsedExpression(text);
        return e ? ReportExpression::evaluate(e, *this) : QVariant();
    }

    void startPage()
    {
        // Starts y at the top margin and ends the usable area above the page footer's height. The
        // title goes only on page 1, and the page header uses page scope. A data header still open
        // in iterateData is repeated on every new page. m_fresh is set again after each of these
        // bands, so the next band on the page is always placed without breaking, even when it does
        // not fit.
        ++m_pageNo;
        m_out.pages.append(PreparedPage());
        m_y = m_tpl.page.marginTop;
        const ReportBand* footer = m_tpl.findBand(ReportBand::PageFooter);
        m_bottom = m_tpl.page.height() - m_tpl.page.marginBottom - (footer ? footer->height : 0);
        m_pageRows.clear();
        m_rowsOnPage.clear();
        m_fresh = true;
        const Scope savedScope = m_scope;
        if (m_pageNo == 1) {
            if (const ReportBand* title = m_tpl.findBand(ReportBand::ReportTitle)) {
                m_scope = ScopeAll;
                placeBand(*title);
                m_fresh = true;
            }
        }
        if (const ReportBand* header = m_tpl.findBand(ReportBand::PageHeader)) {
            m_scope = ScopePage;
            placeBand(*header);
            m_fresh = true;
        }
        if (m_activeHeader) {
            m_scope = ScopeAll;
            placeBand(*m_activeHeader);
            m_fresh = true;
        }
        m_scope = savedScope;
    }

    void finishPage()
    {
        if (const ReportBand* footer = m_tpl.findBand(ReportBand::PageFooter)) {
            const Scope savedScope = m_scope;
            m_scope = ScopePage;
            // The footer is pinned above the bottom margin whatever m_y is, with page scope so its
            // aggregates cover only this page's rows.
            m_y = m_tpl.page.height() - m_tpl.page.marginBottom - footer->height;
            m_fresh = true; // never breaks
            placeBand(*footer);
            m_scope = savedScope;
        }
    }

    void newPage()
    {
        finishPage();
        startPage();
    }

    // Places a band at the current position, breaking the page first when it does
    // not fit. Returns false when a blank-filled band would need a new page.
    bool placeBand(const ReportBand& band, bool blank = false, bool mayBreak = true)
    {
        // Objects are evaluated before the fit test because stretching text can raise the band's
        // height. m_blank makes field lookups return null during this evaluation.
        m_blank = blank;
        QList<PreparedItem> items;
        double height = band.height;
        for (const auto& o : band.objects) {
            PreparedItem it;
            it.object = o;
            it.rect = o.geometry;
            if (o.type == ReportObject::Text) {
                it.text = evaluateText(o);
                if (o.stretch) {
                    // Example: a band 20 high whose stretching object sits at y 5, is 10 high and
                    // needs 30 gets a rect 30 high, and the band becomes max(20, 5 + 30) = 35
                    // high.
                    const double need = ReportRenderer::measureTextHeight(o, it.text, o.geometry.width());
                    if (need > o.geometry.height())
                        it.rect.setHeight(need);
                    height = qMax(height, o.geometry.y() + it.rect.height());
                }
            } else if (o.type == ReportObject::CheckBox) {
                const QVariant v = evaluateExpression(o.text);
                // Ticked when the value is non-zero, or by the value itself when it is a Bool. A
                // blank row never ticks.
                it.checked = !blank && ReportFormat::toNumber(v) != 0;
                if (!blank && v.typeId() == QMetaType::Bool)
                    it.checked = v.toBool();
            }
            items << it;
        }
        m_blank = false;
        // A fresh page always accepts the band, so an oversized band cannot keep starting new
        // pages, and 0.001 absorbs rounding. Without mayBreak the band is not placed. Otherwise a
        // new page starts and the band is evaluated again there, since Page and the page-scope
        // aggregates have changed.
        if (!m_fresh && m_y + height > m_bottom + 0.001) {
            if (!mayBreak)
                return false;
            newPage();
            return placeBand(band, blank);
        }
        // How much stretching raised the band. In the example above it is 15, so another
        // stretching object 10 high is drawn at least 25 high.
        const double grow = height - band.height;
        for (auto& it : items) {
            // Stretching objects keep their distance to the band's bottom edge.
            if (it.object.stretch)
                it.rect.setHeight(qMax(it.rect.height(), it.object.geometry.height() + grow));
            // Object geometry is relative to the band, so each item is shifted by the left margin
            // and the current y.
            it.rect.translate(m_tpl.page.marginLeft, m_y);
            m_out.pages.last().items << it;
        }
        m_y += height;
        m_fresh = false;
        return true;
    }

    // A band tied to this data set by name (ignoring case) wins. Otherwise the first band of that
    // type that names no data set is used, else null.
    const ReportBand* bandFor(ReportBand::Type type, const QString& ds) const
    {
        const ReportBand* any = nullptr;
        for (const auto& b : m_tpl.bands) {
            if (b.type != type)
                continue;
            if (b.dataSet.compare(ds, Qt::CaseInsensitive) == 0)
                return &b;
            if (b.dataSet.isEmpty() && !any)
                any = &b;
        }
        return any;
    }

    void iterateData(const ReportBand& band, const ReportBand* nested)
    {
        // A missing data set is reported and iterated as zero rows, so its header and footer still
        // print.
        const QString dsName = dataSetOf(band);
        const ReportDataSet* ds = m_engine.dataSet(dsName);
        const int rowCount = ds ? ds->rowCount() : 0;
        if (!ds)
            reportError(QStringLiteral("数据集 %1 没有数据").arg(dsName));
        const bool innermost = !nested;
        const ReportBand* header = bandFor(ReportBand::DataHeader, dsName);
        const ReportBand* footer = bandFor(ReportBand::DataFooter, dsName);
        const QString key = dsName.toLower();

        // Groups belong to the innermost data band; the n-th footer closes the n-th header.
        QList<const ReportBand*> groupHeaders, groupFooters;
        // Only the innermost band collects group bands, and headers and footers are paired by
        // their order in the template.
        if (innermost) {
            for (const auto& b : m_tpl.bands) {
                if (b.type == ReportBand::GroupHeader)
                    groupHeaders << &b;
                else if (b.type == ReportBand::GroupFooter)
                    groupFooters << &b;
            }
        }
        const int levels = int(groupHeaders.size());
        // Every row's group keys, one display string per level, are computed up front, so the end
        // of a group can be found before its rows are placed.
        QList<QStringList> keys(rowCount);
        for (int r = 0; r < rowCount && levels > 0; ++r) {
            if (stopRequested())
                return;
            setRow(dsName, r);
            for (int l = 0; l < levels; ++l)
                keys[r] << ReportFormat::display(evaluateExpression(groupHeaders[l]->condition));
        }
        // Finds the last row whose keys up to and including level match the first row's. Example:
        // with keys (A,1), (A,1), (A,2), (B,1), level 0 from row 0 ends at row 2 and level 1 ends
        // at row 1.
        auto groupEnd = [&](int first, int level) {
            int last = first;
            while (last + 1 < rowCount && keys[last + 1].mid(0, level + 1) == keys[first].mid(0, level + 1))
                ++last;
            return last;
        };
        QList<int> groupStart(levels, 0);

        setRow(dsName, 0);
        int perPage = 0;
        // rowsPerPage is an expression evaluated on row 0. A negative result becomes 0, which
        // turns the fixed line count off.
        if (!band.rowsPerPage.trimmed().isEmpty())
            perPage = qMax(0, int(ReportFormat::toNumber(evaluateExpression(band.rowsPerPage))));

        if (header) {
            m_scope = ScopeAll;
            placeBand(*header);
            // Placed once here, then kept as m_activeHeader so startPage repeats it on the
            // following pages.
            m_activeHeader = header;
        }
        // Closes levels from the innermost out to fromLevel. Each footer sees its group's rows,
        // from that level's start to lastRow, with lastRow as the current row. Levels without a
        // footer are skipped.
        auto closeGroups = [&](int fromLevel, int lastRow) {
            for (int l = levels - 1; l >= fromLevel; --l) {
                if (l < groupFooters.size()) {
                    m_scope = ScopeGroup;
                    m_groupDataSet = key;
                    m_groupFirst = groupStart[l];
                    m_groupLast = lastRow;
                    setRow(dsName, lastRow);
                    placeBand(*groupFooters[l]);
                }
            }
        };
        for (int r = 0; r < rowCount; ++r) {
            if (stopRequested())
                return;
            // changed is the outermost level whose key differs from the previous row. It is 0 on
            // row 0 and stays at levels when nothing changed, so then no group closes or opens.
            int changed = levels;
            for (int l = 0; l < levels; ++l)
                if (r == 0 || keys[r][l] != keys[r - 1][l]) {
                    changed = l;
                    break;
                }
            if (r > 0 && changed < levels)
                closeGroups(changed, r - 1);
            for (int l = changed; l < levels; ++l) {
                groupStart[l] = r;
                m_scope = ScopeGroup;
                m_groupDataSet = key;
                m_groupFirst = r;
                m_groupLast = groupEnd(r, l);
                setRow(dsName, r);
                placeBand(*groupHeaders[l]);
            }
            setRow(dsName, r);
            // With a fixed line count, a full page forces a new page before this row.
            if (perPage > 0 && m_rowsOnPage.value(&band) >= perPage)
                newPage();
            m_scope = ScopeAll;
            const int pageBefore = m_pageNo;
            placeBand(band);
            if (m_pageNo != pageBefore)
                m_rowsOnPage.clear();
            // startPage empties m_rowsOnPage, so this counts the band's rows on the current page.
            // m_pageRows feeds the page-scope aggregates.
            m_rowsOnPage[&band] += 1;
            m_pageRows[key] << r;
            rowLaidOut();
            // Under each master row the nested detail band is iterated in full, starting from its
            // row 0.
            if (nested) {
                setRow(dataSetOf(*nested), 0);
                iterateData(*nested, nullptr);
                if (m_stopped)
                    return;
            }
        }
        // All open groups close after the last row. Nothing closes for an empty data set.
        if (rowCount > 0)
            closeGroups(0, rowCount - 1);
        // The forms expect a fixed number of lines: blank lines fill the last page.
        if (perPage > 0) {
            // Padding rows are placed blank and never start a page: the loop stops when the page
            // holds perPage rows or a blank band no longer fits. Example: with perPage 5 and 12
            // rows, 2 rows land on the last page, so 3 blank rows follow.
            while (m_rowsOnPage.value(&band) < perPage) {
                if (!placeBand(band, true, false))
                    break;
                m_rowsOnPage[&band] += 1;
            }
        }
        // Cleared before the data footer, so a footer that starts a new page does not repeat the
        // data header there.
        m_activeHeader = nullptr;
        if (footer) {
            m_scope = ScopeAll;
            // The footer reads the last row's fields.
            if (rowCount > 0)
                setRow(dsName, rowCount - 1);
            placeBand(*footer);
        }
        m_scope = ScopeAll;
    }

    const ReportEngine& m_engine;
    const ReportTemplate& m_tpl;
    PreparedReport m_out;
    int m_totalPages = 0;
    LayoutProgress* m_progress = nullptr;
    bool m_stopped = false;
    int m_pageNo = 0;
    double m_y = 0;
    double m_bottom = 0;
    bool m_fresh = true;
    bool m_blank = false;
    Scope m_scope = ScopeAll;
    const ReportBand* m_innermost = nullptr;
    const ReportBand* m_activeHeader = nullptr;
    QHash<QString, int> m_rows;
    QHash<QString, QList<int>> m_pageRows;
    QHash<const ReportBand*, int> m_rowsOnPage;
    QString m_groupDataSet;
    int m_groupFirst = 0, m_groupLast = -1;
    QHash<QString, QList<ReportTextPart>> m_parsed;
    QHash<QString, ReportExprPtr> m_exprs;
};

// A plain text search over object texts, so any mention, even inside a literal, causes the
// counting run.
bool engineUsesTotalPages(const ReportTemplate& t)
{
    for (const auto& b : t.bands)
        for (const auto& o : b.objects)
            if (o.text.contains(QLatin1String("TotalPages"), Qt::CaseInsensitive))
                return true;
    return false;
}
} // namespace

void ReportEngine::setDataSet(const QString& name, const ReportDataSet& data)
{
    // Names match without case. Setting an existing name replaces its data and keeps its place in
    // the list.
    for (auto& p : m_dataSets)
        if (p.first.compare(name, Qt::CaseInsensitive) == 0) {
            p.second = data;
            return;
        }
    m_dataSets.append({name, data});
}

void ReportEngine::removeDataSet(const QString& name)
{
    // Removes the entry whose name matches without case; an unknown name is ignored.
    for (int i = 0; i < m_dataSets.size(); ++i)
        if (m_dataSets[i].first.compare(name, Qt::CaseInsensitive) == 0) {
            m_dataSets.removeAt(i);
            return;
        }
}

bool ReportEngine::hasDataSet(const QString& name) const
{
    return dataSet(name) != nullptr;
}

const ReportDataSet* ReportEngine::dataSet(const QString& name) const
{
    for (const auto& p : m_dataSets)
        if (p.first.compare(name, Qt::CaseInsensitive) == 0)
            return &p.second;
    return nullptr;
}

QStringList ReportEngine::dataSetNames() const
{
    QStringList out;
    for (const auto& p : m_dataSets)
        out << p.first;
    return out;
}

qint64 ReportEngine::layoutRows() const
{
    // Uses the same default data sets as LayoutRun: detail for a detail band, else master.
    auto rowsOf = [this](const ReportBand* b) -> qint64 {
        if (!b)
            return 0;
        QString name = b->dataSet;
        if (name.isEmpty())
            name = b->type == ReportBand::DetailData ? detailName() : masterName();
        const ReportDataSet* ds = dataSet(name);
        return ds ? ds->rowCount() : 0;
    };
    const ReportBand* master = m_template.findBand(ReportBand::MasterData);
    const ReportBand* detail = m_template.findBand(ReportBand::DetailData);
    // The lines are gone through again under every main row.
    if (master && detail)
        return rowsOf(master) * (1 + rowsOf(detail));
    return rowsOf(master ? master : detail);
}

PreparedReport ReportEngine::prepare(bool* cancelled) const
{
    // cancelled is optional. When given, it is cleared first and set if either run stops, and then
    // an empty report is returned.
    if (cancelled)
        *cancelled = false;
    const bool twoRuns = engineUsesTotalPages(m_template);
    LayoutProgress progress;
    progress.total = layoutRows() * (twoRuns ? 2 : 1);
    TaskControl::progress(0, progress.total);
    int total = 0;
    if (twoRuns) {
        LayoutRun first(*this, 0, &progress);
        // The first run is made only for its page count, which the second run reports as
        // TotalPages. Its pages are discarded.
        total = first.run().pageCount();
        if (first.stopped()) {
            if (cancelled)
                *cancelled = true;
            return {};
        }
    }
    // Without TotalPages in any text, this single run gets a total of 0.
    LayoutRun last(*this, total, &progress);
    PreparedReport r = last.run();
    if (last.stopped()) {
        if (cancelled)
            *cancelled = true;
        return {};
    }
    return r;
}
