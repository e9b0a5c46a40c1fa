#pragma once

#include <QDate>
#include <QWidget>

class QCheckBox;
class QDateEdit;

// A date picker with a tick box: the date counts only while the box is ticked.
class TickDateEdit : public QWidget
{
    Q_OBJECT
public:
    explicit TickDateEdit(QWidget* parent = nullptr);

    bool isChecked() const;
    void setChecked(bool checked);
    QDate date() const;
    void setDate(const QDate& date);
    // The date when ticked, else an invalid date.
    QDate checkedDate() const;

    QCheckBox* tickBox() const { return m_tick; }
    QDateEdit* dateEdit() const { return m_edit; }

private:
    QCheckBox* m_tick;
    QDateEdit* m_edit;
};
