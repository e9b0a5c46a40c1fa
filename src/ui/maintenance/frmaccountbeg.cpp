#include "frmaccountbeg.h"

#include "app/appcontext.h"
#include "app/clock.h"
#include "app/messenger.h"
#include "app/uiservices.h"
#include "maintenance/carryforward.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QThread>
#include <QVBoxLayout>

TFrmAccountBeg::TFrmAccountBeg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrmAccountBeg"));
    setWindowTitle(QStringLiteral("本期数据结转"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
        | Qt::WindowCloseButtonHint);

    auto* layout = new QVBoxLayout(this);
    auto* head = new QLabel(QStringLiteral("数据结转需要经过以下几个步骤："), this);
    head->setObjectName(QStringLiteral("lblHead"));
    QFont f = head->font();
    f.setBold(true);
    head->setFont(f);
    layout->addWidget(head);

    auto* steps = new QGridLayout;
    const QString captions[4] = {QStringLiteral("1.数据完整性检查；"), QStringLiteral("2.数据初始；"),
        QStringLiteral("3.删除所有单据；"), QStringLiteral("4.数据完整性检查；")};
    for (int i = 0; i < 4; ++i) {
        auto* step = new QLabel(captions[i], this);
        step->setObjectName(QStringLiteral("lblStep%1").arg(i + 1));
        auto* tick = new QLabel(QStringLiteral("✔"), this);
        tick->setObjectName(QStringLiteral("imgTick%1").arg(i + 1));
        tick->setStyleSheet(QStringLiteral("color: #1a8a1a; font-weight: bold;"));
        // The mark keeps its place while hidden, so the window does not jump.
        QSizePolicy keep = tick->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        tick->setSizePolicy(keep);
        tick->setVisible(false);
        m_ticks[i] = tick;
        steps->addWidget(tick, i, 0);
        steps->addWidget(step, i, 1);
    }
    steps->setColumnStretch(1, 1);
    layout->addLayout(steps);

    auto* dateRow = new QHBoxLayout;
    auto* dateLabel = new QLabel(QStringLiteral("结转日期：至"), this);
    dtpDate = new QDateTimeEdit(this);
    dtpDate->setObjectName(QStringLiteral("dtpDate"));
    dtpDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dtpDate->setCalendarPopup(true);
    dateLabel->setBuddy(dtpDate);
    dateRow->addWidget(dateLabel);
    dateRow->addWidget(dtpDate);
    dateRow->addStretch(1);
    layout->addLayout(dateRow);

    auto* note = new QLabel(CarryForward::note(), this);
    note->setObjectName(QStringLiteral("lblNote"));
    note->setWordWrap(true);
    note->setMinimumWidth(360);
    layout->addWidget(note);

    layout->addLayout(UiServices::workButtonRow(this, &btnOK));
    connect(btnOK, &QPushButton::clicked, this, &TFrmAccountBeg::btnOKClick);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TFrmAccountBeg::showEvent(QShowEvent* event)
{
    if (!event->spontaneous())
        dtpDate->setDateTime(Clock::now());
    QDialog::showEvent(event);
}

void TFrmAccountBeg::btnOKClick()
{
    if (ShowMess(CarryForward::confirmText(), Messenger::Question) != Messenger::Yes)
        return;
    btnOK->setEnabled(false); // stays so until the window is closed
    const QDate date = dtpDate->date();
    CarryForward cf(AppContext::current());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ServiceResult r = cf.run(date, [this](int step) {
        if (step == 4)
            QThread::msleep(110); // after the commit: nobody waits on this pause
        m_ticks[step - 1]->setVisible(true);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    QApplication::restoreOverrideCursor();
    if (r == ServiceResult::Done) {
        ShowMess(CarryForward::doneText(), Messenger::Information);
        return;
    }
    // Rolled back: no step is done.
    for (QLabel* t : m_ticks)
        t->setVisible(false);
    if (r == ServiceResult::Failed && !cf.errorString().isEmpty())
        ShowMess(cf.errorString(), Messenger::Error);
}
