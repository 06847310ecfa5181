// Paints the rows of a large KVTableView the way KVTableViewCell draws itself, without making a
// widget per row: the cell background (the selected background on the current row), the text in
// the cell text colour with the first match of the search text bold, 2 points larger and in the
// theme highlight colour, the detail on the right in the detail colour, the accessory image and
// the separator. Colours are read when a row is painted, so a repaint after a theme change shows
// the new theme.
#pragma once

#include <QStyledItemDelegate>

namespace kit {

class KVTableViewCellDelegate : public QStyledItemDelegate {
public:
    // The model's detail text and accessory type (KVTableViewCell::AccessoryType) of a row.
    static constexpr int kDetailRole = Qt::UserRole + 1;
    static constexpr int kAccessoryRole = Qt::UserRole + 2;

    explicit KVTableViewCellDelegate(QObject* parent = nullptr);

    const QString& searchText() const { return searchText_; }
    void setSearchText(const QString& text) { searchText_ = text; }
    // Rows painted since the delegate was made.
    long long rowsPainted() const { return rowsPainted_; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QString searchText_;
    mutable long long rowsPainted_ = 0;
};

}  // namespace kit
