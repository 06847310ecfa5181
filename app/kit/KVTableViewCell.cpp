#include "KVTableViewCell.h"

#include "AppTheme.h"
#include "KitAccessibility.h"
#include "KitArtwork.h"
#include "KVColor.h"
#include "KVLabel.h"
#include "KVTableView.h"
#include "SectionTitleTableViewCell.h"
#include "Sizing.h"

#include <QAccessible>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <optional>

namespace kit {

namespace {

// The class-wide colour cache; main thread only.
std::optional<QColor> gBackground;
std::optional<QColor> gText;
std::optional<QColor> gDetailText;

QColor RgbKVTableViewCell(double r, double g, double b) { return KVColor::colorWithRed_green_blue_alpha(r, g, b, 1); }

void SetLabelColors(QLabel* label, const QColor& text, const QColor& highlighted)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::HighlightedText, highlighted);
    // A disabled row's texts are drawn at half strength, in the theme's own hue, so that the row
    // does not look as if it answered.
    QColor dimmed = text;
    dimmed.setAlpha(text.alpha() / 2);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, dimmed);
    palette.setColor(QPalette::Disabled, QPalette::Text, dimmed);
    label->setPalette(palette);
}

void SetFill(QWidget* view, const QColor& color)
{
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, color);
    view->setPalette(palette);
}

// The image of a disclosure arrow or a check mark. A disabled label would draw it through the
// style's greying, grey even in night vision; this one draws the theme's image, at half strength
// when disabled.
class AccessoryImageKVTableViewCell : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        if (!isEnabled()) painter.setOpacity(0.5);
        painter.drawPixmap(rect(), pixmap());
    }
};

}  // namespace

KVTableViewCell::KVTableViewCell(CellStyle style, QWidget* parent) : QWidget(parent), style_(style)
{
    setAutoFillBackground(true);
    selectedBackgroundView_ = new QWidget(this);
    selectedBackgroundView_->setAutoFillBackground(true);
    selectedBackgroundView_->hide();
    contentView_ = new QWidget(this);
    imageView_ = new QLabel(contentView_);
    imageView_->hide();
    textLabel_ = new QLabel(contentView_);
    QFont textFont = textLabel_->font();
    textFont.setPixelSize(kTextPixelSize);
    textLabel_->setFont(textFont);
    detailTextLabel_ = new QLabel(contentView_);
    QFont detailFont = detailTextLabel_->font();
    detailFont.setPixelSize(kDetailPixelSize);
    detailTextLabel_->setFont(detailFont);
    if (style_ == CellStyle::Value1) detailTextLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    detailTextLabel_->setVisible(style_ != CellStyle::Default);
    contentView_->installEventFilter(this);
    resize(320, kRowHeight);
    colors_ = std::make_unique<KVThemeColors>(std::nullopt, backgroundColor(), this);
    KitAccessibility::install();
}

KVTableViewCell::~KVTableViewCell() = default;

QColor KVTableViewCell::backgroundColor()
{
    if (!gBackground) {
        const int theme = AppTheme::appTheme();
        if (theme == 2) {
            gBackground = AppTheme::viewBackgroundColor();
        } else if (theme == 3 || theme == 4 || theme == 5) {
            gBackground = QColor(Qt::black);
        } else {
            gBackground = QColor(Qt::white);
        }
    }
    return *gBackground;
}

QColor KVTableViewCell::textColor()
{
    if (!gText) gText = AppTheme::isNightVision() ? RgbKVTableViewCell(0.8, 0, 0) : RgbKVTableViewCell(0.9, 0.9, 0.9);
    return *gText;
}

QColor KVTableViewCell::detailTextColor()
{
    if (!gDetailText) {
        switch (AppTheme::appTheme()) {
        case 2: gDetailText = KVColor::platinum100(); break;
        case 3: gDetailText = RgbKVTableViewCell(0.6, 0, 0); break;
        case 4: gDetailText = AppTheme::corvantaOrange(); break;
        case 5: gDetailText = QColor(Qt::white); break;
        default: gDetailText = RgbKVTableViewCell(64 / 255.0, 104 / 255.0, 147 / 255.0); break;
        }
    }
    return *gDetailText;
}

QColor KVTableViewCell::selectedBackgroundColor() { return AppTheme::themeTintColor(); }

QColor KVTableViewCell::nightSelectedBackgroundColor() { return RgbKVTableViewCell(0.2, 0, 0); }

void KVTableViewCell::appThemeChanged()
{
    gBackground.reset();
    gText.reset();
    gDetailText.reset();
}

SectionTitleTableViewCell* KVTableViewCell::titleCellWithLabel_forTableView(const QString& text, QTableView* /*table*/)
{
    auto* cell = new SectionTitleTableViewCell;
    cell->sectionTitleLabel()->setText(text);
    return cell;
}

void KVTableViewCell::setAccessoryView(QWidget* view)
{
    if (accessoryView_ == view) return;
    delete accessoryView_;
    accessoryView_ = view;
    if (view) {
        view->setParent(this);
        view->show();
    }
    layoutSubviews();
}

namespace {
// The theme's disclosure arrow or check mark, 16 points square; null for other types.
QPixmap AccessoryPixmap(int type)
{
    const bool night = AppTheme::isNightVision();
    QImage image;
    if (type == KVTableViewCell::kDisclosureIndicator) {
        image = KitArtwork::imageNamed("Disclosure.png");
        if (night) image = Sizing::tintedImageUsingColor(image, RgbKVTableViewCell(0.8, 0, 0));
    } else if (type == KVTableViewCell::kCheckmark) {
        image = KitArtwork::imageNamed("Checkmark.png");
        if (night) image = Sizing::tintedImageUsingColor(image, QColor(255, 0, 0));
    } else {
        return {};
    }
    return QPixmap::fromImage(Sizing::resizedImageUsingSize(image, QSizeF(16, 16)));
}
}  // namespace

void KVTableViewCell::setAccessoryType(int type)
{
    setAccessoryView(nullptr);
    accessoryType_ = type;
    const QPixmap pixmap = AccessoryPixmap(type);
    if (pixmap.isNull()) {
        update();
        return;
    }
    auto* view = new AccessoryImageKVTableViewCell;
    view->setObjectName(type == kCheckmark ? "Checkmark" : "Disclosure");
    view->setPixmap(pixmap);
    view->setFixedSize(16, 16);
    setAccessoryView(view);
}

void KVTableViewCell::setIndentationLevel(int level)
{
    indentationLevel_ = level;
    layoutSubviews();
}

void KVTableViewCell::setIndentationWidth(double width)
{
    indentationWidth_ = width;
    layoutSubviews();
}

void KVTableViewCell::setSelected(bool selected)
{
    selected_ = selected;
    selectedBackgroundView_->setVisible(selected && selectionStyle_ != SelectionStyle::None);
    if (selected) selectedBackgroundView_->lower();
    update();
}

void KVTableViewCell::setEditing_animated(bool editing, bool /*animated*/)
{
    editing_ = editing;
    editingAnimated_ = true;
    update();
}

void KVTableViewCell::setEnabled(bool enabled)
{
    if (accessoryView_) {
        accessoryView_->setEnabled(enabled);
        return;
    }
    for (QObject* child : contentView_->children()) {
        if (auto* view = qobject_cast<QWidget*>(child)) view->setEnabled(enabled);
    }
}

void KVTableViewCell::colorize() { colors_->colorize(); }

void KVTableViewCell::recolorAccessory()
{
    // The standard accessory takes the theme's image (the view stays: a theme change may be
    // walking every widget). Done with the colours, so that the arrow follows every theme change
    // the row hears of, not only the application's reload.
    if (auto* image = dynamic_cast<AccessoryImageKVTableViewCell*>(accessoryView_)) {
        const QPixmap pixmap = AccessoryPixmap(accessoryType_);
        if (!pixmap.isNull()) image->setPixmap(pixmap);
    }
}

void KVTableViewCell::applyStandardColors(KVThemeColors& /*colors*/)
{
    SetLabelColors(textLabel_, textColor(), Qt::white);
    SetLabelColors(detailTextLabel_, detailTextColor(), Qt::white);
    SetFill(selectedBackgroundView_, selectedBackgroundColor());
    recolorAccessory();
}

void KVTableViewCell::applyNightVisionColors(KVThemeColors& /*colors*/)
{
    SetLabelColors(textLabel_, textColor(), textColor());
    SetLabelColors(detailTextLabel_, detailTextColor(), textColor());
    setBackgroundColor(Qt::black);
    SetFill(selectedBackgroundView_, nightSelectedBackgroundColor());
    recolorAccessory();
}

bool KVTableViewCell::setBackgroundColor(const QColor& color)
{
    background_ = color;
    SetFill(this, color);
    return true;
}

QSize KVTableViewCell::sizeHint() const { return {320, kRowHeight}; }

double KVTableViewCell::contentLeft() const
{
    const double indent = indentationLevel_ * indentationWidth_;
    // Not isVisible(): a cell laid out before its window shows still makes room for its image.
    if (!imageView_->isHidden() && !imageView_->pixmap().isNull()) {
        return indent + 16 + imageView_->width() + 12;
    }
    return indent + 16;
}

void KVTableViewCell::layoutSubviews()
{
    const int w = width();
    const int h = height();
    selectedBackgroundView_->setGeometry(0, 0, w, h);
    int contentWidth = w;
    if (accessoryView_) {
        const QSize size = accessoryView_->sizeHint().isValid() ? accessoryView_->sizeHint() : accessoryView_->size();
        const int aw = accessoryView_->minimumWidth() > 0 ? accessoryView_->minimumWidth() : size.width();
        const int ah = std::min(h, size.height());
        accessoryView_->setGeometry(w - aw - 16, (h - ah) / 2, aw, ah);
        contentWidth = w - aw - 16 - 8;
    }
    contentView_->setGeometry(0, 0, contentWidth, h);
    if (!imageView_->pixmap().isNull()) {
        imageView_->show();
        const QSizeF size = imageView_->pixmap().deviceIndependentSize();
        imageView_->setGeometry(int(indentationLevel_ * indentationWidth_ + 16), int((h - size.height()) / 2),
                                int(size.width()), int(size.height()));
    }
    const int left = int(contentLeft());
    const int available = std::max(0, contentWidth - left - 8);
    switch (style_) {
    case CellStyle::Default: textLabel_->setGeometry(left, 0, available, h); break;
    case CellStyle::Value1: {
        // The value keeps the room its text needs, right-aligned, and the title takes the rest;
        // when both cannot fit, the title keeps at most half the row (a value clipped at its
        // left edge reads as another value).
        constexpr int kGap = 8;
        const int valueNeed = detailTextLabel_->isHidden() ? 0 : detailTextLabel_->sizeHint().width();
        const int titleNeed = textLabel_->sizeHint().width();
        laidOutNeeds_ = QSize(titleNeed, detailTextLabel_->sizeHint().width());
        const int textWidth =
            std::clamp(std::max(available - valueNeed - kGap, std::min(titleNeed + kGap, available / 2)), 0, available);
        textLabel_->setGeometry(left, 0, textWidth, h);
        detailTextLabel_->setGeometry(left + textWidth, 0, available - textWidth, h);
        break;
    }
    case CellStyle::Value2: {
        const int textWidth = available * 3 / 5;
        textLabel_->setGeometry(left, 0, textWidth, h);
        detailTextLabel_->setGeometry(left + textWidth, 0, available - textWidth, h);
        break;
    }
    case CellStyle::Subtitle:
        textLabel_->setGeometry(left, 2, available, h / 2);
        detailTextLabel_->setGeometry(left, h / 2, available, h / 2 - 2);
        break;
    }
}

bool KVTableViewCell::eventFilter(QObject* watched, QEvent* event)
{
    // A label whose size hint changes asks its parent, the content view, for a new layout: the
    // labels' widths follow their texts.
    if (watched == contentView_ && event->type() == QEvent::LayoutRequest && style_ == CellStyle::Value1 &&
        laidOutNeeds_ != QSize(textLabel_->sizeHint().width(), detailTextLabel_->sizeHint().width()))
        layoutSubviews();
    return QWidget::eventFilter(watched, event);
}

void KVTableViewCell::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key != Qt::Key_Space && key != Qt::Key_Return && key != Qt::Key_Enter) return QWidget::keyPressEvent(event);
    for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
        if (auto* table = dynamic_cast<KVTableView*>(up)) {
            table->pickRowOfCell(this);
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void KVTableViewCell::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    const QString title = KitAccessibility::readableText(textLabel_);
    if (title.isEmpty()) return;
    for (QWidget* child : findChildren<QWidget*>()) {
        if (!(child->focusPolicy() & Qt::TabFocus) || !child->accessibleName().isEmpty()) continue;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(child);
        if (accessible && accessible->text(QAccessible::Name).isEmpty()) child->setAccessibleName(title);
    }
}

void KVTableViewCell::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutSubviews();
}

void KVTableViewCell::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    // The cell fills itself: under a style sheet, such as its table's, Qt would fill it from the
    // application's palette instead of the cell's colour.
    if (autoFillBackground() && background_.alpha() > 0) painter.fillRect(rect(), background_);
    if (KitAccessibility::showsFocusRing(*this)) KitAccessibility::drawFocusRing(painter, QRectF(rect()), 4);
    if (!editing_) return;
    // The reorder grip: three short bars at the right end, white (pure red in night vision).
    const QColor grip = AppTheme::isNightVision() ? QColor(255, 0, 0) : QColor(Qt::white);
    for (int i = -1; i <= 1; ++i) painter.fillRect(QRectF(width() - 34, height() / 2.0 + i * 5 - 1, 18, 2), grip);
}

}  // namespace kit
