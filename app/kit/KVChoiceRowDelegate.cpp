/*
 * Installs itself as a view's delegate and event filter, so a mouse click and a key press both end
 * in pick, which reports the row and leaves the model as it is. Painting refills a single radio
 * cell from the index and has the stamp delegate draw it. Rows made by headerRow and choiceRow
 * carry the roles that paint and pick read.
 */
#include "KVChoiceRowDelegate.h"

#include "KVTableView.h"
#include "KVWidgetStampDelegate.h"
#include "RadioButtonTableViewCell.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QStandardItem>

namespace kit {

KVChoiceRowDelegate::KVChoiceRowDelegate(QAbstractItemView* view) : QStyledItemDelegate(view), view_(view)
{
    renewPicture();
    view->setItemDelegate(this);
    view->setFocusPolicy(Qt::StrongFocus);
    view->installEventFilter(this);
    connect(view, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) { pick(index); });
}

// The stamp delegate goes before the cell it was built on; both are null on the first call, where
// delete does nothing. The new cell starts empty and unchecked, since paint fills it for each row.
void KVChoiceRowDelegate::renewPicture()
{
    delete stamp_;
    delete cell_;
    cell_ = RadioButtonTableViewCell::cellWithText_checked(QString(), false);
    cell_->textLabel()->setWordWrap(true);
    cell_->setParent(view_->viewport());
    stamp_ = new KVWidgetStampDelegate(cell_, nullptr, this);
}

QStandardItem* KVChoiceRowDelegate::headerRow(const QString& title)
{
    auto* item = new QStandardItem(title);
    item->setFlags(Qt::ItemIsEnabled);
    item->setData(true, kHeaderRole);
    return item;
}

QStandardItem* KVChoiceRowDelegate::choiceRow(const QString& text, bool checked)
{
    auto* item = new QStandardItem(text);
    // Without Qt::ItemIsUserCheckable a click does not flip the mark by itself; the check states
    // change only when the model is told to.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setData(checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    return item;
}

int KVChoiceRowDelegate::choiceRowHeight() const { return cell_->sizeHint().height(); }

int KVChoiceRowDelegate::headerRowHeight() { return KVTableView::kSectionHeaderHeight; }

void KVChoiceRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (index.data(kHeaderRole).toBool()) {
        KVTableView::paintSectionHeader(painter, option.rect, option.font, index.data().toString());
        return;
    }
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    if (cell_->textLabel()->text() != index.data().toString()) cell_->textLabel()->setText(index.data().toString());
    if (cell_->checked() != checked) cell_->setChecked(checked);
    stamp_->paint(painter, option, index);
}

void KVChoiceRowDelegate::pick(const QModelIndex& index)
{
    if (index.isValid() && !index.data(kHeaderRole).toBool() && picked_) picked_(index.row());
}

bool KVChoiceRowDelegate::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
            // With no current row the index is invalid and pick ignores it, but the key is still
            // consumed.
            pick(view_->currentIndex());
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

}  // namespace kit
