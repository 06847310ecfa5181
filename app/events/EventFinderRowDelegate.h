// Paints the events finder's rows: a 10-point gap over each row (the list's sections), then the
// event's name, its date and time, and its place of maximum or a clock mark, with a disclosure
// chevron at the right end. Rows are painted, never made as widgets.
#pragma once

#include <QStyledItemDelegate>

class QAbstractItemModel;
class QListView;

namespace events {

class EventFinderRowDelegate : public QStyledItemDelegate {
public:
    static constexpr int kRowHeight = 64;
    static constexpr int kSectionGap = 10;

    explicit EventFinderRowDelegate(QObject* parent = nullptr);
    // Makes the list view show the model's rows with this delegate on the table background.
    static void setUpListView(QListView* view, QAbstractItemModel* model);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace events
