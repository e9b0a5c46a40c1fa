#pragma once

#include <QDialog>

class QDateTimeEdit;
class QLabel;
class QPushButton;
class TaskRunner;

// The period-end carry-forward window (action 108): the date, the four steps
// with their tick marks, "确定" and "关闭". The work itself is CarryForward's.
class TFrmAccountBeg : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmAccountBeg(QWidget* parent = nullptr);

    // Tick mark of step 1 to 4 (shown once the step is done).
    QLabel* tick(int step) const { return m_ticks[step - 1]; }

public slots:
    void btnOKClick();
    // While the carry-forward runs: cancels it (until its commit) and the window stays.
    void reject() override;

public:
    bool busy() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The steps done so far get their mark.
    void showSteps(qint64 done);

    QDateTimeEdit* dtpDate = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    TaskRunner* m_runner = nullptr;
    QLabel* m_ticks[4] = {};
};
