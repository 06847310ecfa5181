/*
 * Draws table rows by filling one of two shared widgets from the model and stamping its picture
 * into the row. The static row makers store a kind, and for pairs a label and an instant, under
 * item roles that filledStamp reads back. Painting and hit testing both go through filledStamp, so
 * a click is measured against the same layout that is drawn. The widgets hold one row's data at a
 * time, and only until the next fill. A click is recognised in editorEvent from a press and a
 * release, joined by pressedRow_ and pressStarted_.
 */
#include "ObjectInfoRowDelegate.h"

#include "KVColor.h"
#include "KVLabel.h"
#include "KVTableView.h"
#include "KVWidgetStampDelegate.h"
#include "ObjectInfoStyledTableViewCell.h"
#include "ObjectInfoViewController.h"
#include "RunLoop.h"
#include "SectionTitleTableViewCell.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardItem>
#include <QToolButton>

#include <cmath>

namespace info {

ObjectInfoRowDelegate::ObjectInfoRowDelegate(QWidget* view, QObject* parent) : QStyledItemDelegate(parent), view_(view)
{
    renewPictures();
}

// The pair cell picks its colours in its constructor, so a change of theme needs new widgets
// rather than a repaint. On the first call the pointers are null and the deletes do nothing.
void ObjectInfoRowDelegate::renewPictures()
{
    // The stamps go before the widgets they were built on, so none is left with a deleted widget.
    delete pairStamp_;
    delete titleStamp_;
    delete pair_;
    delete title_;
    pair_ = new ObjectInfoStyledTableViewCell(view_);
    title_ = new kit::SectionTitleTableViewCell(view_);
    title_->sectionTitleLabel()->setTextFormat(Qt::PlainText);
    title_->setBackgroundColor(kit::KVColor::white8());
    pairStamp_ = new kit::KVWidgetStampDelegate(pair_, nullptr, this);
    titleStamp_ = new kit::KVWidgetStampDelegate(title_, nullptr, this);
}

QStandardItem* ObjectInfoRowDelegate::gapRow()
{
    auto* item = new QStandardItem;
    // Enabled and nothing more: the row can be neither selected nor edited.
    item->setFlags(Qt::ItemIsEnabled);
    item->setData(int(Kind::Gap), KindRole);
    return item;
}

QStandardItem* ObjectInfoRowDelegate::titleRow(const QString& title)
{
    auto* item = new QStandardItem(title);
    item->setFlags(Qt::ItemIsEnabled);
    item->setData(int(Kind::Title), KindRole);
    return item;
}

QStandardItem* ObjectInfoRowDelegate::pairRow(const QString& label, const QString& value, double jd)
{
    auto* item = new QStandardItem(value);
    item->setFlags(Qt::ItemIsEnabled);
    item->setData(int(Kind::Pair), KindRole);
    item->setData(label, LabelRole);
    item->setData(jd, JulianDateRole);
    return item;
}

// Changes the shared widgets although it is const, so a caller must use the result before asking
// for another row. A gap has no widget and yields null, which paint answers with a plain fill.
kit::KVWidgetStampDelegate* ObjectInfoRowDelegate::filledStamp(const QModelIndex& index, const QSize& size) const
{
    switch (Kind(index.data(KindRole).toInt())) {
    case Kind::Gap: return nullptr;
    case Kind::Title:
        title_->sectionTitleLabel()->setText(index.data().toString());
        title_->resize(size);
        return titleStamp_;
    case Kind::Pair:
        pair_->setLabelText(index.data(LabelRole).toString());
        pair_->setMainText(index.data().toString());
        // This also creates or removes the button, so a row without a finite instant has no clock
        // to draw or to hit.
        pair_->setShowsClock(std::isfinite(index.data(JulianDateRole).toDouble()));
        pair_->resize(size);
        return pairStamp_;
    }
    return nullptr;
}

QRect ObjectInfoRowDelegate::clockRect(const QModelIndex& index, const QRect& row) const
{
    if (Kind(index.data(KindRole).toInt()) != Kind::Pair) return {};
    // The shared cell may still hold another row, so it is filled for this one before its button
    // is measured.
    filledStamp(index, row.size());
    const QToolButton* clock = pair_->accessoryButton();
    return clock ? clock->geometry().translated(row.topLeft()) : QRect();
}

QRect ObjectInfoRowDelegate::valueRect(const QModelIndex& index, const QRect& row) const
{
    if (Kind(index.data(KindRole).toInt()) != Kind::Pair) return {};
    filledStamp(index, row.size());
    const QLabel* value = pair_->mainTextLabel();
    // mapTo turns the label's place inside the content view into cell coordinates, and the shift
    // moves it to the row: a label top of 8 in a row starting at y = 100 gives 108. The rectangle
    // is the whole value column, not just the text.
    return QRect(value->mapTo(pair_, QPoint()), value->size()).translated(row.topLeft());
}

void ObjectInfoRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (kit::KVWidgetStampDelegate* stamp = filledStamp(index, option.rect.size()))
        stamp->paint(painter, option, index);
    else
        painter->fillRect(option.rect, kit::KVTableView::sectionHeaderBackgroundColor());
}

bool ObjectInfoRowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                        const QModelIndex& index)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return false;
    const QPoint at = mouse->position().toPoint();
    const double now = fnd::RunLoop::main().now();
    if (type == QEvent::MouseButtonPress) {
        pressedRow_ = index;
        // -1 marks a press that began off the value and can never become a copy.
        pressStarted_ = valueRect(index, option.rect).contains(at) ? now : -1;
        // Only a press on the clock is reported as handled; others are noted and left to the view.
        return clockRect(index, option.rect).contains(at);
    }
    // The index is persistent, so it turns invalid if the row is removed between press and
    // release.
    const bool sameRow = pressedRow_.isValid() && QModelIndex(pressedRow_) == index;
    // The press is taken into locals and cleared before any return, so it serves one release at
    // most. Pressed on the value at 10.0, it copies when let go at 10.5 but not at 10.4.
    const double started = pressStarted_;
    pressedRow_ = QPersistentModelIndex();
    pressStarted_ = -1;
    if (!sameRow) return false;
    if (clockRect(index, option.rect).contains(at)) {
        // The instant and a copy of the handler travel with the queued call, so it needs neither
        // the index nor the model later. Qt drops the call if this delegate is destroyed first.
        const double jd = index.data(JulianDateRole).toDouble();
        // The handler runs once the view is done with the click: it may close the screen.
        if (clockTapped_ && std::isfinite(jd))
            QMetaObject::invokeMethod(
                this, [handler = clockTapped_, jd] { handler(jd); }, Qt::QueuedConnection);
        return true;
    }
    // A press held on the value and let go over it copies the value; a short click, or a press
    // dragged off the value, does not.
    if (started >= 0 && now - started >= kLongPressSeconds && valueRect(index, option.rect).contains(at)) {
        QApplication::clipboard()->setText(index.data().toString());
        ObjectInfoViewController::showMessage(QObject::tr("Copied to Pasteboard"), QString(), 2.0);
        return true;
    }
    return false;
}

}  // namespace info
