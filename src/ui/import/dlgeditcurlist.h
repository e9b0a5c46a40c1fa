#pragma once

#include <QDialog>

class QLineEdit;

// "批量修改当前列": asks for the value that the selected rows of one column of the
// import preview take.
class TDLGeditCurList : public QDialog
{
    Q_OBJECT
public:
    explicit TDLGeditCurList(QWidget* parent = nullptr);
    QLineEdit* edit() const { return m_edit; }
    // The text when confirmed, an empty text when cancelled.
    static QString ask(QWidget* parent);

private:
    QLineEdit* m_edit;
};
