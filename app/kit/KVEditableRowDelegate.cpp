/*
 * Paints the move and delete controls at the end of a row and turns mouse clicks on them into
 * handler calls. trailingWidth decides whether a row has controls, and ControlIn places them for
 * both painting and hit testing. A release on a control also raises a flag, which the list's click
 * slot has to collect through takeControlClick to tell it from a pick of the row.
 */
#include "KVEditableRowDelegate.h"

#include "AppTheme.h"
#include "KVTableViewCell.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>

namespace kit {

namespace {

constexpr int kControlHeight = 28;
constexpr int kArrowWidth = 28;
constexpr int kDeleteWidth = 64;
constexpr int kGap = 6;
// 56 for the arrows, 64 for delete and 12 for the gaps make 132; the boxes in ControlIn start at
// 0, 34 and 68 and fill it exactly.
constexpr int kControlsWidth = 2 * kArrowWidth + kDeleteWidth + 2 * kGap;
constexpr KVEditableRowDelegate::Control kControls[] = {
    KVEditableRowDelegate::kMoveUp, KVEditableRowDelegate::kMoveDown, KVEditableRowDelegate::kDelete};

// The control's box in the part of the row kept for the controls.
QRect ControlIn(const QRect& area, KVEditableRowDelegate::Control control)
{
    const int top = area.top() + (area.height() - kControlHeight) / 2;
    switch (control) {
    case KVEditableRowDelegate::kMoveUp: return QRect(area.left(), top, kArrowWidth, kControlHeight);
    case KVEditableRowDelegate::kMoveDown:
        return QRect(area.left() + kArrowWidth + kGap, top, kArrowWidth, kControlHeight);
    case KVEditableRowDelegate::kDelete:
        return QRect(area.left() + 2 * (kArrowWidth + kGap), top, kDeleteWidth, kControlHeight);
    }
    return {};
}

}  // namespace

KVEditableRowDelegate::KVEditableRowDelegate(QObject* parent)
    : KVTableViewCellDelegate(parent), deleteTitle_(QCoreApplication::translate("KVEditableRowDelegate", "Delete"))
{}

QString KVEditableRowDelegate::title(Control control) const
{
    switch (control) {
    case kMoveUp: return QStringLiteral("▲");
    case kMoveDown: return QStringLiteral("▼");
    case kDelete: return deleteTitle_;
    }
    return {};
}

int KVEditableRowDelegate::movableRowCount(const QAbstractItemModel& model) const { return model.rowCount(); }

bool KVEditableRowDelegate::controlEnabled(const QModelIndex& index, Control control) const
{
    if (!index.data(kEditableRole).toBool()) return false;
    switch (control) {
    case kMoveUp: return index.row() > 0;
    // The last movable row cannot go down: of 3 rows, row 2 fails because 2 + 1 is not below 3.
    case kMoveDown: return index.row() + 1 < movableRowCount(*index.model());
    case kDelete: return true;
    }
    return false;
}

bool KVEditableRowDelegate::takeControlClick()
{
    const bool clicked = controlClicked_;
    controlClicked_ = false;
    return clicked;
}

int KVEditableRowDelegate::trailingWidth(const QModelIndex& index) const
{
    return editing_ && (index.flags() & Qt::ItemIsSelectable) ? kControlsWidth : 0;
}

// QRect::right() is the last pixel inside, so a row 400 wide starting at 0 has right 399 and its
// controls begin at 399 - 16 - 132 = 251. The inset must stay equal to the base delegate's, or
// clicks miss the drawn boxes.
QRect KVEditableRowDelegate::controlRect(const QRect& row, Control control) const
{
    // The part of the row the kit delegate keeps for the controls, as it computes it.
    return ControlIn(QRect(row.right() - 16 - kControlsWidth, row.top(), kControlsWidth, row.height()), control);
}

void KVEditableRowDelegate::paintTrailing(QPainter* painter, const QRect& rect, const QModelIndex& index) const
{
    const bool night = AppTheme::isNightVision();
    QFont font = painter->font();
    font.setPixelSize(KVTableViewCell::kDetailPixelSize);
    painter->save();
    painter->setFont(font);
    painter->setRenderHint(QPainter::Antialiasing);
    for (Control control : kControls) {
        const QRect box = ControlIn(rect, control);
        QColor ink = night ? QColor(255, 0, 0) : AppTheme::themeHighlightColor();
        if (!controlEnabled(index, control)) ink = night ? QColor(110, 0, 0) : QColor(160, 160, 160);
        painter->setPen(QPen(ink, 1));
        painter->setBrush(Qt::NoBrush);
        // Half a pixel inward puts the 1-pixel outline on pixel centres, so antialiasing does not
        // smear it over two.
        painter->drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        painter->drawText(box, Qt::AlignCenter, title(control));
    }
    painter->restore();
}

bool KVEditableRowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                        const QModelIndex& index)
{
    if (editing_ && trailingWidth(index) > 0 &&
        (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonPress ||
         event->type() == QEvent::MouseButtonDblClick)) {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        for (Control control : kControls) {
            // A click in the gap between two boxes matches none and goes on to the base as a click
            // of the row.
            if (!controlRect(option.rect, control).contains(at)) continue;
            // A press on a control is the control's, never a pick of the row.
            if (event->type() != QEvent::MouseButtonRelease) return true;
            // Raised for a disabled control too, so that such a click does not pick the row
            // either, and before the handler, which may change the model; the index is not used
            // after that call.
            controlClicked_ = true;
            if (controlEnabled(index, control) && handler_) handler_(index.row(), control);
            return true;
        }
    }
    return KVTableViewCellDelegate::editorEvent(event, model, option, index);
}

}  // namespace kit
