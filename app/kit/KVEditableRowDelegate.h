// A list's rows painted as KVTableViewCellDelegate paints them, which while the list is edited end
// in "▲", "▼" and "Delete", drawn by the delegate and hit by its editorEvent, so an edited list
// makes no widget per row either. A control is enabled only where its action can be done: the
// row's record at hand (the model's kEditableRole) and, for a move, a row to move to among the
// rows that hold records (by default every row; a list ending in a row of its own says fewer).
// Rows that cannot be picked (Qt::ItemIsSelectable off) have no controls.
#pragma once

#include "KVTableViewCellDelegate.h"

#include <functional>

class QAbstractItemModel;

namespace kit {

class KVEditableRowDelegate : public KVTableViewCellDelegate {
public:
    enum Control { kMoveUp = 0, kMoveDown = 1, kDelete = 2 };
    // Whether a row's record is at hand (bool), so that it may be moved or deleted.
    static constexpr int kEditableRole = Qt::UserRole + 3;

    explicit KVEditableRowDelegate(QObject* parent = nullptr);

    bool editing() const { return editing_; }
    void setEditing(bool editing) { editing_ = editing; }
    // The delete control's title (by default "Delete" in the kit's words).
    void setDeleteTitle(const QString& title) { deleteTitle_ = title; }
    // Called with the row and the control the user pressed.
    void setControlHandler(std::function<void(int row, Control control)> handler) { handler_ = std::move(handler); }
    // Where the control lies in a row's rectangle while editing.
    QRect controlRect(const QRect& row, Control control) const;
    // Whether the last click of a row hit one of its controls (asked once: the answer is cleared).
    // The view reports such a click as a click of the row too, which must not pick it.
    bool takeControlClick();
    // Whether the control of the index's row can act.
    bool controlEnabled(const QModelIndex& index, Control control) const;

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

protected:
    // The rows that hold records and can move among themselves.
    virtual int movableRowCount(const QAbstractItemModel& model) const;
    int trailingWidth(const QModelIndex& index) const override;
    void paintTrailing(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;

private:
    QString title(Control control) const;

    bool editing_ = false;
    bool controlClicked_ = false;
    QString deleteTitle_;
    std::function<void(int, Control)> handler_;
};

}  // namespace kit
