/*
 * A data grid widget. A GridModel is shown in a DgTableView whose DgHeaderView draws one or two
 * title rows; under it, a one-row footer table shows GridFooterModel, and a DgCellDelegate
 * supplies line editors and ellipsis buttons. DataGrid keeps the two tables' column widths,
 * visibility and horizontal scrolling in step, fits widths to content, and tracks its own sort
 * marker beside Qt's indicator. It also hides locked columns while remembering their own
 * visibility. Rows come from a QueryCursor and arrive in batches on later turns of the event loop;
 * footer sums, export and printing fetch every row first. Refused edits become warnings shown
 * after the editor closes, and Enter in an editor becomes enterPressed only once the edit was
 * posted and accepted.
 */
#include "datagrid.h"

#include "app/appcontext.h"

#include "app/messenger.h"
#include "data/gridformat.h"
#include "data/gridlayout.h"
#include "gridfootermodel.h"
#include "print/gridprinter.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// The cells of a data grid: an always-visible "…" button at the right of the
// cells of the ellipsis columns (also in their editor), a plain line editor that
// starts with the cell's exact value, and Enter in an editor reported once the
// edit has been posted.
class DgCellDelegate : public QStyledItemDelegate
{
public:
    DgCellDelegate(DataGrid* grid, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_grid(grid)
    { }

    // At most 17 px and at most half the cell. A 100 px cell starting at x 0 (right() 99) gets a
    // button from x 83, 17 wide; a 20 px cell gets one 10 wide. The top and bottom are inset by 1
    // px.
    static QRect buttonRect(const QRect& cell)
    {
        const int w = qMin(17, cell.width() / 2);
        return QRect(cell.right() - w + 1, cell.top() + 1, w, cell.height() - 2);
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (!m_grid->hasEllipsis(index.column())) {
            QStyledItemDelegate::paint(p, option, index);
            return;
        }
        // The text is painted only left of the button, so it never runs under it; the button is
        // drawn by the style, not as a widget.
        const QRect button = buttonRect(option.rect);
        QStyleOptionViewItem o = option;
        o.rect.setRight(button.left() - 1);
        QStyledItemDelegate::paint(p, o, index);
        QStyleOptionButton b;
        b.rect = button;
        b.text = QStringLiteral("…");
        b.state = QStyle::State_Enabled | QStyle::State_Raised;
        // The application style is the fallback when the option carries no widget.
        QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_PushButton, &b, p, option.widget);
    }

    bool editorEvent(
        QEvent* e, QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index) override
    {
        const QEvent::Type t = e->type();
        // Presses, releases and double-clicks on the button are all consumed, but only the release
        // emits, so one click reports once.
        if (m_grid->hasEllipsis(index.column())
            && (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease || t == QEvent::MouseButtonDblClick)) {
            auto* me = static_cast<QMouseEvent*>(e);
            if (me->button() == Qt::LeftButton && buttonRect(option.rect).contains(me->position().toPoint())) {
                if (t == QEvent::MouseButtonRelease)
                    emitEllipsis(index);
                return true; // the button's click neither edits nor double-clicks the cell
            }
        }
        return QStyledItemDelegate::editorEvent(e, model, option, index);
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        // Every column gets a frameless QLineEdit, whatever the field type.
        auto* editor = new QLineEdit(parent);
        editor->setObjectName(QStringLiteral("cellEditor"));
        editor->setFrame(false);
        if (m_grid->hasEllipsis(index.column())) {
            auto* button = new QToolButton(editor);
            button->setObjectName(QStringLiteral("btnEllipsis"));
            button->setText(QStringLiteral("…"));
            // Without focus the button leaves the focus in the line editor, so clicking it does
            // not end the edit.
            button->setFocusPolicy(Qt::NoFocus);
            button->setCursor(Qt::ArrowCursor);
            // The 18 px right margin keeps typed text clear of the button placed there in
            // updateEditorGeometry.
            editor->setTextMargins(0, 0, 18, 0);
            // A persistent index follows row moves and becomes invalid if its row goes away, which
            // the click checks before it reports.
            const QPersistentModelIndex at(index);
            QObject::connect(button, &QToolButton::clicked, m_grid, [this, at] {
                if (at.isValid())
                    emitEllipsis(at);
            });
        }
        return editor;
    }

    void updateEditorGeometry(
        QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::updateEditorGeometry(editor, option, index);
        // Only editors of ellipsis columns have this child; it is capped at 18 px or half the
        // editor and spans its full height.
        if (auto* button = editor->findChild<QToolButton*>(QStringLiteral("btnEllipsis"))) {
            const int w = qMin(18, editor->width() / 2);
            button->setGeometry(editor->width() - w, 0, w, editor->height());
        }
    }

protected:
    bool eventFilter(QObject* editor, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // The base posts the edit and closes the editor on the next turn of the
                // event loop; the grid reports Enter after that.
                m_grid->enterInEditor();
                const bool handled = QStyledItemDelegate::eventFilter(editor, event);
                // The deferred call skips a grid that was destroyed in the meantime.
                QPointer<DataGrid> grid(m_grid);
                QTimer::singleShot(0, m_grid, [grid] {
                    if (grid)
                        grid->finishEnter();
                });
                return handled;
            }
        }
        return QStyledItemDelegate::eventFilter(editor, event);
    }

private:
    void emitEllipsis(const QModelIndex& index) const
    {
        const int c = index.column();
        // The model's column list is range-checked before the column's field name is read for the
        // signal.
        if (c >= 0 && c < m_grid->columnCount())
            emit m_grid->ellipsisClicked(index.row(), m_grid->model()->columns().at(c).fieldName);
    }

    DataGrid* m_grid;
};

// The column titles: one row, or two when shown columns carry upper titles. Each
// section of a group draws its part of the group's upper cell, so the cell spans
// the group however the sections are sized or scrolled; the columns' own titles
// below keep the sort markers, clicks, resizing and moving of a plain header. A
// column without an upper title has its title over both rows.
class DgHeaderView : public QHeaderView
{
public:
    explicit DgHeaderView(QWidget* parent)
        : QHeaderView(Qt::Horizontal, parent)
    {
        // A section's size or place changes the upper cell drawn by its neighbours too.
        connect(this, &QHeaderView::sectionResized, this, [this] { viewport()->update(); });
        // A move can join or split groups with the same upper title, and that can change whether
        // two rows are needed at all.
        connect(this, &QHeaderView::sectionMoved, this, [this] { refresh(); });
    }

    // Asks the table to lay its header out again (its height follows the rows).
    std::function<void()> relayout;

    bool twoRows() const { return m_twoRows; }

    // After columns, titles or visibility changed.
    void refresh()
    {
        bool two = false;
        // Two rows are needed as soon as one shown column has an upper title; upper titles of
        // hidden columns do not count.
        for (int i = 0; i < count() && !two; ++i)
            two = !isSectionHidden(i) && !upperTitle(i).isEmpty();
        // Geometry and relayout are requested only on a change, because the header's height
        // doubles or halves with it.
        if (two != m_twoRows) {
            m_twoRows = two;
            updateGeometry();
            if (relayout)
                relayout();
        }
        viewport()->update();
    }

    QString upperTitle(int logical) const
    {
        return model() ? model()->headerData(logical, Qt::Horizontal, GridModel::UpperTitleRole).toString() : QString();
    }

    QRect titleRect(int logical) const
    {
        if (logical < 0 || logical >= count() || isSectionHidden(logical))
            return {};
        QRect r(sectionViewportPosition(logical), 0, sectionSize(logical), height());
        // In two-row mode a grouped column's own title takes the lower half; an ungrouped one
        // keeps the full height.
        if (m_twoRows && !upperTitle(logical).isEmpty())
            r.setTop(upperRowHeight());
        return r;
    }

    QRect upperRect(int logical) const
    {
        if (!m_twoRows || logical < 0 || logical >= count() || isSectionHidden(logical)
            || upperTitle(logical).isEmpty())
            return {};
        const auto [left, right] = groupExtent(logical);
        return QRect(left, 0, right - left, upperRowHeight());
    }

    // The width a column's own title needs, with room for a sort marker whether or
    // not one shows yet.
    int titleWidth(int logical) const
    {
        int w = sectionSizeFromContents(logical).width();
        // While an indicator is shown, sectionSizeFromContents already counts room for it, so the
        // room is added only when none is shown.
        if (!isSortIndicatorShown())
            w += style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, this)
                + style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
        return w;
    }

    QSize sizeHint() const override
    {
        QSize s = QHeaderView::sizeHint();
        // Each of the two rows is as high as the single row of a plain header.
        if (m_twoRows)
            s.setHeight(2 * s.height());
        return s;
    }

protected:
    void paintSection(QPainter* p, const QRect& rect, int logical) const override
    {
        const QString upper = m_twoRows ? upperTitle(logical) : QString();
        if (upper.isEmpty()) {
            QHeaderView::paintSection(p, rect, logical);
            return;
        }
        const int top = rect.height() / 2;
        p->save();
        // The section's own title is drawn in the lower half with the base painter, so sort
        // markers and styling stay as usual.
        QHeaderView::paintSection(p, rect.adjusted(0, top, 0, 0), logical);
        p->restore();
        // The whole upper cell, clipped to this section's part of it.
        const auto [left, right] = groupExtent(logical);
        // shift maps the group extent from viewport positions to the origin of rect, so the same
        // code holds wherever the section is being painted.
        const int shift = rect.left() - sectionViewportPosition(logical);
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.rect = QRect(left + shift, rect.top(), right - left, top);
        opt.section = logical;
        opt.text = upper;
        opt.textAlignment = Qt::AlignCenter;
        // A middle position with no sort indicator makes the upper cell look like one plain header
        // section.
        opt.position = QStyleOptionHeader::Middle;
        opt.sortIndicator = QStyleOptionHeader::None;
        p->save();
        // Clipping to this section's strip lets neighbouring sections each paint their slice of
        // the same cell, which together form one continuous cell.
        p->setClipRect(QRect(rect.left(), rect.top(), rect.width(), top), Qt::IntersectClip);
        style()->drawControl(QStyle::CE_Header, &opt, p, this);
        p->restore();
    }

    // An upper cell is no title of its own: a click on it neither sorts nor drags a
    // column. Its edges still resize the sections under them.
    void mousePressEvent(QMouseEvent* e) override
    {
        // The flag stays set until the release, so moves made with the button held are also eaten
        // and no drag or sort starts.
        m_swallowed = inUpperCell(e->position().toPoint());
        if (m_swallowed) {
            e->accept();
            return;
        }
        QHeaderView::mousePressEvent(e);
    }

    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (m_swallowed && e->buttons() != Qt::NoButton) {
            e->accept();
            return;
        }
        QHeaderView::mouseMoveEvent(e);
    }

    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (m_swallowed) {
            m_swallowed = false;
            e->accept();
            return;
        }
        QHeaderView::mouseReleaseEvent(e);
    }

    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        if (inUpperCell(e->position().toPoint())) {
            // Setting the flag here also eats the release that follows the double-click.
            m_swallowed = true;
            e->accept();
            return;
        }
        QHeaderView::mouseDoubleClickEvent(e);
    }

private:
    int upperRowHeight() const { return m_twoRows ? height() / 2 : 0; }

    // Viewport x from and to of a section's group: the shown sections next to it
    // (hidden ones skipped) with the same upper title.
    std::pair<int, int> groupExtent(int logical) const
    {
        // Walks the visual order outward from the section, skipping hidden sections and stopping
        // at the first shown one with a different upper title. For example, with visual A(x), B(x,
        // hidden), C(x), D(y), C's group runs from A's left edge to C's right edge.
        const QString u = upperTitle(logical);
        const int v = visualIndex(logical);
        int first = v, last = v;
        for (int i = v - 1; i >= 0; --i) {
            const int l = logicalIndex(i);
            if (isSectionHidden(l))
                continue;
            if (upperTitle(l) != u)
                break;
            first = i;
        }
        for (int i = v + 1; i < count(); ++i) {
            const int l = logicalIndex(i);
            if (isSectionHidden(l))
                continue;
            if (upperTitle(l) != u)
                break;
            last = i;
        }
        const int lastLogical = logicalIndex(last);
        return {sectionViewportPosition(logicalIndex(first)),
            sectionViewportPosition(lastLogical) + sectionSize(lastLogical)};
    }

    // On an upper cell, away from the section edges where a press starts a resize.
    bool inUpperCell(const QPoint& pos) const
    {
        if (!m_twoRows || pos.y() >= upperRowHeight())
            return false;
        const int logical = logicalIndexAt(pos.x());
        if (logical < 0 || upperTitle(logical).isEmpty())
            return false;
        // A grip-wide strip at each edge is left to the base class, so presses there still start a
        // resize.
        const int grip = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this);
        const int left = sectionViewportPosition(logical);
        return pos.x() >= left + grip && pos.x() <= left + sectionSize(logical) - grip;
    }

    bool m_twoRows = false;
    bool m_swallowed = false;
};

// The rows' view: Enter outside an editor is reported at once, and a refused
// edit is reported once its editor has closed (a message box while the editor
// still has the focus would post it again).
class DgTableView : public QTableView
{
public:
    DgTableView(DataGrid* grid, QWidget* parent)
        : QTableView(parent)
        , m_grid(grid)
    { }

    bool editing() const { return state() == QAbstractItemView::EditingState; }

    void relayout() { updateGeometries(); }

    QWidget* currentEditor() const
    {
        if (!editing())
            return nullptr;
        // The index widget is tried first. Otherwise the walk goes up from the focus widget to the
        // child of the viewport, which is the open editor.
        if (QWidget* w = indexWidget(currentIndex()))
            return w;
        for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
            if (w->parentWidget() == viewport())
                return w;
        }
        return nullptr;
    }

    void post(QWidget* editor)
    {
        // The commit comes before the close, so the value is posted while the editor still exists;
        // NoHint leaves the current cell where it is.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }

    // RevertModelCache closes the editor without posting its text.
    void revert(QWidget* editor) { closeEditor(editor, QAbstractItemDelegate::RevertModelCache); }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Outside an edit, Enter is reported and accepted here, so the base never sees it and does
        // not move the current cell.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            && state() != QAbstractItemView::EditingState) {
            event->accept();
            emit m_grid->enterPressed();
            return;
        }
        QTableView::keyPressEvent(event);
    }

    void commitData(QWidget* editor) override
    {
        // While this flag is set, onEditRefused keeps its message for closeEditor instead of
        // showing it in the middle of the commit.
        m_grid->m_closingEditor = true;
        QTableView::commitData(editor);
        m_grid->m_closingEditor = false;
    }

    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override
    {
        QTableView::closeEditor(editor, hint);
        // A refusal kept during the commit is shown here, once the editor is gone.
        m_grid->showRefusal();
    }

private:
    DataGrid* m_grid;
};

DataGrid::DataGrid(QWidget* parent)
    : QWidget(parent)
    , m_model(new GridModel(this))
    , m_footerModel(new GridFooterModel(m_model, this))
    , m_view(new DgTableView(this, this))
    , m_header(new DgHeaderView(m_view))
    , m_footer(new QTableView(this))
    , m_footerSpacer(new QWidget(this))
    , m_delegate(new DgCellDelegate(this, this))
{
    m_view->setObjectName(QStringLiteral("gridView"));
    m_footer->setObjectName(QStringLiteral("gridFooter"));
    m_header->setObjectName(QStringLiteral("gridTitles"));
    // The custom header is installed before the model, so the model's columns create its sections.
    m_view->setHorizontalHeader(m_header);
    // updateGeometries is protected in QTableView; the lambda reaches it through DgTableView so a
    // change in header height resizes the view's areas.
    m_header->relayout = [view = static_cast<DgTableView*>(m_view)] { view->relayout(); };
    m_view->setModel(m_model);
    m_view->setItemDelegate(m_delegate);
    connect(m_model, &GridModel::editRefused, this, &DataGrid::onEditRefused);
    // The column index is turned into a field name; out-of-range columns are dropped.
    connect(m_model, &GridModel::cellEdited, this, [this](int row, int column) {
        if (column >= 0 && column < m_model->columns().size())
            emit cellEdited(row, m_model->columns().at(column).fieldName);
    });
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this](const QModelIndex& current, const QModelIndex& previous) {
            // Only row changes are reported, not moves within a row; an invalid current index is
            // reported as -1.
            if (current.row() != previous.row())
                emit currentRowChanged(current.isValid() ? current.row() : -1);
        });
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    m_view->horizontalHeader()->setSectionsMovable(true);
    m_view->horizontalHeader()->setHighlightSections(false);
    // The indicator stays hidden until sortByTitle or setSortMarker sets a marker.
    m_view->horizontalHeader()->setSortIndicatorShown(false);
    m_view->horizontalHeader()->setSectionsClickable(true);
    m_view->setEditTriggers(
        QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    m_view->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setAlternatingRowColors(false);

    m_footer->setModel(m_footerModel);
    m_footer->horizontalHeader()->hide();
    m_footer->verticalHeader()->hide();
    m_footer->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_footer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_footer->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_footer->setFocusPolicy(Qt::NoFocus);
    m_footer->setSelectionMode(QAbstractItemView::NoSelection);
    m_footer->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const int fh = m_view->verticalHeader()->defaultSectionSize();
    m_footer->verticalHeader()->setDefaultSectionSize(fh);
    // One row plus the top and bottom frame is the whole footer height.
    m_footer->setFixedHeight(fh + 2 * m_footer->frameWidth());
    QPalette pal = m_footer->palette();
    pal.setColor(QPalette::Base, QColor(0, 255, 255));
    m_footer->setPalette(pal);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(m_view, 1);
    auto* footerRow = new QHBoxLayout;
    footerRow->setContentsMargins(0, 0, 0, 0);
    footerRow->setSpacing(0);
    footerRow->addWidget(m_footer, 1);
    // The spacer takes the width of the view's vertical scroll bar, so the footer's columns line
    // up with the rows.
    footerRow->addWidget(m_footerSpacer);
    lay->addLayout(footerRow);
    m_footerSpacer->setFixedWidth(0);

    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, m_footer->horizontalScrollBar(),
        &QScrollBar::setValue);
    connect(m_view->horizontalHeader(), &QHeaderView::sectionResized, this,
        [this](int logical, int, int size) { m_footer->setColumnWidth(logical, size); });
    connect(m_view->horizontalHeader(), &QHeaderView::sectionMoved, this,
        [this] { QTimer::singleShot(0, this, &DataGrid::onSectionMoved); });
    connect(m_view->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int col) {
        emit titleClicked(col);
        if (m_sortOnTitle)
            sortByTitle(col);
    });
    // Every model reset reapplies order, visibility and widths to both tables.
    connect(m_model, &QAbstractItemModel::modelReset, this, &DataGrid::applyViewColumns);
    connect(m_view->verticalScrollBar(), &QScrollBar::rangeChanged, this, &DataGrid::syncFooterWidths);
    // Showing or hiding the scroll bar changes no range, so the filter catches those events too.
    m_view->verticalScrollBar()->installEventFilter(this);
    connect(m_model, &GridModel::fetchedAll, this, [this] {
        fitFooterWidths();
        m_footer->viewport()->update();
        // A result that breaks off while being read is not shown as if it were complete.
        if (!m_model->errorString().isEmpty())
            ShowMess(QueryCursor::openFailText(), Messenger::Error);
    });
}

DataGrid::~DataGrid() = default;

bool DataGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view->verticalScrollBar() && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        QTimer::singleShot(0, this, &DataGrid::syncFooterWidths);
    return QWidget::eventFilter(watched, event);
}

void DataGrid::syncFooterWidths()
{
    // The footer sits under the rows, not under the vertical scroll bar.
    const QScrollBar* sb = m_view->verticalScrollBar();
    m_footerSpacer->setFixedWidth(sb->isVisible() ? sb->width() : 0);
}

void DataGrid::applyViewColumns()
{
    // onSectionMoved returns at once while this flag is set.
    m_applying = true;
    const auto& cols = m_model->columns();
    QHeaderView* h = m_view->horizontalHeader();
    for (int i = 0; i < cols.size(); ++i) {
        // Any earlier drag is already in the model's order.
        if (h->visualIndex(i) != i)
            h->moveSection(h->visualIndex(i), i);
    }
    for (int i = 0; i < cols.size(); ++i) {
        const GridColumnDef& c = cols.at(i);
        m_view->setColumnHidden(i, !c.visible);
        m_footer->setColumnHidden(i, !c.visible);
        const int w = fittedWidth(i);
        m_view->setColumnWidth(i, w);
        m_footer->setColumnWidth(i, w);
    }
    // The marker belongs to a column; a new column set starts without one.
    h->setSortIndicatorShown(m_markerColumn >= 0 && m_markerColumn < cols.size());
    m_header->refresh();
    m_applying = false;
}

int DataGrid::fittedWidth(int col) const
{
    const GridColumnDef& c = m_model->columns().at(col);
    // A column with no width of its own starts at 80 px.
    const int given = c.width > 0 ? c.width : 80;
    // A stored layout's width is what the operator left; only columns built in
    // code, or still at their designed width, grow to their title, a typical
    // value and the text of their first rows.
    if ((c.cfgId != 0 && !c.widthIsDefault) || !c.visible)
        return given;
    constexpr int sampleRows = 50;
    const QFontMetrics fm = m_view->fontMetrics();
    // A long memo or name still leaves room for the other columns.
    const int cap = qMax(given, fm.horizontalAdvance(QChar(0x4E2D)) * 24);
    // Padding allows for the focus frame margin plus 1 px on each side, 2 px more, and 17 px for
    // an ellipsis button.
    const int pad = 2 * (m_view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_view) + 1) + 2
        + (hasEllipsis(col) ? 17 : 0);
    int need = m_header->titleWidth(col);
    const QString typical = GridFormat::typicalText(c.fieldName, c.caption);
    if (!typical.isEmpty())
        need = qMax(need, fm.horizontalAdvance(typical) + pad);
    const int rows = qMin(m_model->rowCount(), sampleRows);
    // Up to 50 rows are sampled, and sampling stops early once the need reaches the cap.
    for (int r = 0; r < rows && need < cap; ++r)
        need
            = qMax(need, fm.horizontalAdvance(m_model->data(m_model->index(r, col), Qt::DisplayRole).toString()) + pad);
    const QString footer = m_footerModel->text(col);
    if (!footer.isEmpty())
        need = qMax(need, m_footer->fontMetrics().horizontalAdvance(footer) + pad);
    // The result is held between given and cap. For example, with given 80 and cap 312, a need of
    // 60 gives 80, 150 gives 150, and 400 gives 312.
    return qBound(given, need, cap);
}

void DataGrid::fitFooterWidths()
{
    // Sums are complete once every row is read; a column built in code grows to show its sum whole.
    const auto& cols = m_model->columns();
    for (int i = 0; i < cols.size(); ++i) {
        // Only visible columns built in code (cfgId 0) with a sum footer are refitted.
        if (cols.at(i).cfgId != 0 || !cols.at(i).visible || cols.at(i).footerType != GridColumnDef::FooterSum)
            continue;
        const int w = fittedWidth(i);
        // Widths only grow here, so nothing the operator made wider is undone.
        if (w > m_view->columnWidth(i)) {
            m_view->setColumnWidth(i, w);
            m_footer->setColumnWidth(i, w);
        }
    }
}

void DataGrid::onSectionMoved()
{
    if (m_applying)
        return;
    const QHeaderView* h = m_view->horizontalHeader();
    bool moved = false;
    for (int i = 0; i < h->count() && !moved; ++i)
        moved = h->visualIndex(i) != i;
    if (!moved)
        return;
    // columns() lists the columns in visual order with their current widths. Resetting the model
    // with that list makes the visual order match the logical order again.
    const QList<GridColumnDef> cols = columns();
    // The marker is carried over by field name, because its index changes with the new order.
    QString markerField = m_markerColumn >= 0 && m_markerColumn < m_model->columns().size()
        ? m_model->columns().at(m_markerColumn).fieldName
        : QString();
    const int cur = currentRow();
    m_model->setColumns(cols);
    m_markerColumn = markerField.isEmpty() ? -1 : m_model->columnOf(markerField);
    if (m_markerColumn >= 0)
        m_view->horizontalHeader()->setSortIndicator(
            m_markerColumn, m_marker == UpMarker ? Qt::DescendingOrder : Qt::AscendingOrder);
    // The current row is put back after the reset.
    setCurrentRow(cur);
}

void DataGrid::setColumns(const QList<GridColumnDef>& columns)
{
    // A new column set starts with no locked columns and no marker.
    m_locked.clear();
    m_markerColumn = -1;
    m_marker = NoMarker;
    m_model->setColumns(columns);
}

QList<GridColumnDef> DataGrid::columns() const
{
    const QHeaderView* h = m_view->horizontalHeader();
    const auto& cols = m_model->columns();
    QList<GridColumnDef> out;
    // The columns come out in visual order; a logical index below 0 is skipped.
    for (int v = 0; v < cols.size(); ++v) {
        const int logical = h->logicalIndex(v);
        if (logical < 0)
            continue;
        GridColumnDef c = cols.at(logical);
        // A shown column takes its width from the header; a hidden one keeps its stored width.
        if (c.visible && h->sectionSize(logical) > 0)
            c.width = h->sectionSize(logical);
        // The saved alignment is the one the grid shows.
        if (c.alignment == GridColumnDef::AlignDefault) {
            const Qt::Alignment a = m_model->alignment(logical);
            c.alignment = (a & Qt::AlignRight) ? GridColumnDef::AlignRight
                : (a & Qt::AlignHCenter)       ? GridColumnDef::AlignCenter
                                               : GridColumnDef::AlignLeft;
        }
        out << c;
    }
    return out;
}

int DataGrid::addColumn(const GridColumnDef& column)
{
    QList<GridColumnDef> cols = m_model->columns();
    cols << column;
    // setColumns resets the model, so the current row is saved and then restored.
    const int cur = currentRow();
    m_model->setColumns(cols);
    setCurrentRow(cur);
    return int(cols.size()) - 1;
}

void DataGrid::removeColumn(int column)
{
    QList<GridColumnDef> cols = m_model->columns();
    if (column < 0 || column >= cols.size())
        return;
    cols.removeAt(column);
    const int cur = currentRow();
    // The marker index follows the removal. For example, a marker at 5 becomes 4 when column 2 is
    // removed; a marker on the removed column is dropped.
    if (m_markerColumn == column)
        m_markerColumn = -1;
    else if (m_markerColumn > column)
        --m_markerColumn;
    m_model->setColumns(cols);
    setCurrentRow(cur);
}

int DataGrid::columnCount() const
{
    return int(m_model->columns().size());
}

int DataGrid::columnOf(const QString& fieldName) const
{
    return m_model->columnOf(fieldName);
}

GridColumnDef DataGrid::column(int column) const
{
    if (column < 0 || column >= m_model->columns().size())
        return {};
    GridColumnDef c = m_model->columns().at(column);
    // A shown column takes its width from the header section rather than the model.
    const int w = m_view->horizontalHeader()->sectionSize(column);
    if (c.visible && w > 0)
        c.width = w;
    return c;
}

void DataGrid::setColumn(int col, const GridColumnDef& given)
{
    if (col < 0 || col >= columnCount())
        return;
    GridColumnDef def = given;
    // Locks are keyed by the lower-case field name; a locked column is always forced hidden here.
    if (m_locked.contains(def.fieldName.toLower()))
        def.visible = false;
    m_model->updateColumn(col, def);
    m_view->setColumnHidden(col, !def.visible);
    m_footer->setColumnHidden(col, !def.visible);
    // A width of 0 or less keeps the column's current width.
    if (def.width > 0) {
        m_view->setColumnWidth(col, def.width);
        m_footer->setColumnWidth(col, def.width);
    }
    m_header->refresh();
}

void DataGrid::setColumnVisible(int col, bool visible)
{
    if (col < 0 || col >= columnCount())
        return;
    const QString key = m_model->columns().at(col).fieldName.toLower();
    // For a locked column, the wanted visibility is stored for the unlock and the column stays
    // hidden.
    if (m_locked.contains(key)) {
        m_locked[key] = visible;
        visible = false;
    }
    GridColumnDef c = column(col);
    c.visible = visible;
    setColumn(col, c);
}

void DataGrid::setColumnLocked(int col, bool locked)
{
    if (col < 0 || col >= columnCount())
        return;
    const QString key = m_model->columns().at(col).fieldName.toLower();
    // Locking an already locked column, or unlocking an unlocked one, changes nothing.
    if (locked == m_locked.contains(key))
        return;
    if (locked) {
        // The column's visibility at the moment it is locked is remembered.
        m_locked.insert(key, isColumnVisible(col));
        setColumn(col, column(col)); // hidden while locked
    } else {
        // take() removes the lock before setColumnVisible runs, so the remembered visibility is
        // applied for real.
        const bool own = m_locked.take(key);
        setColumnVisible(col, own);
    }
}

bool DataGrid::isColumnLocked(int col) const
{
    return col >= 0 && col < columnCount() && m_locked.contains(m_model->columns().at(col).fieldName.toLower());
}

QList<GridColumnDef> DataGrid::layoutColumns() const
{
    QList<GridColumnDef> cols = columns();
    for (GridColumnDef& c : cols) {
        const auto it = m_locked.constFind(c.fieldName.toLower());
        // A locked column is saved with its own visibility, not as hidden.
        if (it != m_locked.constEnd())
            c.visible = *it;
    }
    return cols;
}

bool DataGrid::isColumnVisible(int col) const
{
    return col >= 0 && col < columnCount() && m_model->columns().at(col).visible;
}

void DataGrid::setColumnReadOnly(int col, bool readOnly)
{
    GridColumnDef c = column(col);
    c.readOnly = readOnly;
    setColumn(col, c);
}

void DataGrid::setColumnCaption(int col, const QString& caption)
{
    GridColumnDef c = column(col);
    c.caption = caption;
    setColumn(col, c);
}

void DataGrid::setColumnDisplayFormat(int col, const QString& format)
{
    GridColumnDef c = column(col);
    c.displayFormat = format;
    setColumn(col, c);
}

void DataGrid::setColumnFooter(int col, int footerType, const QString& value)
{
    GridColumnDef c = column(col);
    c.footerType = footerType;
    c.footerValue = value;
    setColumn(col, c);
}

void DataGrid::setColumnUpperTitle(int col, const QString& upperTitle)
{
    GridColumnDef c = column(col);
    c.upperTitle = upperTitle;
    setColumn(col, c);
}

bool DataGrid::hasTwoTitleRows() const
{
    return m_header->twoRows();
}

QRect DataGrid::titleRect(int column) const
{
    return m_header->titleRect(column);
}

QRect DataGrid::upperTitleRect(int column) const
{
    return m_header->upperRect(column);
}

bool DataGrid::openQuery(const QString& sql, const SqlParams& params)
{
    QString error;
    std::unique_ptr<QueryCursor> cursor = QueryCursor::open(AppContext::current(), sql, params, &error);
    return openCursor(std::move(cursor), error);
}

bool DataGrid::openCursor(std::unique_ptr<QueryCursor> cursor, const QString& error)
{
    // The marker is cleared before the model is reset with the new rows.
    m_markerColumn = -1;
    m_marker = NoMarker;
    if (!m_model->openCursor(std::move(cursor), error)) {
        ShowMess(QueryCursor::openFailText(), Messenger::Error);
        return false;
    }
    if (m_model->rowCount() > 0)
        setCurrentRow(0);
    // The rest of the rows come in the background, a batch per turn of the event loop,
    // so the first rows show at once and sums and counts are complete soon after.
    QPointer<DataGrid> self(this);
    // The step function is held in a shared_ptr that it captures, so each batch can schedule a
    // copy of itself.
    auto step = std::make_shared<std::function<void()>>();
    *step = [self, step] {
        // The step stops when the grid is gone or every row has been read.
        if (!self || self->m_model->allFetched())
            return;
        // Rows are read 4096 at a time, one batch per turn of the event loop.
        self->m_model->fetchRows(4096);
        if (!self->m_model->allFetched())
            QTimer::singleShot(0, self, *step);
    };
    if (!m_model->allFetched())
        QTimer::singleShot(0, this, *step);
    return true;
}

void DataGrid::setRows(const QStringList& fields, const QList<QVariantList>& rows)
{
    m_markerColumn = -1;
    m_marker = NoMarker;
    m_model->setRows(fields, rows);
}

void DataGrid::clear()
{
    m_model->clear();
}

bool DataGrid::isOpen() const
{
    return m_model->isOpen();
}

int DataGrid::rowCount() const
{
    return m_model->rowCount();
}

void DataGrid::fetchAll()
{
    m_model->fetchAll();
}

int DataGrid::appendRow(const QVariantList& values)
{
    const int r = m_model->appendRow(values);
    // An appended row becomes the current row.
    setCurrentRow(r);
    return r;
}

bool DataGrid::removeRow(int row)
{
    return m_model->removeRowAt(row);
}

int DataGrid::currentRow() const
{
    const QModelIndex i = m_view->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void DataGrid::setCurrentRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    // The current column is kept, moving right past hidden columns and stopping at the last
    // column. For example, if the current column is 0 and columns 0 and 1 are hidden, column 2
    // becomes current; with no columns, column 0 is used.
    int col = m_view->currentIndex().isValid() ? m_view->currentIndex().column() : 0;
    while (col < columnCount() - 1 && m_view->isColumnHidden(col))
        ++col;
    m_view->setCurrentIndex(m_model->index(row, qMax(0, col)));
}

int DataGrid::currentColumn() const
{
    const QModelIndex i = m_view->currentIndex();
    return i.isValid() ? i.column() : -1;
}

void DataGrid::setCurrentCell(int row, int column)
{
    if (row < 0 || row >= m_model->rowCount() || column < 0 || column >= columnCount())
        return;
    m_view->setCurrentIndex(m_model->index(row, column));
}

QVariant DataGrid::value(int row, const QString& fieldName) const
{
    return m_model->value(row, fieldName);
}

bool DataGrid::setValue(int row, const QString& fieldName, const QVariant& v)
{
    return m_model->setValue(row, fieldName, v);
}

QVariant DataGrid::fieldValue(const QString& fieldName) const
{
    return m_model->value(currentRow(), fieldName);
}

void DataGrid::setEditable(bool editable)
{
    m_model->setEditable(editable);
}

bool DataGrid::isEditable() const
{
    return m_model->editable();
}

void DataGrid::setRowSelect(bool wholeRows)
{
    m_view->setSelectionBehavior(wholeRows ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
}

void DataGrid::setEllipsisFields(const QStringList& fieldNames)
{
    m_ellipsisFields = fieldNames;
    m_view->viewport()->update();
}

bool DataGrid::hasEllipsis(int column) const
{
    if (column < 0 || column >= columnCount())
        return false;
    const QString& field = m_model->columns().at(column).fieldName;
    for (const QString& f : m_ellipsisFields) {
        // Field names are matched without regard to case.
        if (f.compare(field, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void DataGrid::setFieldType(const QString& fieldName, GridModel::FieldType type)
{
    m_model->setFieldType(fieldName, type);
}

bool DataGrid::isEditing() const
{
    return static_cast<const DgTableView*>(m_view)->editing();
}

bool DataGrid::commitEdit()
{
    auto* view = static_cast<DgTableView*>(m_view);
    QWidget* editor = view->currentEditor();
    if (!editor)
        return true;
    // post() commits synchronously. A refusal during the commit sets m_enterRefused, and the
    // editor's close shows the message.
    m_enterRefused = false;
    view->post(editor);
    // Set by a refusal during the post; the message has been shown by now.
    const bool refused = m_enterRefused;
    m_enterRefused = false;
    // The result is true when no editor was open and false when the edit was refused.
    return !refused;
}

void DataGrid::cancelEdit()
{
    auto* view = static_cast<DgTableView*>(m_view);
    if (QWidget* editor = view->currentEditor())
        view->revert(editor);
}

QString DataGrid::refusedText(const QString& caption, const QString& text, GridModel::FieldType type)
{
    // Any type other than Date gets the number message.
    if (type == GridModel::FieldType::Date)
        return QStringLiteral("“") + caption + QStringLiteral("”只能输入 yyyy-mm-dd 格式的日期，“") + text
            + QStringLiteral("”不是日期！");
    return QStringLiteral("“") + caption + QStringLiteral("”只能输入数字，“") + text + QStringLiteral("”不是数字！");
}

void DataGrid::onEditRefused(int, int column, const QString& text, GridModel::FieldType type)
{
    // The flag is read by commitEdit and finishEnter, so a refused edit is never followed by
    // enterPressed.
    m_enterRefused = true;
    const QString caption = column >= 0 && column < columnCount() ? m_model->columns().at(column).caption : QString();
    m_pendingRefusal = refusedText(caption, text, type);
    // While an editor is being closed the message waits until it has gone.
    if (!m_closingEditor)
        showRefusal();
}

void DataGrid::showRefusal()
{
    if (m_pendingRefusal.isEmpty())
        return;
    const QString text = m_pendingRefusal;
    m_pendingRefusal.clear();
    ShowMess(text, Messenger::Warning);
}

void DataGrid::enterInEditor()
{
    m_enterRefused = false;
}

void DataGrid::finishEnter()
{
    // enterPressed is emitted only when the edit was accepted and no editor is open any more.
    if (!m_enterRefused && !isEditing())
        emit enterPressed();
    m_enterRefused = false;
}

void DataGrid::setRowColorHook(GridModel::RowColorHook hook)
{
    m_model->setRowColorHook(std::move(hook));
}

void DataGrid::sortByTitle(int column)
{
    if (!isOpen() || column < 0 || column >= columnCount())
        return;
    // Clicking the same column toggles the marker; the first click on any column gives Up, then
    // Down, then Up again.
    const Marker showing = m_markerColumn == column ? m_marker : NoMarker;
    const Marker next = showing == UpMarker ? DownMarker : UpMarker;
    m_markerColumn = column;
    m_marker = next;
    QHeaderView* h = m_view->horizontalHeader();
    h->setSortIndicatorShown(true);
    // Qt draws the up arrow for the descending indicator.
    h->setSortIndicator(column, next == UpMarker ? Qt::DescendingOrder : Qt::AscendingOrder);
    const QString field = m_model->columns().at(column).fieldName;
    // For a field whose name contains "mem" in any case, the marker changes but the rows keep
    // their order.
    if (field.toLower().contains(QLatin1String("mem")))
        return;
    // The rows are sorted descending when the marker is Up and the pairing is UpIsDescending, or
    // when the marker is Down and the pairing is the other one.
    const bool descending = (next == UpMarker) == (m_pairing == UpIsDescending);
    m_model->sortByField(field, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    // After sorting, the first row becomes current.
    if (m_model->rowCount() > 0)
        setCurrentRow(0);
}

void DataGrid::setSortMarker(int column, Marker marker)
{
    QHeaderView* h = m_view->horizontalHeader();
    // This sets only the marker and never reorders the rows; NoMarker or an out-of-range column
    // clears it.
    if (marker == NoMarker || column < 0 || column >= columnCount()) {
        m_markerColumn = -1;
        m_marker = NoMarker;
        h->setSortIndicatorShown(false);
        return;
    }
    m_markerColumn = column;
    m_marker = marker;
    h->setSortIndicatorShown(true);
    h->setSortIndicator(column, marker == UpMarker ? Qt::DescendingOrder : Qt::AscendingOrder);
}

DataGrid::Marker DataGrid::sortMarker(int column) const
{
    return column == m_markerColumn ? m_marker : NoMarker;
}

double DataGrid::footerSum(int column)
{
    // Every row is fetched first, so the sum covers the whole result and not just the rows read so
    // far.
    m_model->fetchAll();
    return m_footerModel->sum(column);
}

QString DataGrid::footerText(int column)
{
    m_model->fetchAll();
    return m_footerModel->text(column);
}

ExportTable DataGrid::exportTable()
{
    m_model->fetchAll();
    ExportTable t;
    QList<int> modelCols;
    const auto& cols = m_model->columns();
    for (int i = 0; i < cols.size(); ++i) {
        // Hidden columns are left out; the rest follow the model's order, not the order they are
        // shown in.
        if (!cols.at(i).visible)
            continue;
        modelCols << i;
        t.columns << ExportTable::Column {
            cols.at(i).caption, cols.at(i).displayFormat, cols.at(i).alignment, cols.at(i).upperTitle};
    }
    t.rowCount = m_model->rowCount();
    QPointer<GridModel> model(m_model);
    // The value function maps an export column to its model column through modelCols, and returns
    // an empty QVariant once the model is gone.
    t.value = [model, modelCols](qsizetype row, int col) -> QVariant {
        return model ? model->cell(int(row), modelCols.at(col)) : QVariant();
    };
    return t;
}

QList<GridPrintColumn> DataGrid::printColumns()
{
    m_model->fetchAll();
    QList<GridPrintColumn> out;
    const auto& cols = m_model->columns();
    // Print columns follow the visual order, with widths taken from the header sections.
    for (int v = 0; v < m_header->count(); ++v) {
        const int logical = m_header->logicalIndex(v);
        if (logical < 0 || logical >= cols.size() || !cols.at(logical).visible)
            continue;
        GridPrintColumn c;
        c.modelColumn = logical;
        c.title = cols.at(logical).caption;
        c.upperTitle = cols.at(logical).upperTitle;
        const int w = m_header->sectionSize(logical);
        // A column with no section size falls back to its stored width, and never below 1.
        c.width = w > 0 ? w : qMax(1, cols.at(logical).width);
        // Only the horizontal alignment bits are passed on to the printer.
        c.alignment = m_model->alignment(logical) & Qt::AlignHorizontal_Mask;
        c.footer = m_footerModel->text(logical);
        out << c;
    }
    return out;
}

bool DataGrid::print(const QString& title, int fitting, const QString& footerKey, const QString& pageHeaderText)
{
    return GridPrinter::print(*m_model, printColumns(), title, fitting, footerKey, pageHeaderText);
}
