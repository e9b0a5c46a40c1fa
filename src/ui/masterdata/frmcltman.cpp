/*
 * Runs one list window for partners, switching between clients and suppliers through setKind.
 * TMasterListBase builds the window and calls back here for the left panel, the SQL statement, the
 * editor, the delete question and the removal. A left list of salesmen or types narrows the
 * search: selecting a row there searches again. The current row becomes a PartnerLeftFilter, which
 * goes with the search type, search text and disabled check box to PartnerService::listSql.
 * Nothing is listed until setKind has run, because m_kind starts negative.
 */
#include "frmcltman.h"

#include "app/sysoptions.h"
#include "data/datagrid.h"
#include "data/gridservices.h"
#include "frmcltedit.h"
#include "gridrecords.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Fixed settings for the base window; searchItem 1 is the second entry, 名称, so searches go by name
// until the operator changes it.
MasterListTraits cltManTraits()
{
    MasterListTraits t;
    t.windowClass = QStringLiteral("TfrmCltMan");
    t.searchItems = {QStringLiteral("编  号"), QStringLiteral("名  称"), QStringLiteral("联系人"),
        QStringLiteral("地  址"), QStringLiteral("备  注")};
    t.searchItem = 1;
    t.disabledCaption = QStringLiteral("包含已停用");
    t.flagField = QStringLiteral("F_UseFlag");
    t.splitSizes = {180, 760};
    t.size = QSize(960, 560);
    return t;
}
} // namespace

TfrmCltMan::TfrmCltMan(QWidget* parent)
    : TMasterListBase(cltManTraits(), parent)
{
    buildUi();
    setFocusOrder({grid(), m_left, m_leftKind, searchType(), searchText(), disabledBox(), m_refresh, findButton()});
}

QWidget* TfrmCltMan::buildLeftPanel()
{
    // Left panel: value list, kind of list, refresh button.
    m_left = new QTableWidget(this);
    m_left->setObjectName(QStringLiteral("vleList"));
    m_left->setColumnCount(2);
    m_left->setHorizontalHeaderLabels({QStringLiteral("序号"), QStringLiteral("业务员")});
    m_left->horizontalHeader()->setStretchLastSection(true);
    m_left->verticalHeader()->hide();
    m_left->setColumnWidth(0, 40);
    m_left->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_left->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_left->setSelectionMode(QAbstractItemView::SingleSelection);
    // Guarded so the row changes made while fillLeftList rebuilds the list do not each start a
    // search.
    connect(m_left, &QTableWidget::currentCellChanged, this, [this] {
        if (m_reactToLeft)
            search();
    });
    m_leftKind = new QComboBox(this);
    m_leftKind->setObjectName(QStringLiteral("cbbListType"));
    m_leftKind->addItems({QStringLiteral("业务员"), QStringLiteral("类  型")});
    // Switching between salesmen and types rebuilds the list, selects row 0 and searches.
    connect(m_leftKind, &QComboBox::currentIndexChanged, this, &TfrmCltMan::fillLeftList);
    auto* refresh = new QPushButton(QStringLiteral("刷新列表"), this);
    refresh->setObjectName(QStringLiteral("btnRefreshList"));
    m_refresh = refresh;
    // Refills the left list (the button has no function of its own otherwise).
    connect(refresh, &QPushButton::clicked, this, &TfrmCltMan::fillLeftList);
    auto* leftPanel = new QWidget(this);
    auto* leftLayout = new QVBoxLayout(leftPanel);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(m_left, 1);
    leftLayout->addWidget(m_leftKind);
    leftLayout->addWidget(refresh);
    return leftPanel;
}

void TfrmCltMan::setKind(int kind)
{
    // m_kind is -1 only before the first call, so this tells the first setKind from a later
    // switch.
    const bool first = m_kind < 0;
    // Any kind other than Client is treated as Supplier, so m_kind always ends up as one of the
    // two.
    m_kind = kind == PartnerService::Client ? PartnerService::Client : PartnerService::Supplier;
    setWindowTitle(
        m_kind == PartnerService::Client ? QStringLiteral("客户资料管理") : QStringLiteral("供应商资料管理"));
    // The layout of the kind's grid key (the pop-up menu saves under it too).
    grid()->setColumns(GridRecords::designedColumns(gridKey(m_kind)));
    GridServices::loadLayout(grid(), gridKey(m_kind));
    // columnOf gives a negative number when the loaded layout has no F_BegPrice column; no amount
    // format is set then.
    if (const int c = grid()->columnOf(QStringLiteral("F_BegPrice")); c >= 0)
        grid()->setColumnDisplayFormat(c, context().opts().amountFormat());
    // The previous kind's menu is deleted before one is installed under the new grid key; on the
    // first call m_menu is null and delete does nothing.
    delete m_menu;
    m_menu = GridServices::installGridMenu(grid(), gridKey(m_kind));
    // The left list keeps its rows when the kind switches; it is filled the
    // first time and whenever the kind of list changes.
    if (first)
        fillLeftList();
    else
        search();
}

void TfrmCltMan::fillLeftList()
{
    // Index 1 of m_leftKind is 类型; any other index, including -1, lists salesmen.
    const int listKind = m_leftKind->currentIndex() == 1 ? PartnerLeftFilter::Type : PartnerLeftFilter::Salesman;
    // Turned off while rows are cleared and refilled, so setCurrentCell below does not search; it
    // goes back on only after the one search at the end.
    m_reactToLeft = false;
    m_left->setRowCount(0);
    const QStringList values = PartnerService::leftValues(m_kind, listKind);
    // One extra row on top for 全部. With values A and B: row 0 holds "0"/全部, row 1 "1"/A, row 2
    // "2"/B.
    m_left->setRowCount(int(values.size()) + 1);
    m_left->setItem(0, 0, new QTableWidgetItem(QStringLiteral("0")));
    m_left->setItem(0, 1, new QTableWidgetItem(QStringLiteral("全部")));
    for (int i = 0; i < values.size(); ++i) {
        m_left->setItem(i + 1, 0, new QTableWidgetItem(QString::number(i + 1)));
        m_left->setItem(i + 1, 1, new QTableWidgetItem(values.at(i)));
    }
    m_left->setCurrentCell(0, 1);
    // leftFilter reads this header title back to know which kind of list is shown.
    m_left->setHorizontalHeaderItem(1, new QTableWidgetItem(PartnerService::leftTitle(listKind)));
    // fillLeftList always ends in a search, which is how the first setKind lists records.
    search();
    m_reactToLeft = true;
}

PartnerLeftFilter TfrmCltMan::leftFilter() const
{
    PartnerLeftFilter f;
    // The list kind comes from the header text set by fillLeftList, not from the combo box. Any
    // other text, or no header item, means salesman.
    f.listKind = m_left->horizontalHeaderItem(1) && m_left->horizontalHeaderItem(1)->text() == QStringLiteral("类  型")
        ? PartnerLeftFilter::Type
        : PartnerLeftFilter::Salesman;
    // Row 0 (全部), or no current row, leaves the value empty.
    const int r = m_left->currentRow();
    if (r > 0 && m_left->item(r, 1))
        f.value = m_left->item(r, 1)->text();
    return f;
}

bool TfrmCltMan::listStatement(QString& sql, SqlParams& params) const
{
    // Before setKind, m_kind is -1 and no statement is built.
    if (m_kind < 0)
        return false;
    // PartnerService::listSql fills params alongside the SQL text it returns.
    sql = PartnerService::listSql(
        m_kind, searchType()->currentIndex(), searchText()->text(), disabledBox()->isChecked(), leftFilter(), params);
    return true;
}

std::unique_ptr<QDialog> TfrmCltMan::makeEditor(bool editCurrent)
{
    // The editor gets this window both as its record navigator and as its parent.
    return std::make_unique<TfrmCltEdit>(
        m_kind, editCurrent ? TfrmCltEdit::Edit : TfrmCltEdit::NewFromList, this, this);
}

QString TfrmCltMan::deleteQuestion(const QSqlRecord& row) const
{
    return PartnerService::deleteQuestion(m_kind, row.value(QStringLiteral("F_Name")).toString());
}

ServiceResult TfrmCltMan::removeRecord(const QSqlRecord& row)
{
    // Removal goes by the row's F_ID, while the question shown before it uses F_Name.
    return PartnerService::remove(row.value(QStringLiteral("F_ID")).toLongLong(), context());
}

QString TfrmCltMan::templateName() const
{
    // Template and export names follow the kind, like the grid key.
    return m_kind == PartnerService::Client ? QStringLiteral("frcltMan") : QStringLiteral("frSupMan");
}

QString TfrmCltMan::exportName() const
{
    return m_kind == PartnerService::Client ? QStringLiteral("客户资料列表") : QStringLiteral("供应商资料列表");
}
