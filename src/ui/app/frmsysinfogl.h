#pragma once

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QSpinBox;

// The system options: decimals, costing method, stock and price options, barcode
// input, print rows and the user-defined field captions.
class TfrmSysInfoGl : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSysInfoGl(QWidget* parent = nullptr);

    static QString savedText() { return QStringLiteral("当前软件设置更改成功！"); }

public slots:
    // "确定": saves and closes; false (window stays open) when the save failed.
    bool btnOkClick();

    static QString notNumberText(const QString& field, int low, int high);
    static QString outOfRangeText(const QString& field, int low, int high);

private:
    // A whole-number box. It shows the stored value as it is, also one outside the
    // range the operator may choose from, so that saving an untouched box keeps it.
    struct WholeBox
    {
        QSpinBox* box = nullptr;
        QString field; // named when the box's text is refused
        int low = 0;
        int high = 0;
        int stored = 0;
    };
    static void showWhole(WholeBox& w, int stored);
    // The box's value; false (the box refused with a message and focused) when its
    // text is not a whole number in range and not the stored value either.
    static bool readWhole(const WholeBox& w, int* value);

    void loadValues();

    QSpinBox* rceAmount;
    QSpinBox* rcePrice;
    QSpinBox* rceTotal;
    QButtonGroup* m_mode;
    QCheckBox* cbB1;
    QCheckBox* cbB2;
    QCheckBox* cbB3;
    QCheckBox* cbB4;
    QCheckBox* cbTM;
    QSpinBox* rsPrintNum;
    WholeBox m_amount, m_price, m_total, m_printNum;
    QCheckBox* m_fieldShown[11];
    QLineEdit* m_fieldCaption[11];
};
