#pragma once

#include "import/importservice.h"

#include <QAbstractTableModel>

// The rows of a sheet or of a preview as a table: one string list per row, the
// sheet's row number as each row's heading. Handing over 100,000 rows costs
// nothing on the window's thread (no item per cell is made).
class ImportRowsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit ImportRowsModel(bool editable, QObject* parent = nullptr);

    // fields may be empty (a sheet); sheetRows give the row headings.
    void setRows(const QStringList& captions, const QStringList& fields, const QList<QStringList>& rows,
        const QList<int>& sheetRows);
    void clear();
    // The rows as they stand, with the operator's corrections.
    ImportPreview preview() const;
    QString text(int row, int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Horizontal: the caption (Qt::UserRole: the target field); vertical: the
    // sheet row (Qt::UserRole: its number).
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;

private:
    bool m_editable;
    ImportPreview m_rows;
};
