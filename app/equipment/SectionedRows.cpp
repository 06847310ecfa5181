/*
 * Shows a sectioned list as one flat column of rows, with headers, records and footers in a single
 * vector that is replaced as a whole. The delegate draws the controls at a record's right end
 * instead of using widgets, and controlsOf decides for painting, width and mouse hits alike which
 * of them a row has. It reads rows straight from the model it was made with, by row number, so the
 * indexes passed to it must belong to that model. A release on an enabled control calls the
 * handler, and a mark is left so that the page does not also take the click as a pick.
 */
#include "SectionedRows.h"

#include <AppTheme.h>
#include <KVTableView.h>
#include <KVTableViewCell.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>

namespace equipment {

namespace {

constexpr int kControlHeight = 28;
constexpr int kArrowWidth = 28;
constexpr int kDeleteWidth = 64;
constexpr int kSwitchWidth = 50;
constexpr int kGap = 6;
constexpr int kRightMargin = 16;

int WidthOf(SectionedRowDelegate::Control control)
{
    switch (control) {
    case SectionedRowDelegate::kMoveUp:
    case SectionedRowDelegate::kMoveDown: return kArrowWidth;
    case SectionedRowDelegate::kDelete: return kDeleteWidth;
    case SectionedRowDelegate::kSwitch: return kSwitchWidth;
    }
    return 0;
}

QColor Ink(bool enabled)
{
    // Night vision keeps to reds, so a disabled control is dark red there instead of grey.
    const bool night = kit::AppTheme::isNightVision();
    if (!enabled) return night ? QColor(110, 0, 0) : QColor(160, 160, 160);
    return night ? QColor(255, 0, 0) : kit::AppTheme::themeHighlightColor();
}

}  // namespace

SectionedRowsModel::SectionedRowsModel(QObject* parent) : QAbstractListModel(parent) {}

void SectionedRowsModel::setRows(std::vector<ListRow> rows)
{
    // The reset makes the view drop its old indexes. Pointers got from rowAt are dangling after
    // this, so callers that may cause a reload copy the row first.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

const ListRow* SectionedRowsModel::rowAt(int flat) const
{
    return flat >= 0 && flat < int(rows_.size()) ? &rows_[size_t(flat)] : nullptr;
}

int SectionedRowsModel::flatRow(int section, int row) const
{
    // The kind must be tested too, because a header's row number is 0 by default and would match
    // the first record. With a header and two records in section 0 and a header before section 1,
    // flatRow(1, 0) is 4.
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].kind == ListRow::Kind::Record && rows_[i].section == section && rows_[i].row == row) return int(i);
    return -1;
}

int SectionedRowsModel::recordCount(int section) const
{
    int n = 0;
    // The comparison counts as 1 or 0, so headers and footers add nothing.
    for (const ListRow& row : rows_) n += row.kind == ListRow::Kind::Record && row.section == section;
    return n;
}

// A flat list has no children, so a valid parent has no rows.
int SectionedRowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant SectionedRowsModel::data(const QModelIndex& index, int role) const
{
    const ListRow* row = index.isValid() ? rowAt(index.row()) : nullptr;
    if (!row) return {};
    switch (role) {
    case Qt::DisplayRole: return row->text;
    case kit::KVTableViewCellDelegate::kDetailRole: return row->detail;
    case kit::KVTableViewCellDelegate::kAccessoryRole: return row->accessory;
    case kKindRole: return int(row->kind);
    case kHeightRole: return row->height;
    default: return {};
    }
}

Qt::ItemFlags SectionedRowsModel::flags(const QModelIndex& index) const
{
    const ListRow* row = index.isValid() ? rowAt(index.row()) : nullptr;
    if (!row) return Qt::NoItemFlags;
    // A record with available false keeps these flags, so a pick of it still reaches the page's
    // rowPicked.
    if (row->kind == ListRow::Kind::Record) return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // A header is picked for its section (the pickers open the section's list from it).
    return row->kind == ListRow::Kind::Header ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

SectionedRowDelegate::SectionedRowDelegate(const SectionedRowsModel* model, QObject* parent)
    : kit::KVTableViewCellDelegate(parent), model_(model)
{
    setSubtitleStyle(true);
}

std::vector<SectionedRowDelegate::Control> SectionedRowDelegate::controlsOf(const QModelIndex& index) const
{
    const ListRow* row = model_->rowAt(index.row());
    if (!row || row->kind != ListRow::Kind::Record) return {};
    // The order here is the order from left to right on screen. Arrows and Delete show only during
    // an edit and the switch only outside it, so they do not share a row.
    std::vector<Control> controls;
    if (editing_ && row->movable) controls.insert(controls.end(), {kMoveUp, kMoveDown});
    if (editing_ && row->deletable) controls.push_back(kDelete);
    if (row->hasSwitch && !editing_) controls.push_back(kSwitch);
    return controls;
}

bool SectionedRowDelegate::controlEnabled(const QModelIndex& index, Control control) const
{
    const ListRow* row = model_->rowAt(index.row());
    if (!row) return false;
    switch (control) {
    // The ends of a section disable one arrow each: of three records, row 0 cannot go up, and row
    // 2 cannot go down since 2 + 1 < 3 is false. The switch has its own flag and does not look at
    // available.
    case kMoveUp: return row->available && row->row > 0;
    case kMoveDown: return row->available && row->row + 1 < model_->recordCount(row->section);
    case kDelete: return row->available;
    case kSwitch: return row->switchEnabled;
    }
    return false;
}

int SectionedRowDelegate::trailingWidth(const QModelIndex& index) const
{
    int width = 0;
    // The gap goes before each control but the first. A record with both arrows and Delete needs
    // 28 + 6 + 28 + 6 + 64 = 132, one with a switch 50, and a header 0.
    for (Control control : controlsOf(index)) width += WidthOf(control) + (width ? kGap : 0);
    return width;
}

QRect SectionedRowDelegate::controlRect(const QRect& rowRect, Control control, const QModelIndex& index) const
{
    const int width = trailingWidth(index);
    // For a row at (0, 0), 400 wide and 54 high, right() is 399, so a lone switch starts at 399 -
    // 16 - 50 = 333 and at top (54 - 28) / 2 = 13. paintTrailing repeats these steps from the
    // rectangle it is given, so a change of layout must be made in both or clicks miss the drawn
    // controls.
    int left = rowRect.right() - kRightMargin - width;
    const int top = rowRect.top() + (rowRect.height() - kControlHeight) / 2;
    for (Control c : controlsOf(index)) {
        if (c == control) return QRect(left, top, WidthOf(c), kControlHeight);
        left += WidthOf(c) + kGap;
    }
    // A control that the row does not show gets a null rectangle, which contains no point.
    return {};
}

bool SectionedRowDelegate::takeControlClick()
{
    // Reading clears the mark; left set, it would swallow the next real pick.
    const bool clicked = controlClicked_;
    controlClicked_ = false;
    return clicked;
}

void SectionedRowDelegate::paintTrailing(QPainter* painter, const QRect& rect, const QModelIndex& index) const
{
    const ListRow* row = model_->rowAt(index.row());
    QFont font = painter->font();
    font.setPixelSize(kit::KVTableViewCell::kDetailPixelSize);
    painter->save();
    painter->setFont(font);
    painter->setRenderHint(QPainter::Antialiasing);
    int left = rect.left();
    const int top = rect.top() + (rect.height() - kControlHeight) / 2;
    for (Control control : controlsOf(index)) {
        const QRect box(left, top, WidthOf(control), kControlHeight);
        left += WidthOf(control) + kGap;
        const bool enabled = controlEnabled(index, control);
        if (control == kSwitch) {
            // A switch: a filled track when on, the knob at the end it points to.
            const bool on = row && row->switchOn;
            const QRectF track = QRectF(box).adjusted(1, 1, -1, -1);
            // An off switch has the pale outline whether or not it can be used; only an on switch
            // shows by its colour that it is enabled.
            painter->setPen(QPen(on ? Ink(enabled) : Ink(false), 1));
            painter->setBrush(on ? Ink(enabled) : Qt::NoBrush);
            painter->drawRoundedRect(track, track.height() / 2, track.height() / 2);
            // A box 50 by 28 gives a track 48 by 26 and a knob 22 across, 2 in from the track's
            // edges. Measured from the box's left, the knob starts at 3 when off and at 49 - 2 -
            // 22 = 25 when on.
            const double d = track.height() - 4;
            const QRectF knob(on ? track.right() - 2 - d : track.left() + 2, track.top() + 2, d, d);
            painter->setBrush(kit::AppTheme::isNightVision() ? QColor(60, 0, 0) : QColor(Qt::white));
            painter->setPen(QPen(Ink(false), 1));
            painter->drawEllipse(knob);
            continue;
        }
        painter->setPen(QPen(Ink(enabled), 1));
        painter->setBrush(Qt::NoBrush);
        // The half-pixel inset puts the one-pixel pen on pixel centres, which keeps straight edges
        // sharp under antialiasing.
        painter->drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        const QString title = control == kMoveUp     ? QStringLiteral("▲")
                              : control == kMoveDown ? QStringLiteral("▼")
                                                     : QCoreApplication::translate("Equipment", "Delete");
        painter->drawText(box, Qt::AlignCenter, title);
    }
    painter->restore();
}

void SectionedRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const ListRow* row = model_->rowAt(index.row());
    if (!row || row->kind == ListRow::Kind::Record) {
        kit::KVTableViewCellDelegate::paint(painter, option, index);
        return;
    }
    painter->save();
    QFont font = painter->font();
    if (row->kind == ListRow::Kind::Header) {
        // The section's title on the header colours, a thin separator along its bottom edge.
        painter->fillRect(option.rect, kit::KVTableView::sectionHeaderBackgroundColor());
        font.setPixelSize(kit::KVTableViewCell::kDetailPixelSize);
        font.setBold(true);
        painter->setFont(font);
        painter->setPen(kit::KVTableView::sectionHeaderTextColor());
        painter->drawText(option.rect.adjusted(16, 0, -16, 0), Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine,
                          row->text);
        if (!row->detail.isEmpty()) {
            // The header's button (the pickers' "add" of the section), on the right.
            painter->setPen(Ink(true));
            // This is only drawn: headers have no controls, so a click on it is a pick of the
            // whole header row.
            painter->drawText(option.rect.adjusted(16, 0, -16, 0), Qt::AlignRight | Qt::AlignBottom, row->detail);
        }
        // bottom() is the last pixel line inside the row, so the next row does not paint over the
        // separator.
        painter->fillRect(QRect(option.rect.left(), option.rect.bottom(), option.rect.width(), 1),
                          kit::KVTableView::tableSeparatorColor());
    } else {
        // A footer: its text centred, its second line smaller below.
        painter->fillRect(option.rect, kit::KVTableView::tableBackgroundColor());
        font.setPixelSize(kit::KVTableViewCell::kTextPixelSize);
        painter->setFont(font);
        painter->setPen(kit::KVTableViewCell::textColor());
        const QRect r = option.rect;
        if (row->detail.isEmpty()) {
            painter->drawText(r, Qt::AlignCenter, row->text);
        } else {
            // The two lines meet at the middle. In a footer 80 high at top 0, the text sits at the
            // bottom of 0 to 40, and the detail starts at 39 + 4 = 43.
            painter->drawText(QRect(r.left(), r.top(), r.width(), r.height() / 2), Qt::AlignHCenter | Qt::AlignBottom,
                              row->text);
            font.setPixelSize(kit::KVTableViewCell::kDetailPixelSize);
            painter->setFont(font);
            painter->setPen(kit::KVTableViewCell::detailTextColor());
            painter->drawText(QRect(r.left(), r.center().y() + 4, r.width(), r.height() / 2 - 4),
                              Qt::AlignHCenter | Qt::AlignTop, row->detail);
        }
    }
    painter->restore();
}

QSize SectionedRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = kit::KVTableViewCellDelegate::sizeHint(option, index);
    const ListRow* row = model_->rowAt(index.row());
    if (!row) return size;
    // A height set by the screen wins over the rest. Otherwise a header has the fixed height, a
    // record at least 54 (a base height of 44 becomes 54, 60 stays) and a footer what the base
    // class gives.
    if (row->height > 0)
        size.setHeight(row->height);
    else if (row->kind == ListRow::Kind::Header)
        size.setHeight(kit::KVTableView::kSectionHeaderHeight);
    else if (row->kind == ListRow::Kind::Record)
        size.setHeight(std::max(size.height(), 54));
    return size;
}

bool SectionedRowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                       const QModelIndex& index)
{
    const auto type = event->type();
    if (type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
        // The position and option.rect are both in the view's viewport coordinates, so they can be
        // compared directly.
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        for (Control control : controlsOf(index)) {
            if (!controlRect(option.rect, control, index).contains(at)) continue;
            // A press on a control is the control's, never a pick of the row.
            if (type != QEvent::MouseButtonRelease) return true;
            // Set for a disabled control as well, so that a click on a greyed arrow does not open
            // the row beneath it.
            controlClicked_ = true;
            if (controlEnabled(index, control) && handler_) handler_(index.row(), control);
            return true;
        }
    }
    // Events outside the controls, and those of headers and footers, take the base class's path.
    return kit::KVTableViewCellDelegate::editorEvent(event, model, option, index);
}

}  // namespace equipment
