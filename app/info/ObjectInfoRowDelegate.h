// The rows of the object information screen's table as an item model drawn by one delegate: a
// gap before each section, the section's title, then its label and value pairs. A pair row is
// drawn with one ObjectInfoStyledTableViewCell (the title and the gap likewise with one widget
// each), filled with the row's data before it is drawn; no row holds a widget. A click on a pair's
// clock hands the row's instant to the clock handler; a press held on the value copies its text to
// the clipboard, and the screen's passing message says so.
#pragma once

#include <QPointer>
#include <QStyledItemDelegate>

#include <functional>

class QStandardItem;
class QStandardItemModel;

namespace kit {
class KVWidgetStampDelegate;
class SectionTitleTableViewCell;
}  // namespace kit

namespace info {

class ObjectInfoStyledTableViewCell;

class ObjectInfoRowDelegate : public QStyledItemDelegate {
public:
    enum Role { KindRole = Qt::UserRole + 1, LabelRole, JulianDateRole };
    enum class Kind { Gap, Title, Pair };
    // How long the value must be held down before it is copied (seconds).
    static constexpr double kLongPressSeconds = 0.5;

    // The widgets that picture the rows are hidden children of view (they take the style sheets
    // of the view and its table, as rows there would).
    explicit ObjectInfoRowDelegate(QWidget* view, QObject* parent = nullptr);

    // Called, after the view is done with the click, with the instant of the row whose clock was
    // clicked.
    void setClockHandler(std::function<void(double jd)> handler) { clockTapped_ = std::move(handler); }
    // The pictures made anew in the colours of the moment's theme.
    void renewPictures();

    // Rows of the model.
    static QStandardItem* gapRow();
    static QStandardItem* titleRow(const QString& title);
    // jd: the instant the value refers to, or not finite (no clock).
    static QStandardItem* pairRow(const QString& label, const QString& value, double jd);

    // Where a pair row's clock and value are drawn in the row's rectangle (empty without them).
    QRect clockRect(const QModelIndex& index, const QRect& row) const;
    QRect valueRect(const QModelIndex& index, const QRect& row) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    // The widget that pictures the row, filled with its data and laid out at the row's size.
    kit::KVWidgetStampDelegate* filledStamp(const QModelIndex& index, const QSize& size) const;

    QPointer<QWidget> view_;
    ObjectInfoStyledTableViewCell* pair_ = nullptr;
    kit::SectionTitleTableViewCell* title_ = nullptr;
    QWidget* gap_ = nullptr;
    kit::KVWidgetStampDelegate* pairStamp_ = nullptr;
    kit::KVWidgetStampDelegate* titleStamp_ = nullptr;
    kit::KVWidgetStampDelegate* gapStamp_ = nullptr;
    std::function<void(double)> clockTapped_;
    QPersistentModelIndex pressedRow_;
    double pressStarted_ = -1;
};

}  // namespace info
