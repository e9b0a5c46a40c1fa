#pragma once

#include <QDialog>

class QDateTimeEdit;
class QLabel;
class QPushButton;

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

protected:
    void showEvent(QShowEvent* event) override;

private:
    QDateTimeEdit* dtpDate = nullptr;
    QPushButton* btnOK = nullptr;
    QLabel* m_ticks[4] = {};
};
