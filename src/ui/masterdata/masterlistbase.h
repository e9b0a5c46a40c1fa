#pragma once

#include "app/servicecontext.h"
#include "data/sqlparams.h"
#include "recordnavigator.h"

#include <QList>
#include <QSize>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class DataGrid;
class QCheckBox;
class QComboBox;
class QDialog;
class QKeySequence;
class QLabel;
class QLineEdit;
class QToolButton;

// What sets one master-data list apart from the others: fixed when the window is made.
struct MasterListTraits
{
    QString windowClass; // the objectName
    QStringList searchItems; // "查询类型"
    int searchItem = 1; // chosen at first
    QString disabledCaption; // the check box that lists disabled rows too
    QString disabledName = QStringLiteral("CheckBox1");
    QString flagField; // rows whose flag is set are drawn red on the button face
    // Delete and the navigation keys act on the grid only (they mean something in the search boxes).
    bool gridScopedKeys = false;
    bool multiSelect = false; // several rows can be selected at once
    QList<int> splitSizes; // the left panel and the list, when there is a left panel
    QSize size;
};

// The design the master-data list windows share: tool bar, search bar, list
// grid with its navigation, record count, and the new/edit/delete, print and
// export handlers. A window supplies its statement, dialogs, delete and names
// through the hooks below; its constructor calls buildUi().
class TMasterListBase : public QWidget, public GridRecordNavigator
{
    Q_OBJECT
public:
    DataGrid* grid() const { return m_grid; }
    QComboBox* searchType() const { return m_combo; }
    QLineEdit* searchText() const { return m_edit; }
    QString countText() const;

    // Runs the window's statement and moves to the first row.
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
    TMasterListBase(const MasterListTraits& traits, QWidget* parent);

    void buildUi();
    void keyPressEvent(QKeyEvent* event) override;
    DataGrid* navigatorGrid() const override { return m_grid; }
    void updateCount();
    QCheckBox* disabledBox() const { return m_disabled; }
    QToolButton* findButton() const { return m_find; }
    // Sets the Tab order of the widgets given, in that order.
    void setFocusOrder(const QList<QWidget*>& order);
    static const ServiceContext& context();

    // Hooks.
    // The panel left of the list (a tree or a value list), or none.
    virtual QWidget* buildLeftPanel() { return nullptr; }
    // A widget before the search type, or none.
    virtual QWidget* buildSearchLead() { return nullptr; }
    // A widget beside the search text (a drop-down of values), or none.
    virtual QWidget* buildSearchChoice() { return nullptr; }
    virtual void searchTypeChanged(int item);
    // The list statement; false when there is nothing to search yet.
    virtual bool listStatement(QString& sql, SqlParams& params) const = 0;
    virtual QString listGridKey() const = 0;
    virtual QString templateName() const = 0;
    virtual QString exportName() const = 0;
    // The edit dialog: a new record, or the current row's.
    virtual std::unique_ptr<QDialog> makeEditor(bool editCurrent) = 0;
    // A refusal shown before the question (false: the row is not deleted).
    virtual bool mayDelete(const QSqlRecord&) { return true; }
    virtual QString deleteQuestion(const QSqlRecord& row) const = 0;
    // Deletes the row; anything but Done has been shown.
    virtual ServiceResult removeRecord(const QSqlRecord& row) = 0;

private:
    QAction* addToolAction(
        const char* name, const char* text, const QKeySequence& key, bool gridKey, const std::function<void()>& slot);

    const MasterListTraits m_traits;
    DataGrid* m_grid = nullptr;
    QComboBox* m_combo = nullptr;
    QLineEdit* m_edit = nullptr;
    QCheckBox* m_disabled = nullptr;
    QToolButton* m_find = nullptr;
    QLabel* m_count = nullptr;
    QWidget* m_toolBar = nullptr;
};
