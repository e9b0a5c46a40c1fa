/*
 * Implements GridRecordNavigator by delegating rows and records to the DataGrid that navigatorGrid
 * returns, and RecordNavigatorBar, whose four buttons turn into a clamped target row passed to the
 * window's showRow callback. updateNavigation enables the tool bar actions registered through
 * setNavigationActions from the grid's row count and current row.
 */
#include "recordnavigator.h"

#include "data/datagrid.h"
#include "gridrecords.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPushButton>

int GridRecordNavigator::rowCount() const
{
    return navigatorGrid()->rowCount();
}

int GridRecordNavigator::currentRow() const
{
    return navigatorGrid()->currentRow();
}

void GridRecordNavigator::setCurrentRow(int row)
{
    // Out-of-range rows are ignored rather than clamped, so the grid stays where it was and
    // currentRowMoved is not called.
    if (row < 0 || row >= rowCount())
        return;
    navigatorGrid()->setCurrentRow(row);
    currentRowMoved();
}

QSqlRecord GridRecordNavigator::recordAt(int row) const
{
    return GridRecords::recordAt(navigatorGrid(), row);
}

// The list is searched again first, so a record just saved is among the rows before its F_Code is
// looked up; if the looked-up row is outside the list, the row search left current stays.
void GridRecordNavigator::reopenAt(const QString& code)
{
    search();
    setCurrentRow(GridRecords::rowOf(navigatorGrid(), QStringLiteral("F_Code"), code));
}

void GridRecordNavigator::setNavigationActions(
    QAction* first, QAction* prior, QAction* next, QAction* last, const QList<QAction*>& rowActions)
{
    m_navFirst = first;
    m_navPrior = prior;
    m_navNext = next;
    m_navLast = last;
    m_navRowActions = rowActions;
}

void GridRecordNavigator::updateNavigation()
{
    // Example: with n = 5, r = 0 disables first and prior and enables next and last, and r = 4
    // does the reverse; with n = 0 every action, the row actions too, is disabled.
    const int n = rowCount(), r = currentRow();
    const bool back = n > 0 && r > 0;
    const bool forward = n > 0 && r < n - 1;
    for (QAction* a : {m_navFirst, m_navPrior})
        if (a)
            a->setEnabled(back);
    for (QAction* a : {m_navNext, m_navLast})
        if (a)
            a->setEnabled(forward);
    for (QAction* a : m_navRowActions)
        a->setEnabled(n > 0);
}

RecordNavigatorBar::RecordNavigatorBar(RecordNavigator* navigator, ShowRow showRow, QWidget* parent)
    : QWidget(parent)
    , m_navigator(navigator)
    , m_showRow(std::move(showRow))
{
    setObjectName(QStringLiteral("DBNavigator1"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const struct
    {
        const char* name;
        const char* caption;
        Move to;
    } buttons[] = {
        {"btnFirst", "首项", First}, {"btnPrior", "前项", Prior}, {"btnNext", "后项", Next}, {"btnLast", "末项", Last}};
    for (const auto& b : buttons) {
        auto* button = new QPushButton(QString::fromUtf8(b.caption), this);
        button->setObjectName(QString::fromLatin1(b.name));
        // Not auto-default, so Enter pressed in an edit window does not press a navigation button.
        button->setAutoDefault(false);
        // The move kind is captured by value, so each button keeps its own target after the loop
        // ends.
        connect(button, &QPushButton::clicked, this, [this, to = b.to] { move(to); });
        layout->addWidget(button);
    }
}

void RecordNavigatorBar::move(Move to)
{
    // With no navigator or an empty list the buttons do nothing and showRow is not called.
    if (!m_navigator || m_navigator->rowCount() == 0)
        return;
    const int count = m_navigator->rowCount(), cur = m_navigator->currentRow();
    // The target is clamped, not rejected: Prior on row 0 gives -1 and shows row 0, and Next on
    // row 2 of 3 gives 3 and shows row 2, so showRow is still called at either end.
    const int target = to == First ? 0 : to == Prior ? cur - 1 : to == Next ? cur + 1 : count - 1;
    m_showRow(qBound(0, target, count - 1));
}
