// The rows of the equipment and indicator lists: sections of records, each with a header row and,
// where a screen wants one, a footer row (a hint shown when the section is empty), laid out as one
// column so that a KVTableView shows them through a model and one delegate, without a widget per
// row. A record row has a title, a detail below it, an accessory and, where the screen asks, an
// on/off switch drawn at its right end. While the list is edited, rows that may move or go show
// "▲", "▼" and "Delete"; a move is offered to the screen as a (section, row) target that the
// screen may refuse.
#pragma once

#include <KVTableViewCellDelegate.h>

#include <QAbstractListModel>

#include <functional>
#include <vector>

namespace equipment {

struct ListRow {
    enum class Kind { Header, Record, Footer };
    Kind kind = Kind::Record;
    int section = 0;
    int row = 0;  // the record's row within its section
    QString text, detail;
    int accessory = 0;  // KVTableViewCell::AccessoryType
    bool hasSwitch = false, switchOn = false, switchEnabled = false;
    // The record's data is at hand: it may be opened, moved and deleted.
    bool available = true;
    bool movable = false, deletable = false;
    int height = 0;  // 0: the kind's own height
};

class SectionedRowsModel : public QAbstractListModel {
public:
    static constexpr int kKindRole = Qt::UserRole + 20;
    static constexpr int kHeightRole = Qt::UserRole + 21;

    explicit SectionedRowsModel(QObject* parent = nullptr);

    void setRows(std::vector<ListRow> rows);
    const std::vector<ListRow>& rows() const { return rows_; }
    const ListRow* rowAt(int flat) const;
    // The flat row of a record row; -1 when there is none.
    int flatRow(int section, int row) const;
    // The number of record rows of a section.
    int recordCount(int section) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::vector<ListRow> rows_;
};

class SectionedRowDelegate : public kit::KVTableViewCellDelegate {
public:
    enum Control { kMoveUp = 0, kMoveDown = 1, kDelete = 2, kSwitch = 3 };

    explicit SectionedRowDelegate(const SectionedRowsModel* model, QObject* parent = nullptr);

    bool editing() const { return editing_; }
    void setEditing(bool editing) { editing_ = editing; }
    // Called with the flat row and the control the user pressed (after the view is done with the
    // click).
    void setControlHandler(std::function<void(int flat, Control control)> handler) { handler_ = std::move(handler); }
    // Where a control lies in a row's rectangle.
    QRect controlRect(const QRect& row, Control control, const QModelIndex& index) const;
    // Whether the last click of a row hit one of its controls (the answer is cleared).
    bool takeControlClick();

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

protected:
    int trailingWidth(const QModelIndex& index) const override;
    void paintTrailing(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;

private:
    std::vector<Control> controlsOf(const QModelIndex& index) const;
    bool controlEnabled(const QModelIndex& index, Control control) const;

    const SectionedRowsModel* model_;
    bool editing_ = false;
    bool controlClicked_ = false;
    std::function<void(int, Control)> handler_;
};

}  // namespace equipment
