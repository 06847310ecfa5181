/*
 * Shows a list of shared category records as tiles and writes taps straight back into those
 * records. The records hold the only selection state: the button caption and the tiles are derived
 * from it, by updateSelectAllNoneButton and reloadData, and must be refreshed after a change. Tile
 * i stands for record i, so after setCategoryInfo the tiles match again only once reloadData has
 * run. Row height follows from how the tiles wrap at the given width.
 */
#include "KVObjectTypesTableViewCell.h"

#include "AppTheme.h"
#include "KVButton.h"
#include "LeftAlignedFlowLayout.h"
#include "ObjectTypeCell.h"

#include <QLabel>

#include <algorithm>

namespace kit {

namespace {

constexpr int kMargin = 16;
constexpr int kHeaderHeight = 36;
constexpr int kSpacing = 8;

}  // namespace

// The flow layout is built on objectTypesCollectionView_, so that member must stay declared before
// flow_ in the class; members are initialised in declaration order.
KVObjectTypesTableViewCell::KVObjectTypesTableViewCell(QWidget* parent)
    : KVTableViewCell(CellStyle::Default, parent),
      objectTypesLabel_(new QLabel(contentView())),
      objectTypesSelectAllNoneButton_(new KVButton(QString(), contentView())),
      objectTypesCollectionView_(new QWidget(contentView())),
      flow_(new LeftAlignedFlowLayout(objectTypesCollectionView_))
{
    setSelectionStyle(SelectionStyle::None);
    objectTypesLabel_->setText(QStringLiteral("Object Types Included"));
    QFont font = objectTypesLabel_->font();
    font.setPixelSize(kTextPixelSize);
    objectTypesLabel_->setFont(font);
    objectTypesSelectAllNoneButton_->setFont(font);
    flow_->setContentsMargins(0, 0, 0, 0);
    flow_->setMinimumInteritemSpacing(kSpacing);
    flow_->setMinimumLineSpacing(kSpacing);
    objectTypesCollectionView_->setAttribute(Qt::WA_NoSystemBackground);
    connect(objectTypesSelectAllNoneButton_, &QAbstractButton::clicked, this, [this] { selectAllNoneButtonTapped(); });
    colorButton();
    // This lays out the row as well, so it has to follow the creation of the label, the button and
    // the flow.
    updateSelectAllNoneButton();
}

void KVObjectTypesTableViewCell::setCategoryInfo(CategoryList categories)
{
    categoryInfo_ = std::move(categories);
    // Null records are dropped here, which lets the rest of the class dereference entries
    // unchecked. Later indexes count the remaining records: of {a, null, b}, b is item 1.
    std::erase(categoryInfo_, nullptr);
}

ObjectTypeCell* KVObjectTypesTableViewCell::cellForItemAtIndex(int index) const
{
    return index >= 0 && size_t(index) < tiles_.size() ? tiles_[size_t(index)] : nullptr;
}

void KVObjectTypesTableViewCell::reloadData()
{
    // Tiles are reused; surplus ones go, missing ones are made.
    while (tiles_.size() > categoryInfo_.size()) {
        // Deleted later: the tile may be the one whose tap is being handled.
        flow_->removeWidget(tiles_.back());
        // Deletion waits for the event loop, so the tile is hidden now to keep it from showing
        // until then.
        tiles_.back()->hide();
        tiles_.back()->deleteLater();
        tiles_.pop_back();
    }
    while (tiles_.size() < categoryInfo_.size()) {
        auto* tile = new ObjectTypeCell(objectTypesCollectionView_);
        // The index captured for the tap stays right for the tile's whole life, because tiles are
        // added and removed only at the end of the list.
        const int index = int(tiles_.size());
        connect(tile, &QAbstractButton::clicked, this, [this, index] { didSelectItemAtIndex(index); });
        flow_->addWidget(tile);
        tiles_.push_back(tile);
    }
    for (size_t i = 0; i < tiles_.size(); ++i) tiles_[i]->setupCategory(*categoryInfo_[i]);
    flow_->invalidate();
    layoutSubviews();
    // The number of tiles may have changed the height, so the surrounding layout is told to ask
    // for it again.
    updateGeometry();
}

void KVObjectTypesTableViewCell::updateSelectAllNoneButton()
{
    // An empty list counts as nothing selected, so the button then reads "Select All".
    const bool any =
        std::any_of(categoryInfo_.begin(), categoryInfo_.end(), [](const auto& c) { return c->selected(); });
    objectTypesSelectAllNoneButton_->setText(any ? QStringLiteral("Select None") : QStringLiteral("Select All"));
    objectTypesSelectAllNoneButton_->sizeToFit();
    layoutSubviews();
}

void KVObjectTypesTableViewCell::selectAllNoneButtonTapped()
{
    const bool any =
        std::any_of(categoryInfo_.begin(), categoryInfo_.end(), [](const auto& c) { return c->selected(); });
    // A mixed selection is cleared first; it takes a second tap to select everything.
    if (any)
        selectNone();
    else
        selectAll();
    updateSelectAllNoneButton();
}

void KVObjectTypesTableViewCell::selectAll() { setAll(true); }

void KVObjectTypesTableViewCell::selectNone() { setAll(false); }

// Refreshes the tiles but not the button caption, so whoever calls selectAll or selectNone
// directly must also call updateSelectAllNoneButton, as the button's own handler does.
void KVObjectTypesTableViewCell::setAll(bool selected)
{
    for (const auto& category : categoryInfo_) category->setSelected(selected);
    reloadData();
}

void KVObjectTypesTableViewCell::didSelectItemAtIndex(int index)
{
    // Between setCategoryInfo and reloadData a tile may still stand for an item past the end of a
    // shorter list; its tap is ignored.
    if (index < 0 || size_t(index) >= categoryInfo_.size()) return;
    CategoryInformation& category = *categoryInfo_[size_t(index)];
    category.setSelected(!category.selected());
    updateSelectAllNoneButton();
    reloadData();
}

void KVObjectTypesTableViewCell::colorButton()
{
    // The theme's highlight colour for the title (bright red in night vision).
    const QColor highlight = AppTheme::themeHighlightColor();
    // The colour is stored in the button's colour object and also applied directly, so it shows
    // now and is the one held there for theming.
    objectTypesSelectAllNoneButton_->colors()->setThemeTitleColor(highlight);
    objectTypesSelectAllNoneButton_->colors()->setThemeTintColor(highlight);
    objectTypesSelectAllNoneButton_->setTitleColor_forState(highlight, ControlState::Normal);
    objectTypesSelectAllNoneButton_->setTintColor(highlight);
}

void KVObjectTypesTableViewCell::applyNightVisionColors(KVThemeColors& colors)
{
    // The base class goes first, because recolor copies the row's text colour from textLabel() and
    // should read it after the base has handled the theme.
    KVTableViewCell::applyNightVisionColors(colors);
    recolor();
}

void KVObjectTypesTableViewCell::applyStandardColors(KVThemeColors& colors)
{
    KVTableViewCell::applyStandardColors(colors);
    recolor();
}

void KVObjectTypesTableViewCell::recolor()
{
    // The label as the row's text, the button in the highlight colour, the tiles set up again.
    QPalette palette = objectTypesLabel_->palette();
    palette.setColor(QPalette::WindowText, textLabel()->palette().color(QPalette::WindowText));
    objectTypesLabel_->setPalette(palette);
    colorButton();
    reloadData();
}

int KVObjectTypesTableViewCell::heightForWidth(int width) const
{
    // Must agree with layoutSubviews: at width 320 the tiles get 320 - 2 * 16 = 288, and if they
    // need 60 there the row is 36 + 60 + 8 = 104 high.
    return kHeaderHeight + flow_->heightForWidth(std::max(0, width - 2 * kMargin)) + kSpacing;
}

QSize KVObjectTypesTableViewCell::sizeHint() const
{
    const int width = std::max(KVTableViewCell::sizeHint().width(), 320);
    return {width, heightForWidth(width)};
}

void KVObjectTypesTableViewCell::layoutSubviews()
{
    KVTableViewCell::layoutSubviews();
    const int w = width();
    const QSize button = objectTypesSelectAllNoneButton_->sizeHint();
    // With a row 320 wide and a button of 80 by 24, the button sits at x 224, y 6. The label gets
    // 320 - 48 - 80 = 192 and ends at 208, one margin short of the button.
    objectTypesSelectAllNoneButton_->setGeometry(w - kMargin - button.width(), (kHeaderHeight - button.height()) / 2,
                                                 button.width(), button.height());
    objectTypesLabel_->setGeometry(kMargin, 0, std::max(0, w - 3 * kMargin - button.width()), kHeaderHeight);
    // Clamped at zero, since a row narrower than its margins would give a negative width.
    const int flowWidth = std::max(0, w - 2 * kMargin);
    objectTypesCollectionView_->setGeometry(kMargin, kHeaderHeight, flowWidth, flow_->heightForWidth(flowWidth));
}

}  // namespace kit
