/*
 * Holds a flat list of rows that the user reorders by dragging. setRows fills it, moveRows changes
 * the order in place, and keys() then reads the result back in the current order.
 */
#include "KVReorderListModel.h"

namespace kit {

KVReorderListModel::KVReorderListModel(QObject* parent) : QAbstractListModel(parent) {}

void KVReorderListModel::setRows(QList<Row> rows)
{
    // A full reset makes attached views drop their selection and persistent indexes.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

QVariantList KVReorderListModel::keys() const
{
    QVariantList out;
    out.reserve(rows_.size());
    for (const Row& row : rows_) out.push_back(row.key);
    return out;
}

// Rows have no children, so a valid parent reports zero.
int KVReorderListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant KVReorderListModel::data(const QModelIndex& index, int role) const
{
    // Invalid, foreign or out-of-range indexes yield an empty value before rows_ is touched.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const Row& row = rows_.at(index.row());
    switch (role) {
    case Qt::DisplayRole: return row.title.isNull() ? QVariant() : QVariant(row.title);
    case Qt::DecorationRole: return row.icon.isNull() ? QVariant() : QVariant(row.icon);
    case kKeyRole: return row.key;
    default: return {};
    }
}

Qt::ItemFlags KVReorderListModel::flags(const QModelIndex& index) const
{
    // A row is dragged; it lands between rows, never onto one.
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

bool KVReorderListModel::moveRows(const QModelIndex& sourceParent, int sourceRow, int count,
                                  const QModelIndex& destinationParent, int destinationChild)
{
    const int size = int(rows_.size());
    // destinationChild is a gap between rows, so size itself is allowed and means the end of the
    // list.
    if (sourceParent.isValid() || destinationParent.isValid() || count <= 0 || sourceRow < 0 ||
        sourceRow + count > size || destinationChild < 0 || destinationChild > size)
        return false;
    // beginMoveRows refuses a move into the block itself or right behind it.
    if (!beginMoveRows(sourceParent, sourceRow, sourceRow + count - 1, destinationParent, destinationChild))
        return false;
    QList<Row> moved = rows_.mid(sourceRow, count);
    rows_.remove(sourceRow, count);
    // The destination counts rows before the removal, so a downward move shifts it by count.
    // Moving B and C of A B C D E to 4 inserts at 2 and gives A D B C E; moving D to 1 needs no
    // shift and gives A D B C E too.
    const int at = destinationChild > sourceRow ? destinationChild - count : destinationChild;
    for (int i = 0; i < count; ++i) rows_.insert(at + i, std::move(moved[i]));
    endMoveRows();
    return true;
}

}  // namespace kit
