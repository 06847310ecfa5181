// The rows of a list the user puts in order by dragging: each row a title, an image and a key
// that says what it stands for. A list view in internal-move mode moves a dragged row through
// moveRows, which announces rowsMoved; the keys in their new order are then read from keys().
#pragma once

#include <QAbstractListModel>
#include <QIcon>
#include <QList>
#include <QString>
#include <QVariant>

namespace kit {

class KVReorderListModel : public QAbstractListModel {
public:
    // The role of a row's key.
    static constexpr int kKeyRole = Qt::UserRole;

    struct Row {
        QString title;
        QIcon icon;
        QVariant key;
    };

    explicit KVReorderListModel(QObject* parent = nullptr);

    void setRows(QList<Row> rows);
    QVariantList keys() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    bool moveRows(const QModelIndex& sourceParent, int sourceRow, int count, const QModelIndex& destinationParent,
                  int destinationChild) override;

private:
    QList<Row> rows_;
};

}  // namespace kit
