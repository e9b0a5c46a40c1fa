#pragma once

#include "log/operationloglist.h"

#include <QHash>
#include <QWidget>

class DataGrid;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QToolButton;
class TickDateEdit;
struct Document;

// The operation log: who did what and when, filtered by dates, operator, kind
// and object, in a read-only grid that prints and exports like a report. A
// document entry shows the version it kept beside the document as it is now
// (or "已删除"); the administrator can bring a deleted document back.
class TFrmOperLog : public QWidget
{
    Q_OBJECT
public:
    explicit TFrmOperLog(QWidget* parent = nullptr);

    // What the panel holds, as the log's filter.
    OperationLog::Filter filter() const;
    // Reads the log for the filter; false when it could not (message shown).
    bool tbQueryClick();
    bool printClick();
    QString tbExportClick(); // the file written, empty when none
    // Restores the deleted document of the current entry; true when it was saved.
    bool tbRestoreClick();

    // The entry of the grid's current row; nullptr when none.
    const OperationLog::Entry* currentEntry() const;
    DataGrid* grid() const { return m_grid; }

    static QString deletedText() { return QStringLiteral("已删除"); }
    static QString restoredText(const QString& code);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildUi();
    bool handleKey(QKeyEvent* event);
    QWidget* buildPanel();
    void fillOperators();
    void showEntry();
    void showDocument(QLabel* header, DataGrid* lines, const Document* doc, const QString& text);
    DataGrid* makeLineGrid(const QString& name);

    int currentIndex() const; // in m_entries, -1 when none

    QList<OperationLogList::Row> m_entries; // a kept state is read when its entry is chosen
    QHash<qint64, int> m_byId; // entry id -> index in m_entries

    QToolButton *tbQuery = nullptr, *tbPrint = nullptr, *tbExport = nullptr, *tbRestore = nullptr, *tbExit = nullptr;
    TickDateEdit* dtpFromDate = nullptr;
    TickDateEdit* dtpToDate = nullptr;
    QComboBox* cbbOperator = nullptr;
    QComboBox* cbbKind = nullptr;
    QLineEdit* edtObject = nullptr;
    DataGrid* m_grid = nullptr;
    QGroupBox* gbVersion = nullptr;
    QGroupBox* gbCurrent = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblCurrent = nullptr;
    DataGrid* gridVersion = nullptr;
    DataGrid* gridCurrent = nullptr;
    QLabel* lblCount = nullptr;
};
