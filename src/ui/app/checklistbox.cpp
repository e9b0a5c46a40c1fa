/*
 * A QListWidget set up as a wrapping left-to-right grid of checkable items. Each resize and each
 * setItems recomputes the grid cell width, so the column count holds at any width. Rows are
 * addressed by index, and the checked-item queries walk the items in list order.
 */
#include "checklistbox.h"

#include <QResizeEvent>
#include <QScrollBar>

CheckListBox::CheckListBox(int columns, QWidget* parent)
    : QListWidget(parent)
    , m_columns(qMax(1, columns))
{
    setViewMode(QListView::ListMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    // Uniform sizes let the view lay out the wrapping grid without measuring every item.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void CheckListBox::setItems(const QStringList& texts, const QStringList& data)
{
    clear();
    for (int i = 0; i < texts.size(); ++i) {
        auto* item = new QListWidgetItem(texts[i], this);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
        // Items beyond the end of data get no UserRole value, and checkedData then returns an
        // empty string for them.
        if (i < data.size())
            item->setData(Qt::UserRole, data[i]);
    }
    updateGrid();
}

void CheckListBox::setChecked(int row, bool checked)
{
    // An out-of-range row yields a null item, so the call is silently ignored.
    if (QListWidgetItem* it = item(row))
        it->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

bool CheckListBox::isChecked(int row) const
{
    const QListWidgetItem* it = item(row);
    return it && it->checkState() == Qt::Checked;
}

void CheckListBox::setAllChecked(bool checked)
{
    for (int i = 0; i < count(); ++i)
        setChecked(i, checked);
}

QStringList CheckListBox::checkedTexts() const
{
    QStringList out;
    for (int i = 0; i < count(); ++i)
        if (isChecked(i))
            out << item(i)->text();
    return out;
}

QStringList CheckListBox::checkedData() const
{
    QStringList out;
    for (int i = 0; i < count(); ++i)
        if (isChecked(i))
            out << item(i)->data(Qt::UserRole).toString();
    return out;
}

void CheckListBox::resizeEvent(QResizeEvent* event)
{
    QListWidget::resizeEvent(event);
    // The viewport width has changed, so the column width must be recomputed.
    updateGrid();
}

void CheckListBox::updateGrid()
{
    // The list lays items out as if its scroll bar were shown, so leave room for it.
    const int room = maximumViewportSize().width() - verticalScrollBar()->sizeHint().width() - 2;
    // For example, a 400-pixel viewport with a 16-pixel scroll bar gives a room of 382. Two
    // columns then give cells 191 wide. The floor of 40 keeps cells usable in a very narrow list.
    const int width = qMax(40, room / m_columns);
    setGridSize(QSize(width, fontMetrics().height() + 8));
}
