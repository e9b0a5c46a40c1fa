/*
 * A dialog that lists every column of a DataGrid with a check box for its visibility and, on OK,
 * writes the ticked states back to the grid. Items are created in column order, so list row i
 * stands for grid column i, and applyToGrid depends on that pairing. Locked columns are shown
 * disabled and are skipped when applying.
 */
#include "frmdispfieldxz.h"

#include "datagrid.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TFrmDispFieldXZ::TFrmDispFieldXZ(DataGrid* grid, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_grid(grid)
    , m_list(new QListWidget(this))
    , m_ok(new QPushButton(QStringLiteral("确定"), this))
    , m_cancel(new QPushButton(QStringLiteral("取消"), this))
{
    setObjectName(QStringLiteral("TFrmDispFieldXZ"));
    setWindowTitle(QStringLiteral("字段列表"));
    m_list->setObjectName(QStringLiteral("CheckListBox1"));
    m_ok->setObjectName(QStringLiteral("btnOK"));
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    m_ok->setDefault(true);

    for (int i = 0; i < grid->columnCount(); ++i) {
        const GridColumnDef c = grid->column(i);
        // Columns under an upper title are told apart by it ("期初结存数量", "期末结存数量").
        auto* item = new QListWidgetItem(GridTitles::combined(c.upperTitle, c.caption), m_list);
        // A column hidden for lack of a right is listed but cannot be ticked.
        if (grid->isColumnLocked(i))
            item->setFlags(Qt::ItemIsUserCheckable);
        else
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        // The box starts from the column's current visibility, so OK without changes leaves the
        // grid as it was.
        item->setCheckState(c.visible ? Qt::Checked : Qt::Unchecked);
    }

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    auto* lay = new QHBoxLayout(this);
    lay->addWidget(m_list, 1);
    lay->addLayout(buttons);
    resize(300, 360);

    connect(m_ok, &QPushButton::clicked, this, &TFrmDispFieldXZ::accept);
    connect(m_cancel, &QPushButton::clicked, this, &TFrmDispFieldXZ::reject);
}

void TFrmDispFieldXZ::applyToGrid()
{
    // The smaller count keeps both item(i) and the grid's column i in range if the grid's column
    // count changed while the dialog was open.
    const int n = qMin(m_list->count(), m_grid->columnCount());
    for (int i = 0; i < n; ++i) {
        // A locked column is left alone whatever its box shows, so a column hidden for lack of a
        // right stays hidden.
        if (m_grid->isColumnLocked(i))
            continue;
        const bool on = m_list->item(i)->checkState() == Qt::Checked;
        // Only columns whose visibility actually differs are touched.
        if (m_grid->isColumnVisible(i) != on)
            m_grid->setColumnVisible(i, on);
    }
}

void TFrmDispFieldXZ::accept()
{
    // The grid is updated before QDialog::accept, so it already shows the new columns when exec
    // returns Accepted.
    applyToGrid();
    QDialog::accept();
}
