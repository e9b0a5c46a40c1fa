/*
 * Shows an ImportPreview (titles, optional target fields, rows of strings, sheet row numbers) as a
 * flat Qt table model without a per-cell item. setRows replaces everything inside one model reset.
 * Views read cells through data and text, and the operator edits through setData only when the
 * model was built editable. removeRows drops rows together with their sheet numbers, and preview()
 * hands back a padded copy in which every row has a sheet number.
 */
#include "importrowsmodel.h"

ImportRowsModel::ImportRowsModel(bool editable, QObject* parent)
    : QAbstractTableModel(parent)
    , m_editable(editable)
{ }

void ImportRowsModel::setRows(
    const QStringList& captions, const QStringList& fields, const QList<QStringList>& rows, const QList<int>& sheetRows)
{
    beginResetModel();
    // Starting from a fresh ImportPreview clears any member that setRows does not assign.
    m_rows = ImportPreview();
    m_rows.captions = captions;
    m_rows.fields = fields;
    m_rows.rows = rows;
    m_rows.sheetRows = sheetRows;
    endResetModel();
}

void ImportRowsModel::clear()
{
    setRows({}, {}, {}, {});
}

ImportPreview ImportRowsModel::preview() const
{
    // Works on a copy, so the model's own rows stay as short as they were given.
    ImportPreview p = m_rows;
    // Every row as wide as the titles, so a short sheet row reads as empty cells.
    for (QStringList& row : p.rows)
        while (row.size() < p.captions.size())
            row << QString();
    // Rows beyond the end of sheetRows get r + 2, the same default headerData shows; with no sheet
    // numbers at all, row 0 becomes 2 and row 3 becomes 5.
    for (int r = int(p.sheetRows.size()); r < p.rows.size(); ++r)
        p.sheetRows << r + 2;
    return p;
}

QString ImportRowsModel::text(int row, int column) const
{
    if (row < 0 || row >= m_rows.rows.size() || column < 0)
        return QString();
    // value() yields an empty string for a column past the end of a short row, so ragged rows read
    // as empty cells.
    return m_rows.rows[row].value(column);
}

int ImportRowsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.rows.size());
}

int ImportRowsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.captions.size());
}

QVariant ImportRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return text(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return QVariant();
    }
}

bool ImportRowsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // The column is bounded by the titles, not by the row's length, so a cell that shows as empty
    // in a short row can still be edited.
    if (!m_editable || role != Qt::EditRole || !index.isValid() || index.row() >= m_rows.rows.size()
        || index.column() >= m_rows.captions.size())
        return false;
    QStringList& row = m_rows.rows[index.row()];
    // A short row is padded up to the edited column first; editing column 4 of a two-cell row adds
    // three empty cells.
    while (row.size() <= index.column())
        row << QString();
    row[index.column()] = value.toString();
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

Qt::ItemFlags ImportRowsModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (m_editable && index.isValid())
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant ImportRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= m_rows.captions.size())
            return QVariant();
        switch (role) {
        case Qt::DisplayRole:
            return m_rows.captions[section];
        case Qt::UserRole:
            return m_rows.fields.value(section);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        default:
            return QVariant();
        }
    }
    if (section < 0 || section >= m_rows.rows.size())
        return QVariant();
    // A row without a stored sheet number falls back to section + 2, matching preview().
    const int sheetRow = m_rows.sheetRows.value(section, section + 2);
    if (role == Qt::DisplayRole)
        return QString::number(sheetRow);
    if (role == Qt::UserRole)
        return sheetRow;
    return QVariant();
}

bool ImportRowsModel::removeRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || row < 0 || count <= 0 || row + count > m_rows.rows.size())
        return false;
    beginRemoveRows(parent, row, row + count - 1);
    m_rows.rows.remove(row, count);
    // sheetRows may be shorter than rows, so only the numbers that exist are removed; removing 3
    // rows from row 5 when there are 6 numbers removes just the number at index 5.
    if (row < m_rows.sheetRows.size())
        m_rows.sheetRows.remove(row, qMin<qsizetype>(count, m_rows.sheetRows.size() - row));
    endRemoveRows();
    return true;
}
