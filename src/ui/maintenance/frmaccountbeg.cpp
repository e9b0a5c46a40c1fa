#include "frmaccountbeg.h"

#include "app/appcontext.h"
#include "app/clock.h"
#include "app/messenger.h"
#include "app/taskrunner.h"
#include "app/uiservices.h"
#include "maintenance/carryforward.h"

#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <memory>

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

    QHBoxLayout* buttons = UiServices::workButtonRow(this, &btnOK);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    buttons->insertWidget(1, btnCancel);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &TFrmAccountBeg::btnOKClick);
    // 取消 shows only while the carry-forward runs; its steps come as progress.
    m_runner = new TaskRunner(this, nullptr, btnCancel);
    connect(m_runner, &TaskRunner::progressed, this, [this](qint64 done, qint64) { showSteps(done); });
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TFrmAccountBeg::showEvent(QShowEvent* event)
{
    if (!event->spontaneous())
        dtpDate->setDateTime(Clock::now());
    QDialog::showEvent(event);
}

bool TFrmAccountBeg::busy() const
{
    return m_runner->busy();
}

void TFrmAccountBeg::reject()
{
    // A cancel before the commit ends the run at once; a commit in progress
    // finishes first and the window stays until it has.
    if (m_runner->busy()) {
        m_runner->cancel();
        if (m_runner->busy())
            return;
    }
    QDialog::reject();
}

void TFrmAccountBeg::showSteps(qint64 done)
{
    for (int i = 0; i < 4; ++i)
        m_ticks[i]->setVisible(i < done);
}

void TFrmAccountBeg::btnOKClick()
{
    if (m_runner->busy())
        return;
    // The refusal and the question here; the work on a worker, which cannot ask.
    if (CarryForward(AppContext::current()).ask() != ServiceResult::Done)
        return;
    btnOK->setEnabled(false); // stays so until the window is closed
    const QDate date = dtpDate->date();
    auto result = std::make_shared<ServiceResult>(ServiceResult::Failed);
    QPointer<TFrmAccountBeg> self(this);
    const TaskOutcome outcome = m_runner->run([date, result](TaskControl& control) {
        CarryForward cf(control.context());
        *result = cf.run(date, [&control](int step) { control.setProgress(step, 4); });
        // Shown by the window once the run is over.
        if (*result == ServiceResult::Done)
            ShowMess(CarryForward::doneText(), Messenger::Information);
        else if (*result == ServiceResult::Failed && !cf.errorString().isEmpty())
            ShowMess(cf.errorString(), Messenger::Error);
    });
    if (!self)
        return;
    if (outcome.status == TaskOutcome::NoConnection)
        ShowMess(outcome.error, Messenger::Error);
    if (outcome.status == TaskOutcome::Finished && *result == ServiceResult::Done) {
        showSteps(4);
        return;
    }
    // Rolled back or cancelled: no step is done. Only a cancelled run may be
    // started again from this window.
    showSteps(0);
    if (outcome.status == TaskOutcome::Cancelled)
        btnOK->setEnabled(true);
}
