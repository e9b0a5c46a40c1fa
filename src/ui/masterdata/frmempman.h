#pragma once

#include "recordnavigator.h"

#include <QWidget>

class DataGrid;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;

// "员工资料管理": the employee list.
class TfrmEmpMan : public QWidget, public GridRecordNavigator
{
    Q_OBJECT
public:
    explicit TfrmEmpMan(QWidget* parent = nullptr);

    DataGrid* grid() const { return m_grid; }
    QComboBox* searchType() const { return m_combo; }
    QLineEdit* searchText() const { return m_edit; }
    QComboBox* searchChoice() const { return m_choice; }
    QCheckBox* includeLeft() const { return m_left; }
    QString countText() const;

    void search() override;
    void tbNewClick();
    void tbEditClick();
    void tbDelClick();
    void tbPrintClick();
    void tbSetClick();
    void tbExportClick();
    void saveLayout();

signals:
    void countChanged(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    DataGrid* navigatorGrid() const override { return m_grid; }

private:
    void searchTypeChanged(int item);
    void updateCount();

    DataGrid* m_grid;
    QComboBox* m_combo;
    QLineEdit* m_edit;
    QComboBox* m_choice;
    QCheckBox* m_left;
    QLabel* m_count;
    QMenu* m_menu = nullptr;
};
