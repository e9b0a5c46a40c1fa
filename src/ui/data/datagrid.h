#pragma once

#include "data/export/exporttable.h"
#include "data/gridlayout.h"
#include "data/querycursor.h"
#include "data/sqlparams.h"
#include "gridmodel.h"

#include <QHash>
#include <QStringList>
#include <QWidget>

class QTableView;
class GridFooterModel;
class DgCellDelegate;
class DgHeaderView;
struct GridPrintColumn;

// The data grid of every list: a table over a result with a footer row (sums or
// fixed texts in the column's format on a light-blue ground), centred titles (in
// two rows when columns carry upper titles: adjacent shown columns with the same
// upper title share one cell above their own titles, and the title of a column
// without one takes both rows),
// per-column alignment, read-only and editable columns, title-click sorting with
// up/down markers, ellipsis buttons in chosen columns, and row colours. Cells
// are edited in place (document lines): numbers and dates are read strictly,
// an edit can be posted or dropped from outside, and Enter is reported after
// the edit it ends. Columns are addressed by index (in display order) or by
// field name; field names match without regard to case. Columns built in code
// (not read from a stored layout) are shown wide enough for their title and the
// text of their first rows, up to a limit; stored widths are kept as stored.
class DataGrid : public QWidget
{
    Q_OBJECT

public:
    enum Marker { NoMarker, UpMarker, DownMarker };
    // Which sort the up marker means: most lists sort descending first.
    enum SortPairing { UpIsDescending, UpIsAscending };

    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    // Columns, in display order.
    void setColumns(const QList<GridColumnDef>& columns);
    QList<GridColumnDef> columns() const; // with the widths and order the user left
    int addColumn(const GridColumnDef& column);
    void removeColumn(int column);
    int columnCount() const;
    int columnOf(const QString& fieldName) const;
    GridColumnDef column(int column) const;
    void setColumn(int column, const GridColumnDef& def);
    void setColumnVisible(int column, bool visible);
    bool isColumnVisible(int column) const;
    void setColumnReadOnly(int column, bool readOnly);
    void setColumnCaption(int column, const QString& caption);
    void setColumnDisplayFormat(int column, const QString& format);
    void setColumnFooter(int column, int footerType, const QString& value = {});
    void setColumnUpperTitle(int column, const QString& upperTitle);
    // Whether the titles take two rows (some shown column has an upper title).
    bool hasTwoTitleRows() const;
    // In the header's viewport: the cell of a column's own title, and the upper cell
    // over its group (empty when the column is hidden or has no upper title).
    QRect titleRect(int column) const;
    QRect upperTitleRect(int column) const;
    // A column hidden for lack of a right: it stays hidden whatever its visibility is
    // set to, the column chooser shows it unticked and disabled, and the layout is
    // saved with the visibility it would have had (layoutColumns).
    void setColumnLocked(int column, bool locked);
    bool isColumnLocked(int column) const;
    // columns() as the layout saver writes them.
    QList<GridColumnDef> layoutColumns() const;

    // Rows
    // Opens the select on the data module's connection; rows are read as the view
    // needs them. On failure shows "打开操作失败，请检查数据连接... " and returns false.
    bool openQuery(const QString& sql, const SqlParams& params = {});
    // The same for a select a core service opened (a null cursor: the open failed).
    bool openCursor(std::unique_ptr<QueryCursor> cursor, const QString& error = {});
    // In-memory rows (document lines): fields name the values in each row.
    void setRows(const QStringList& fields, const QList<QVariantList>& rows = {});
    void clear();
    bool isOpen() const;
    // Rows read so far; fetchAll() reads the rest (sums, export, sorting do it themselves).
    int rowCount() const;
    void fetchAll();
    int appendRow(const QVariantList& values = {});
    bool removeRow(int row);

    int currentRow() const;
    void setCurrentRow(int row);
    // The current cell's column (model index, -1 none) and moving to a cell.
    int currentColumn() const;
    void setCurrentCell(int row, int column);
    QVariant value(int row, const QString& fieldName) const;
    bool setValue(int row, const QString& fieldName, const QVariant& value);
    // The current row's value of a field.
    QVariant fieldValue(const QString& fieldName) const;

    // Behaviour
    void setEditable(bool editable);
    bool isEditable() const;
    void setRowSelect(bool wholeRows);
    // Shows an ellipsis button in the columns of these fields on every row, and in
    // the cell editor when such a column is edited; a click emits ellipsisClicked.
    void setEllipsisFields(const QStringList& fieldNames);
    void setEllipsisField(const QString& fieldName) { setEllipsisFields({fieldName}); }
    QStringList ellipsisFields() const { return m_ellipsisFields; }
    bool hasEllipsis(int column) const;
    // How typed text is read back into a field (numbers and dates strictly).
    void setFieldType(const QString& fieldName, GridModel::FieldType type);

    // Cell editing.
    bool isEditing() const;
    // Posts the open cell editor. False when its text was refused (the message has
    // been shown and the cell keeps its value); true when there was nothing to post.
    bool commitEdit();
    // Closes the open cell editor without keeping what was typed.
    void cancelEdit();
    // The message for text a number or date cell refuses, naming the column.
    static QString refusedText(const QString& caption, const QString& text, GridModel::FieldType type);
    void setRowColorHook(GridModel::RowColorHook hook);
    void setSortPairing(SortPairing pairing) { m_pairing = pairing; }
    // Off: a title click only emits titleClicked, for lists that order their rows in the query.
    void setSortOnTitleClick(bool on) { m_sortOnTitle = on; }
    // Shows a marker on a column without sorting (NoMarker clears it).
    void setSortMarker(int column, Marker marker);

    // What a click on a column title does: the marker turns up (or down when up
    // shows) and the rows are sorted; "mem" columns only change the marker.
    void sortByTitle(int column);
    Marker sortMarker(int column) const;

    // Footer
    double footerSum(int column);
    QString footerText(int column);

    // The visible columns in display order and every row as shown, for the export.
    ExportTable exportTable();
    // The visible columns in display order as the grid printer prints them, with
    // their titles, widths, alignment and footer texts.
    QList<GridPrintColumn> printColumns();
    // The grid printer on this grid (title, fitting 0 or 1, footer key, page-header text).
    bool print(const QString& title, int fitting, const QString& footerKey, const QString& pageHeaderText);

    QTableView* view() const { return m_view; }
    QTableView* footerView() const { return m_footer; }
    GridModel* model() const { return m_model; }

signals:
    void currentRowChanged(int row);
    void ellipsisClicked(int row, const QString& fieldName);
    void titleClicked(int column);
    // Enter in the rows: at once when no cell is edited, else after the edit it ends
    // has been posted (not when the typed text was refused).
    void enterPressed();
    // An operator's edit changed a cell (setValue does not emit it).
    void cellEdited(int row, const QString& fieldName);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class DgCellDelegate;
    friend class DgTableView;
    void applyViewColumns();
    // The width a column is shown at: a stored layout's as stored; a column built
    // in code at least its given width, wider where its title, the text of its
    // first rows or its footer need it, up to a limit.
    int fittedWidth(int column) const;
    void fitFooterWidths();
    void syncFooterWidths();
    void onSectionMoved();
    void onEditRefused(int row, int column, const QString& text, GridModel::FieldType type);
    void showRefusal();
    void enterInEditor();
    void finishEnter();

    GridModel* m_model;
    GridFooterModel* m_footerModel;
    QTableView* m_view;
    DgHeaderView* m_header;
    QTableView* m_footer;
    QWidget* m_footerSpacer;
    DgCellDelegate* m_delegate;
    QStringList m_ellipsisFields;
    QHash<QString, bool> m_locked; // lower-case field name -> the visibility it would have
    QString m_pendingRefusal; // shown once the editor that caused it has closed
    bool m_closingEditor = false;
    bool m_enterRefused = false;
    SortPairing m_pairing = UpIsDescending;
    int m_markerColumn = -1;
    Marker m_marker = NoMarker;
    bool m_applying = false;
    bool m_sortOnTitle = true;
};
