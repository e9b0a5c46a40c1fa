/*
 * Runs the employee list window on TMasterListBase, with columns and grid key from
 * EmployeeService. Some search types use a drop-down of choices instead of the text box.
 * searchTypeChanged swaps which one is shown, and listStatement reads the value from the same one.
 * The constructor lists at once, and showEvent updates the count when the window is shown.
 */
#include "frmempman.h"

#include "data/datagrid.h"
#include "data/gridservices.h"
#include "frmempedit.h"
#include "masterdata/employeeservice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShowEvent>
#include <QToolButton>

namespace {
// Copies each column seed from EmployeeService into a grid column definition, keeping the order.
QList<GridColumnDef> empManColumns()
{
    QList<GridColumnDef> out;
    for (const GridColumnSeed& s : EmployeeService::gridColumns()) {
        GridColumnDef d;
        d.fieldName = s.field;
        d.caption = s.caption;
        d.width = s.width;
        d.visible = s.visible;
        d.footerType = s.footerType;
        d.footerValue = s.footerValue;
        d.alignment = s.alignment;
        out << d;
    }
    return out;
}

MasterListTraits empManTraits()
{
    MasterListTraits t;
    t.windowClass = QStringLiteral("TfrmEmpMan");
    t.searchItems = {QStringLiteral("编  号"), QStringLiteral("姓  名"), QStringLiteral("性  别"),
        QStringLiteral("部  门"), QStringLiteral("职  务"), QStringLiteral("备  注")};
    // The default search is by name.
    t.searchItem = EmployeeService::ByName;
    t.disabledCaption = QStringLiteral("包含已离职");
    t.flagField = QStringLiteral("F_Flag"); // employees who have left
    t.gridScopedKeys = true;
    t.size = QSize(860, 520);
    return t;
}
} // namespace

TfrmEmpMan::TfrmEmpMan(QWidget* parent)
    : TMasterListBase(empManTraits(), parent)
{
    setWindowTitle(QStringLiteral("员工资料管理"));
    buildUi();
    setFocusOrder({grid(), searchType(), searchText(), m_choice, disabledBox(), findButton()});
    grid()->setColumns(empManColumns());
    GridServices::loadLayout(grid(), EmployeeService::gridKey());
    m_menu = GridServices::installGridMenu(grid(), EmployeeService::gridKey());
    search();
}

QWidget* TfrmEmpMan::buildSearchChoice()
{
    m_choice = new QComboBox(this);
    m_choice->setObjectName(QStringLiteral("ComboBox2"));
    m_choice->setMinimumWidth(120);
    // Hidden until a search type uses the drop-down; watched so Enter in it searches.
    m_choice->hide();
    m_choice->installEventFilter(this);
    return m_choice;
}

void TfrmEmpMan::searchTypeChanged(int item)
{
    const bool dropDown = EmployeeService::usesDropDown(item);
    {
        // Signals blocked so clearing and refilling trigger nothing connected to the box.
        const QSignalBlocker block(m_choice);
        m_choice->clear();
        if (dropDown)
            m_choice->addItems(EmployeeService::searchChoices(context(), item));
        // No choice is preselected, so the box starts empty.
        m_choice->setCurrentIndex(-1);
    }
    // The text box is cleared on every switch, so old text never goes with a new search type.
    searchText()->clear();
    m_choice->setVisible(dropDown);
    searchText()->setVisible(!dropDown);
}

bool TfrmEmpMan::listStatement(QString& sql, SqlParams& params) const
{
    const int item = searchType()->currentIndex();
    // The value comes from whichever control the type uses, matching what searchTypeChanged shows.
    const QString value = EmployeeService::usesDropDown(item) ? m_choice->currentText() : searchText()->text();
    sql = EmployeeService::listSql(item, value, disabledBox()->isChecked(), params);
    return true;
}

QString TfrmEmpMan::listGridKey() const
{
    return EmployeeService::gridKey();
}

QString TfrmEmpMan::templateName() const
{
    return EmployeeService::templateName();
}

std::unique_ptr<QDialog> TfrmEmpMan::makeEditor(bool editCurrent)
{
    return std::make_unique<TfrmEmpEdit>(editCurrent ? TfrmEmpEdit::Edit : TfrmEmpEdit::New, this, this);
}

QString TfrmEmpMan::deleteQuestion(const QSqlRecord& row) const
{
    return EmployeeService::deleteQuestion(row.value(QStringLiteral("F_Name")).toString());
}

ServiceResult TfrmEmpMan::removeRecord(const QSqlRecord& row)
{
    return EmployeeService::remove(context(), row.value(QStringLiteral("F_ID")).toLongLong());
}

bool TfrmEmpMan::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_choice && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter in the drop-down searches and is consumed; other keys go on to the base filter.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            search();
            return true;
        }
    }
    return TMasterListBase::eventFilter(watched, event);
}

void TfrmEmpMan::showEvent(QShowEvent* event)
{
    // The list was filled when the window was made, before anyone listened.
    if (!event->spontaneous())
        updateCount();
    TMasterListBase::showEvent(event);
}
