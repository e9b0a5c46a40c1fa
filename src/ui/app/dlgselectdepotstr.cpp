/*
 * A two-column check list for choosing depots. setItems ticks the entries that OperatorService
 * matches against the stored list. result() turns the ticked texts back into a stored list through
 * the same service. pick() loads the depot names, runs the dialog, and falls back to the current
 * list whenever nothing is chosen.
 */
#include "dlgselectdepotstr.h"

#include "app/appcontext.h"
#include "app/messenger.h"
#include "app/operatorservice.h"
#include "checklistbox.h"
#include "dispformpos.h"
#include "uiservices.h"

#include <QLabel>
#include <QVBoxLayout>

TDLGselectDepotSTR::TDLGselectDepotSTR(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("DLGselectDepotSTR"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    auto* prompt = new QLabel(QStringLiteral("请从以下列表中勾选所需项目："), this);
    prompt->setObjectName(QStringLiteral("Label1"));
    layout->addWidget(prompt);
    // Two columns; CheckListBox widens its cells to fill the dialog.
    clbItemList = new CheckListBox(2, this);
    clbItemList->setObjectName(QStringLiteral("clbItemList"));
    layout->addWidget(clbItemList, 1);
    layout->addLayout(UiServices::dialogButtonRow(this, QStringLiteral("确定"), QStringLiteral("取消")));
    resize(360, 300);
}

void TDLGselectDepotSTR::setItems(const QStringList& depots, const QString& current)
{
    clbItemList->setItems(depots);
    // The tick list is indexed like depots, and the loop runs over its own size, so a shorter list
    // leaves the remaining items unticked.
    const QList<bool> ticks = OperatorService::depotTicks(depots, current);
    for (int i = 0; i < ticks.size(); ++i)
        clbItemList->setChecked(i, ticks[i]);
}

QString TDLGselectDepotSTR::result() const
{
    return OperatorService::depotList(clbItemList->checkedTexts());
}

QString TDLGselectDepotSTR::pick(QWidget* parent, const QString& current)
{
    QStringList depots;
    // When the names cannot be loaded, the current list is returned unchanged without opening the
    // dialog.
    if (!OperatorService::depotNames(AppContext::current(), depots))
        return current;
    if (depots.isEmpty()) {
        ShowMess(noItemsText(), Messenger::Information);
        return current;
    }
    TDLGselectDepotSTR dlg(parent);
    dlg.setWindowTitle(title());
    dlg.setItems(depots, current);
    DispFormPos(&dlg, 1);
    // On "取消" or when the window is closed, the caller gets current back exactly as passed in.
    return dlg.exec() == QDialog::Accepted ? dlg.result() : current;
}
