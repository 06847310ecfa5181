// Paints one row of a list of sky objects: the icon, the name, the summary line and the rise and
// set line below it, at half opacity when the object is below the horizon now. Rows are painted,
// never made as widgets, so long lists scroll without building anything.
#pragma once

#include <QStyledItemDelegate>
#include <Qt>

class QAbstractItemModel;
class QListView;

namespace info {

class SkyObjectResultDelegate : public QStyledItemDelegate {
public:
    static constexpr int kRowHeight = 62;
    static constexpr int kIconSize = 40;
    // Opacity of the texts of an object below the horizon.
    static constexpr double kBelowHorizonOpacity = 0.5;

    // What a row shows at its right end, read from the model under kAccessoryRole (none when the
    // model gives nothing): a disclosure chevron, a check mark, or the selected-object mark (full
    // when the object is above the horizon, hollow below it).
    enum Accessory : int { kNoAccessory, kDisclosure, kCheckmark, kSelectedVisible, kSelectedNotVisible };
    static constexpr int kAccessoryRole = Qt::UserRole + 20;
    // A name colour of the row's own (a QColor), in place of the theme's.
    static constexpr int kTextColorRole = Qt::UserRole + 21;

    explicit SkyObjectResultDelegate(QObject* parent = nullptr);
    // Makes the list view show the model's rows with this delegate on the table background.
    static void setUpListView(QListView* view, QAbstractItemModel* model);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace info
