#include "PresetCellDelegate.h"

#include "PresetListModel.h"

#include <AppTheme.h>
#include <KVTableView.h>
#include <KVTableViewCell.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>

namespace app {

namespace {

constexpr int kControlHeight = 28;
constexpr int kArrowWidth = 28;
constexpr int kDeleteWidth = 64;
constexpr int kGap = 6;

QString Title(PresetCellDelegate::Control control)
{
    switch (control) {
    case PresetCellDelegate::kMoveUp: return QStringLiteral("▲");
    case PresetCellDelegate::kMoveDown: return QStringLiteral("▼");
    case PresetCellDelegate::kDelete: return QCoreApplication::translate("EquipmentSettings", "Delete");
    }
    return {};
}

// The control's box in the part of the row kept for the controls.
QRect ControlIn(const QRect& area, PresetCellDelegate::Control control)
{
    const int top = area.top() + (area.height() - kControlHeight) / 2;
    switch (control) {
    case PresetCellDelegate::kMoveUp: return QRect(area.left(), top, kArrowWidth, kControlHeight);
    case PresetCellDelegate::kMoveDown:
        return QRect(area.left() + kArrowWidth + kGap, top, kArrowWidth, kControlHeight);
    case PresetCellDelegate::kDelete:
        return QRect(area.left() + 2 * (kArrowWidth + kGap), top, kDeleteWidth, kControlHeight);
    }
    return {};
}

}  // namespace

PresetCellDelegate::PresetCellDelegate(QObject* parent) : kit::KVTableViewCellDelegate(parent)
{
    setSubtitleStyle(true);
}

bool PresetCellDelegate::controlEnabled(const QModelIndex& index, Control control)
{
    if (!index.data(PresetListModel::kDataAvailableRole).toBool()) return false;
    const int presets = index.model()->rowCount() - 1;
    switch (control) {
    case kMoveUp: return index.row() > 0;
    case kMoveDown: return index.row() + 1 < presets;
    case kDelete: return true;
    }
    return false;
}

bool PresetCellDelegate::takeControlClick()
{
    const bool clicked = controlClicked_;
    controlClicked_ = false;
    return clicked;
}

int PresetCellDelegate::trailingWidth(const QModelIndex& index) const
{
    const bool presetRow = index.flags() & Qt::ItemIsSelectable;
    return editing_ && presetRow ? 2 * kArrowWidth + kDeleteWidth + 2 * kGap : 0;
}

QRect PresetCellDelegate::controlRect(const QRect& row, Control control) const
{
    // The part of the row the kit delegate keeps for the controls, as it computes it.
    constexpr int width = 2 * kArrowWidth + kDeleteWidth + 2 * kGap;
    return ControlIn(QRect(row.right() - 16 - width, row.top(), width, row.height()), control);
}

void PresetCellDelegate::paintTrailing(QPainter* painter, const QRect& rect, const QModelIndex& index) const
{
    const bool night = kit::AppTheme::isNightVision();
    QFont font = painter->font();
    font.setPixelSize(kit::KVTableViewCell::kDetailPixelSize);
    painter->save();
    painter->setFont(font);
    painter->setRenderHint(QPainter::Antialiasing);
    for (Control control : {kMoveUp, kMoveDown, kDelete}) {
        const QRect box = ControlIn(rect, control);
        const bool enabled = controlEnabled(index, control);
        QColor ink = night ? QColor(255, 0, 0) : kit::AppTheme::themeHighlightColor();
        if (!enabled) ink = night ? QColor(110, 0, 0) : QColor(160, 160, 160);
        painter->setPen(QPen(ink, 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        painter->drawText(box, Qt::AlignCenter, Title(control));
    }
    painter->restore();
}

bool PresetCellDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                     const QModelIndex& index)
{
    if (editing_ && trailingWidth(index) > 0 &&
        (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonPress ||
         event->type() == QEvent::MouseButtonDblClick)) {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        for (Control control : {kMoveUp, kMoveDown, kDelete}) {
            if (!controlRect(option.rect, control).contains(at)) continue;
            // A press on a control is the control's, never a pick of the row.
            if (event->type() != QEvent::MouseButtonRelease) return true;
            controlClicked_ = true;
            if (controlEnabled(index, control) && handler_) handler_(index.row(), control);
            return true;
        }
    }
    return kit::KVTableViewCellDelegate::editorEvent(event, model, option, index);
}

}  // namespace app
