// Paints the preset list's rows as subtitle cells (icon, title, connection below, a checkmark on
// the preset in use), without a widget per row. While the list is edited, each preset's row also
// shows "▲", "▼" and "Delete", drawn by the delegate and hit by its editorEvent; a control is
// enabled only where its action can be done (the record's data at hand, a row to move to).
#pragma once

#include <KVTableViewCellDelegate.h>

#include <functional>

namespace app {

class PresetCellDelegate : public kit::KVTableViewCellDelegate {
public:
    enum Control { kMoveUp = 0, kMoveDown = 1, kDelete = 2 };

    explicit PresetCellDelegate(QObject* parent = nullptr);

    bool editing() const { return editing_; }
    void setEditing(bool editing) { editing_ = editing; }
    // Called with the row and the control the user pressed.
    void setControlHandler(std::function<void(int row, Control control)> handler) { handler_ = std::move(handler); }
    // Where the control lies in a row's rectangle while editing.
    QRect controlRect(const QRect& row, Control control) const;
    // Whether the last click of a row hit one of its controls (asked once: the answer is cleared).
    // The view reports such a click as a click of the row too, which must not pick it.
    bool takeControlClick();
    // Whether the control of the index's row can act.
    static bool controlEnabled(const QModelIndex& index, Control control);

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

protected:
    int trailingWidth(const QModelIndex& index) const override;
    void paintTrailing(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;

private:
    bool editing_ = false;
    bool controlClicked_ = false;
    std::function<void(int, Control)> handler_;
};

}  // namespace app
