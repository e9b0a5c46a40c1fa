#pragma once

#include "data/gridlayout.h"
#include "data/querycursor.h"
#include "data/sqlparams.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QStringList>
#include <functional>
#include <memory>

// The rows of a data grid and its columns. Rows come from a query, read forward
// in batches as the view needs them (SQLite cannot tell the row count up front),
// or are held in memory and edited in place (document lines). Each model column
// is one grid column bound to a field by name, matched without regard to case
// because PostgreSQL returns names in lower case.
class GridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // Colours a row: set text and/or background; leave them invalid for the default.
    using RowColorHook = std::function<void(int row, QColor& text, QColor& background)>;
    // How typed text is read back into a field. Auto: a number when the field holds one, else text.
    enum class FieldType { Auto, Text, Number, Date };
    // Header data role of a column's upper title (empty when it has none).
    static constexpr int UpperTitleRole = Qt::UserRole + 1;

    explicit GridModel(QObject* parent = nullptr);
    ~GridModel() override;

    // Columns
    void setColumns(const QList<GridColumnDef>& columns);
    const QList<GridColumnDef>& columns() const { return m_columns; }
    int columnOf(const QString& fieldName) const;
    void updateColumn(int column, const GridColumnDef& def);
    // The effective alignment of a column (its own, else right for numbers, left for text).
    Qt::Alignment alignment(int column) const;

    // Rows
    // Runs the select on the windows' context; false with errorString() on failure.
    bool openQuery(const QString& sql, const SqlParams& params = {});
    // Reads the rows of a select a core service opened; a null cursor is a
    // failed open, error its reason.
    bool openCursor(std::unique_ptr<QueryCursor> cursor, const QString& error = {});
    // In-memory rows; fields name the values of each row.
    void setRows(const QStringList& fields, const QList<QVariantList>& rows);
    void clear();
    bool isOpen() const { return m_open; }
    QString errorString() const { return m_error; }
    const QStringList& fields() const { return m_fields; }
    int fieldIndex(const QString& fieldName) const;
    // Reads every row that is still in the query.
    void fetchAll();
    bool allFetched() const { return !m_cursor; }
    // Reads up to n more rows; returns how many came.
    int fetchRows(int n);

    int appendRow(const QVariantList& values = {});
    void insertRowAt(int row, const QVariantList& values = {});
    bool removeRowAt(int row);

    QVariant value(int row, const QString& fieldName) const;
    QVariant value(int row, int fieldIndex) const;
    bool setValue(int row, const QString& fieldName, const QVariant& v);
    QVariant cell(int row, int column) const;

    // Sorts the rows held (all are read first) by a field; nulls come first ascending.
    void sortByField(const QString& fieldName, Qt::SortOrder order);
    // Sum of a field over all rows held; numeric text counts.
    double sum(const QString& fieldName) const;

    void setEditable(bool on) { m_editable = on; }
    bool editable() const { return m_editable; }
    void setRowColorHook(RowColorHook hook);

    // Typed text: numbers and dates are read strictly (a number column refuses "abc"
    // instead of reading it as 0); the editor gets a number as its exact value, not
    // as the display format shows it, and text handed back unchanged changes nothing.
    void setFieldType(const QString& fieldName, FieldType type);
    FieldType fieldType(int row, int column) const;
    // The text an editor starts with for a cell.
    QString editText(int row, int column) const;

    // QAbstractTableModel
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

signals:
    void fetchedAll();
    // An edit through setData changed a cell (not emitted by setValue).
    void cellEdited(int row, int column);
    // Typed text that a number or date cell refused; the cell is unchanged.
    void editRefused(int row, int column, const QString& text, GridModel::FieldType type);

private:
    void bindColumns();
    void finishQuery();

    QList<GridColumnDef> m_columns;
    QList<int> m_columnField; // field index per column, -1 when the field is missing
    QStringList m_fields;
    QList<QVariantList> m_rows;
    std::unique_ptr<QueryCursor> m_cursor;
    bool m_open = false;
    bool m_editable = false;
    QString m_error;
    RowColorHook m_rowColor;
    QHash<QString, FieldType> m_fieldTypes; // by lower-case field name
};
