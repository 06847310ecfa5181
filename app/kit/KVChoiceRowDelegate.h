// Draws a single-choice list held in an item model: header rows as the table's section headers
// (the title in upper case on the header colours), the others as radio rows, the row's text
// (display role) after its mark, filled when the row's check state is Qt::Checked. One radio
// cell, a hidden child of the view's viewport, pictures every row; no row holds a widget. A
// click on a choice row, or Space or Return on the current one, calls the pick handler with the
// row; header rows are not picked.
#pragma once

#include <QPointer>
#include <QStyledItemDelegate>

#include <functional>

class QAbstractItemView;
class QStandardItem;

namespace kit {

class KVWidgetStampDelegate;
class RadioButtonTableViewCell;

class KVChoiceRowDelegate : public QStyledItemDelegate {
public:
    static constexpr int kHeaderRole = Qt::UserRole + 40;

    // Draws view's rows and answers their picks from now on.
    explicit KVChoiceRowDelegate(QAbstractItemView* view);

    void setPickHandler(std::function<void(int row)> handler) { picked_ = std::move(handler); }
    // The picture made anew in the colours of the moment's theme.
    void renewPicture();

    static QStandardItem* headerRow(const QString& title);
    static QStandardItem* choiceRow(const QString& text, bool checked);
    // The height of a choice row and of a header row.
    int choiceRowHeight() const;
    static int headerRowHeight();

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pick(const QModelIndex& index);

    QPointer<QAbstractItemView> view_;
    RadioButtonTableViewCell* cell_ = nullptr;
    KVWidgetStampDelegate* stamp_ = nullptr;
    std::function<void(int)> picked_;
};

}  // namespace kit
