#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

// The logged-in operator changes his own password.
class TfrmModPass : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmModPass(QWidget* parent = nullptr);

public slots:
    // "确定(&O)": tries the change and closes, whatever the outcome.
    void btnOkClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* lblOper;
    QLineEdit* edtOldPass;
    QLineEdit* edtNewPass;
    QLineEdit* edtAdjustPass;
};
