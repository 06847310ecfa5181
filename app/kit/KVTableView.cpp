/*
 * Runs a table either on a model that its user sets or on rows added one by one. The first added
 * row makes the table's own item model and a delegate, which paints headers from their items and
 * gives out each added cell widget as the persistent editor of its row. A pick comes in as a click
 * on the view or as a key the cell passes to pickRowOfCell, and both end in the one row handler.
 * The theme colours are read afresh at each paint of a header, while the table's own background
 * and separators change only when colorize runs.
 */
#include "KVTableView.h"

#include "AppTheme.h"
#include "KVColor.h"
#include "KVTableViewCell.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStandardItemModel>
#include <QStyledItemDelegate>

namespace kit {

namespace {

QColor Rgb(double r, double g, double b) { return KVColor::colorWithRed_green_blue_alpha(r, g, b, 1); }

// A gradient painted behind a cell's other children.
class GradientView : public QWidget {
public:
    GradientView(QWidget* parent, QColor from, QColor to, bool leftToRight)
        : QWidget(parent), from_(std::move(from)), to_(std::move(to)), leftToRight_(leftToRight)
    {
        // Clicks fall through to the cell beneath, so a row with a gradient can still be picked.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The end point sets the direction: at 320 by 44 it is (320, 0) from left to right and (0,
        // 44) from top to bottom.
        QLinearGradient gradient(0, 0, leftToRight_ ? width() : 0, leftToRight_ ? 0 : height());
        gradient.setColorAt(0, from_);
        gradient.setColorAt(1, to_);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 20, 20);
        painter.fillPath(path, gradient);
    }

private:
    QColor from_;
    QColor to_;
    bool leftToRight_;
};

// Static rows: a header is painted from its item; a cell row's cell is the row's persistent
// editor, handed out by the delegate, which leaves the cell's keys and focus to the cell.
constexpr int kCellRole = Qt::UserRole;
constexpr int kHeaderRole = Qt::UserRole + 1;
constexpr int kHeaderPixelSizeRole = Qt::UserRole + 2;

class StaticRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Null for a header row: its item holds nothing under kCellRole, so the value converts to a
    // null pointer and the cast passes that on.
    static KVTableViewCell* cellOf(const QModelIndex& index)
    {
        return dynamic_cast<KVTableViewCell*>(index.data(kCellRole).value<QObject*>());
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (!index.data(kHeaderRole).toBool()) {
            // A cell row's item has no text, so the base class paints just the row's own
            // background and selection, with the cell widget lying over it.
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const QVariant size = index.data(kHeaderPixelSizeRole);
        KVTableView::paintSectionHeader(painter, option.rect, option.font, index.data().toString(),
                                        size.isValid() ? size.toInt() : KVTableView::kSectionHeaderPixelSize);
    }

    // Gives the view the cell made by the caller instead of a new widget. The new parent is the
    // viewport, so the cell scrolls and is clipped with the rows. setParent hides a widget, but
    // openPersistentEditor shows it again afterwards.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        KVTableViewCell* cell = cellOf(index);
        if (cell && cell->parentWidget() != parent) cell->setParent(parent);
        return cell;
    }
    // Both transfers are empty because the item holds only a pointer to the cell; the base
    // versions would try to copy a value between the item and a property of the widget.
    void setEditorData(QWidget*, const QModelIndex&) const override {}
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        editor->setGeometry(option.rect);
    }

protected:
    // The cells are no editors of the model: Tab, Return and Escape stay theirs.
    bool eventFilter(QObject*, QEvent*) override { return false; }
};

void SetPaletteColor(QWidget* view, QPalette::ColorRole role, const QColor& color)
{
    QPalette palette = view->palette();
    palette.setColor(role, color);
    view->setPalette(palette);
}

}  // namespace

// The row height set here is the default that rows of any model start with; addSectionHeader and
// addCell then give their own rows their heights. Fixed mode keeps the user from dragging them.
KVTableView::KVTableView(QWidget* parent) : QTableView(parent)
{
    horizontalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(KVTableViewCell::kRowHeight);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setShowGrid(false);
    setFrameShape(QFrame::NoFrame);
    // Tab walks the rows' controls and leaves the table; the arrow keys move between rows.
    setTabKeyNavigation(false);
    colorize();
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        // Headers and rows of another model also emit clicked, so the row must hold a cell of the
        // static model. The handler is tested too, since calling an empty std::function throws.
        if (static_ && model() == static_ && cellAtRow(index.row()) && rowSelected_) rowSelected_(index.row());
    });
}

void KVTableView::paintSectionHeader(QPainter* painter, const QRect& rect, const QFont& base, const QString& title,
                                     int pixelSize)
{
    // The delegate shares this painter with the rows painted next, so the font and pen must be put
    // back.
    painter->save();
    painter->fillRect(rect, sectionHeaderBackgroundColor());
    QFont font = base;
    font.setPixelSize(pixelSize);
    painter->setFont(font);
    painter->setPen(sectionHeaderTextColor());
    painter->drawText(rect.adjusted(16, 0, -16, 0), Qt::AlignLeft | Qt::AlignBottom, title.toUpper());
    painter->restore();
}

void KVTableView::colorize()
{
    // The headers are painted in the colours of the moment.
    viewport()->update();
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, tableBackgroundColor());
    palette.setColor(QPalette::Window, tableBackgroundColor());
    palette.setColor(QPalette::AlternateBase, KVTableViewCell::backgroundColor());
    palette.setColor(QPalette::Mid, tableSeparatorColor());
    setPalette(palette);
    // name() writes #rrggbb without alpha, so the style sheet gets opaque colours, while the
    // palette keeps the colours as they are.
    setStyleSheet(QStringLiteral("QTableView { border: none; gridline-color: %1; background: %2; }")
                      .arg(tableSeparatorColor().name(), tableBackgroundColor().name()));
}

QColor KVTableView::tableBackgroundColor() { return AppTheme::viewBackgroundColor(); }

QColor KVTableView::tableSeparatorColor() { return AppTheme::isNightVision() ? Rgb(0.4, 0, 0) : Rgb(0.2, 0.2, 0.2); }

QColor KVTableView::sectionHeaderTextColor()
{
    return AppTheme::isNightVision() ? Rgb(0.6, 0, 0) : KVColor::platinum100();
}

QColor KVTableView::sectionHeaderBackgroundColor()
{
    return AppTheme::isNightVision() ? Rgb(0.15, 0, 0) : AppTheme::viewBackgroundColor();
}

void KVTableView::styleTableViewCell_withGradientFromColor_toColor_leftToRight_width(KVTableViewCell* cell,
                                                                                     const QColor& from,
                                                                                     const QColor& to, bool leftToRight,
                                                                                     double width)
{
    if (!cell) return;
    const bool night = AppTheme::isNightVision();
    // Night vision starts from red700's red alone: nothing but pure red may show.
    auto* gradient = new GradientView(cell, night ? QColor(KVColor::red700().red(), 0, 0) : from,
                                      night ? QColor(Qt::black) : to, leftToRight);
    gradient->setObjectName("gradient");
    // The size is taken once: the gradient does not follow a later resize, so the cell should have
    // its final height by now. The width's fraction is cut off, 320.9 giving 320.
    gradient->setGeometry(0, 0, int(width), cell->height());
    // Behind the content view, or the gradient would cover the labels. A child made after its
    // parent is on screen stays hidden until show() is called.
    gradient->lower();
    gradient->show();
    cell->setBackgroundColor(Qt::transparent);
    // Needed besides the clear colour: applyNightVisionColors sets the cell's background to black
    // again, and paintEvent leaves that fill out only while auto-fill is off.
    cell->setAutoFillBackground(false);
    SetPaletteColor(cell->contentView(), QPalette::Window, Qt::transparent);
    cell->contentView()->setAutoFillBackground(false);
}

// The length is that of the search text: "har" in "North Harbour" gives (6, 3).
std::optional<std::pair<int, int>> KVTableView::matchRange(const QString& text, const QString& search)
{
    if (search.isEmpty() || text.isEmpty()) return std::nullopt;
    // Case-insensitive search folds case character by character, so the range always lies in
    // the label's own text, even where lower-casing would change a text's length.
    const auto start = text.indexOf(search, 0, Qt::CaseInsensitive);
    if (start < 0) return std::nullopt;
    return std::pair<int, int>(int(start), int(search.size()));
}

QString KVTableView::highlightedText(const QString& text, const std::pair<int, int>& range, const QFont& font,
                                     const std::optional<QColor>& color)
{
    // pointSizeF is -1 for a font sized in pixels, as the cells' labels are, so the unit follows
    // the way the font was set: 12 pt becomes 14pt and 16 px becomes 18px.
    const double size = font.pointSizeF() > 0 ? font.pointSizeF() + 2 : font.pixelSize() + 2;
    const QString unit = font.pointSizeF() > 0 ? "pt" : "px";
    QString style = QStringLiteral("font-weight:bold; font-size:%1%2;").arg(size).arg(unit);
    if (color) style += QStringLiteral(" color:%1;").arg(color->name(QColor::HexArgb));
    // The three pieces are escaped after the cut because the range counts plain characters: in "A
    // & B" the B is at 4, but in the escaped text at 8. One arg call with all four strings keeps a
    // "%1" inside the label's text from being replaced.
    return QStringLiteral("<qt>%1<span style=\"%2\">%3</span>%4</qt>")
        .arg(text.left(range.first).toHtmlEscaped(), style, text.mid(range.first, range.second).toHtmlEscaped(),
             text.mid(range.first + range.second).toHtmlEscaped());
}

namespace {

// Expects the label to hold plain text. After a highlight text() returns the markup, so the plain
// text must be set again before the next search.
bool Highlight(const QString& search, QLabel* label, const std::optional<QColor>& color)
{
    if (!label) return false;
    const QString text = label->text();
    const auto range = KVTableView::matchRange(text, search);
    if (!range) return false;
    label->setTextFormat(Qt::RichText);
    label->setText(KVTableView::highlightedText(text, *range, label->font(), color));
    // A later plain text shows as it is again.
    label->setTextFormat(Qt::AutoText);
    return true;
}

}  // namespace

bool KVTableView::highlightLabelMatchingText_inTableViewCell(const QString& search, KVTableViewCell* cell)
{
    return cell && Highlight(search, cell->textLabel(), AppTheme::themeHighlightColor());
}

bool KVTableView::highlightDetailLabelMatchingText_inTableViewCell(const QString& search, KVTableViewCell* cell)
{
    return cell && Highlight(search, cell->detailTextLabel(), std::nullopt);
}

// Made on the first added row, so a table that sets its own model and adds no rows keeps its own
// delegate and focus policy. Model and delegate are children of the table and go with it.
QStandardItemModel* KVTableView::staticModel()
{
    if (!static_) {
        static_ = new QStandardItemModel(0, 1, this);
        setModel(static_);
        setItemDelegate(new StaticRowDelegate(this));
        // The rows and their controls take the focus themselves: the table is no stop of its own,
        // and it scrolls to whichever of them the keyboard moves to.
        setFocusPolicy(Qt::NoFocus);
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget* /*old*/, QWidget* now) {
            // The signal covers the whole application: now is null when focus leaves it, and
            // widgets outside this table are ignored.
            if (!now || !viewport()->isAncestorOf(now)) return;
            for (int row = 0; row < static_->rowCount(); ++row) {
                QWidget* rowWidget = cellAtRow(row);
                if (rowWidget && (rowWidget == now || rowWidget->isAncestorOf(now))) {
                    scrollTo(static_->index(row, 0));
                    return;
                }
            }
        });
    }
    return static_;
}

void KVTableView::setRowSelectedHandler(std::function<void(int row)> handler)
{
    // Rows already there are updated here and later ones in addCell, so handler and rows may be
    // set in either order. An empty handler takes the focus away from the rows again.
    rowSelected_ = std::move(handler);
    for (int row = 0; row < rowCount(); ++row)
        if (KVTableViewCell* cell = cellAtRow(row)) updateRowFocus(cell);
}

// Looks at the cell's descendants at the time of the call. A control put into the cell after
// addCell counts only when the handler is next set.
void KVTableView::updateRowFocus(KVTableViewCell* cell)
{
    bool holdsControl = false;
    for (QWidget* child : cell->findChildren<QWidget*>())
        holdsControl = holdsControl || (child->focusPolicy() & Qt::TabFocus);
    cell->setFocusPolicy(rowSelected_ && !holdsControl ? Qt::StrongFocus : Qt::NoFocus);
}

void KVTableView::pickRowOfCell(const KVTableViewCell* cell)
{
    if (!static_ || !rowSelected_) return;
    for (int row = 0; row < static_->rowCount(); ++row) {
        if (cellAtRow(row) == cell) {
            // The loop ends right after the call, since the handler may itself change the rows.
            rowSelected_(row);
            return;
        }
    }
}

int KVTableView::addSectionHeader(const QString& title)
{
    auto* model = staticModel();
    const int row = model->rowCount();
    auto* item = new QStandardItem(title);
    // Enabled alone leaves out selectable and editable, so a header never becomes the selected
    // row.
    item->setFlags(Qt::ItemIsEnabled);
    item->setData(true, kHeaderRole);
    model->appendRow(item);
    setRowHeight(row, kSectionHeaderHeight);
    return row;
}

// Null for a row out of range or a cell row, which makes the header setters do nothing there.
QStandardItem* KVTableView::headerItem(int row) const
{
    QStandardItem* item = static_ && row >= 0 && row < static_->rowCount() ? static_->item(row) : nullptr;
    return item && item->data(kHeaderRole).toBool() ? item : nullptr;
}

void KVTableView::setSectionHeaderTitle(int row, const QString& title)
{
    if (QStandardItem* item = headerItem(row)) item->setText(title);
}

void KVTableView::setSectionHeaderPixelSize(int row, int pixelSize)
{
    // Changing the item's data makes the view repaint the header. The row keeps its height of
    // kSectionHeaderHeight, so the text has to fit into 32 pixels.
    if (QStandardItem* item = headerItem(row)) item->setData(pixelSize, kHeaderPixelSizeRole);
}

QString KVTableView::sectionHeaderTitle(int row) const
{
    const QStandardItem* item = headerItem(row);
    // An empty result means either no header at this row or a header with an empty title.
    return item ? item->text() : QString();
}

// The cell must not be null. Its pointer goes into the item first, because opening the editor
// calls createEditor, which reads it from there; the row must exist before its height can be set.
int KVTableView::addCell(KVTableViewCell* cell)
{
    auto* model = staticModel();
    const int row = model->rowCount();
    auto* item = new QStandardItem;
    item->setData(QVariant::fromValue(static_cast<QObject*>(cell)), kCellRole);
    model->appendRow(item);
    openPersistentEditor(model->index(row, 0));
    // The row follows the keyboard into its cell.
    cell->installEventFilter(this);
    setRowHeight(row, cell->sizeHint().height());
    updateRowFocus(cell);
    return row;
}

KVTableViewCell* KVTableView::cellAtRow(int row) const
{
    if (!static_ || row < 0 || row >= static_->rowCount()) return nullptr;
    return StaticRowDelegate::cellOf(static_->index(row, 0));
}

// Counts the model in use, which need not be the static one, and is 0 before there is any.
int KVTableView::rowCount() const { return model() ? model()->rowCount() : 0; }

void KVTableView::removeAllRows()
{
    // Removing the rows makes the view release their persistent editors, which deletes the cells
    // once control is back in the event loop. Pointers to them must not be kept, and the next row
    // added is number 0 again.
    if (static_) static_->removeRows(0, static_->rowCount());
}

}  // namespace kit
