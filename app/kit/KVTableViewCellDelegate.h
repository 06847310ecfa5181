// Paints the rows of a large KVTableView the way KVTableViewCell draws itself, without making a
// widget per row: the cell background (the selected background on the current row), the text in
// the cell text colour with the first match of the search text bold, 2 points larger and in the
// theme highlight colour, the detail on the right in the detail colour, the accessory image and
// the separator; a row's foreground colour, when the model gives one, replaces the text colour.
// Colours are read when a row is painted, so a repaint after a theme change shows the new theme.
// A row's image (the model's decoration) sits on the left as a cell's image view does; in the
// subtitle style the detail is below the text instead of on the right. Subclasses may draw
// controls of their own at the right end of a row (trailingWidth, paintTrailing).
#pragma once

#include <QStyledItemDelegate>

namespace kit {

class KVTableViewCellDelegate : public QStyledItemDelegate {
public:
    // The model's detail text and accessory type (KVTableViewCell::AccessoryType) of a row.
    static constexpr int kDetailRole = Qt::UserRole + 1;
    static constexpr int kAccessoryRole = Qt::UserRole + 2;

    explicit KVTableViewCellDelegate(QObject* parent = nullptr);

    // The detail below the text (a subtitle cell) rather than on the right.
    bool subtitleStyle() const { return subtitleStyle_; }
    void setSubtitleStyle(bool subtitle) { subtitleStyle_ = subtitle; }
    const QString& searchText() const { return searchText_; }
    void setSearchText(const QString& text) { searchText_ = text; }
    // Rows painted since the delegate was made.
    long long rowsPainted() const { return rowsPainted_; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    // The width kept at the right end of the row for the subclass's controls (0: none), and their
    // painting into that part of the row, over the row's background.
    virtual int trailingWidth(const QModelIndex& index) const;
    virtual void paintTrailing(QPainter* painter, const QRect& rect, const QModelIndex& index) const;

private:
    void paintText(QPainter* painter, const QStyleOptionViewItem& option, const QString& text, const QRect& rect,
                   const QColor& color, bool selected) const;

    bool subtitleStyle_ = false;
    QString searchText_;
    mutable long long rowsPainted_ = 0;
};

}  // namespace kit
