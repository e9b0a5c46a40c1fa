#pragma once

#include <QListWidget>

// A check list whose items run left to right in a fixed number of columns.
class CheckListBox : public QListWidget
{
    Q_OBJECT
public:
    explicit CheckListBox(int columns, QWidget* parent = nullptr);

    // Replaces the items; each carries `data` (same index) as its Qt::UserRole value.
    void setItems(const QStringList& texts, const QStringList& data = {});
    void setChecked(int row, bool checked);
    bool isChecked(int row) const;
    void setAllChecked(bool checked);
    // Texts (or data values) of the ticked items, in list order.
    QStringList checkedTexts() const;
    QStringList checkedData() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateGrid();

    int m_columns;
};
