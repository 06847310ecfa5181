/*
 * Gives single-line fields their font, colours and border, and can add a character limit with a
 * counter. A KVTextField is coloured through its colour object, which calls back into the field on
 * creation and on each theme change; a plain QLineEdit is coloured once per call, for the theme of
 * that moment. Both ways choose colours from the enabled and highlighted state and write them to
 * palette and style sheet. Focus changes set the highlighted state, which the next recolouring
 * reads.
 */
#include "KVTextField.h"

#include "AppTheme.h"
#include "KVColor.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>

#include <functional>

namespace kit {

namespace {

QColor Red(double level) { return QColor::fromRgbF(float(level), 0, 0); }

struct FieldColors {
    QColor text;
    QColor background;
    QColor border;
    QColor placeholder;
};

// The highlight affects the border only. A disabled field shows by dimmer text and, outside night
// vision, by a grey background too.
FieldColors ColorsFor(bool enabled, bool highlighted)
{
    if (AppTheme::isNightVision()) {
        return {enabled ? Red(0.7) : Red(0.5), QColor(Qt::black), highlighted ? QColor(255, 0, 0) : Red(79 / 255.0),
                QColor(255, 0, 0)};
    }
    return {enabled ? QColor(Qt::white) : QColor(Qt::lightGray), enabled ? QColor(Qt::black) : KVColor::gray900(),
            highlighted ? AppTheme::themeHighlightColor() : AppTheme::controlHighlightColor(), QColor(Qt::darkGray)};
}

// The palette is needed beside the sheet: the sheet names no placeholder colour, and both
// placeholderColor() and the length counter take theirs from the palette.
void Paint(QLineEdit* field, const FieldColors& colors)
{
    QPalette palette = field->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Text, colors.text);
        palette.setColor(group, QPalette::Base, colors.background);
        palette.setColor(group, QPalette::PlaceholderText, colors.placeholder);
    }
    field->setPalette(palette);
    // The widget's own sheet wins over the application's.
    field->setStyleSheet(QStringLiteral("QLineEdit { color: %1; background-color: %2; border: 1px solid %3;"
                                        " border-radius: 4px; padding: 2px 4px; font-size: 12px; }")
                             .arg(colors.text.name(), colors.background.name(), colors.border.name()));
}

}  // namespace

KVTextField::KVTextField(QWidget* parent) : QLineEdit(parent)
{
    // colors_ is still null here, so setStyle sets the font and skips the colouring. Creating the
    // colour object on the next line does the first colouring.
    setStyle(this);
    colors_ = std::make_unique<KVThemeColors>(std::nullopt, QColor(Qt::black), this);
}

void KVTextField::limitLength(QLineEdit* field, int max)
{
    // A null field or a limit of zero or less changes nothing.
    if (!field || max <= 0) return;
    field->setMaxLength(max);
    field->setToolTip(QCoreApplication::translate("KVTextField", "At most %1 characters").arg(max));
    QLabel* counter = field->findChild<QLabel*>(QStringLiteral("lengthCounter"), Qt::FindDirectChildrenOnly);
    if (!counter) {
        counter = new QLabel(field);
        counter->setObjectName(QStringLiteral("lengthCounter"));
        // Clicks on the count reach the field beneath it.
        counter->setAttribute(Qt::WA_TransparentForMouseEvents);
        counter->hide();
    }
    const auto update = [field, counter, max] {
        const int length = int(field->text().size());
        // With max 100 the count appears from 100 - 20 = 80 characters on. The division is whole,
        // so with a limit below 5 it appears only at the limit itself.
        const bool near = length >= max - max / 5;
        counter->setVisible(near);
        if (!near) {
            field->setTextMargins(0, 0, 0, 0);
            return;
        }
        counter->setText(QStringLiteral("%1/%2").arg(length).arg(max));
        counter->setForegroundRole(QPalette::PlaceholderText);
        // The label must take its new size before its width is used. In a field 200 wide, a count
        // 40 wide goes to x 154 and the text keeps a right margin of 46, so typing does not run
        // under it.
        counter->adjustSize();
        const int right = 6;
        counter->move(field->width() - counter->width() - right, (field->height() - counter->height()) / 2);
        field->setTextMargins(0, 0, counter->width() + right, 0);
    };
    // The counter is the connection's context, so the connection ends with it, and the field owns
    // the counter as its parent.
    QObject::connect(field, &QLineEdit::textChanged, counter, update);
    // The count keeps its place at the right end when the field is resized.
    struct Resized : QObject {
        std::function<void()> update;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Resize) update();
            // The event is only observed; the field still handles its own resize.
            return false;
        }
    };
    // The filter belongs to the counter and is deleted with it, which also ends its watch on the
    // field.
    auto* resized = new Resized;
    resized->setParent(counter);
    resized->update = update;
    field->installEventFilter(resized);
    // Text already in the field is counted at once, without waiting for an edit.
    update();
}

void KVTextField::setStyle(QLineEdit* field)
{
    if (!field) return;
    QFont font = field->font();
    font.setPixelSize(12);
    field->setFont(font);
    addDoneToolbarToField(field);
}

void KVTextField::addDoneToolbarToField(QLineEdit* field)
{
    // A KVTextField recolours from its own highlighted flag. Other fields use their focus instead
    // and get no theme observer here, so they need another call after a theme change.
    if (auto* themed = dynamic_cast<KVTextField*>(field)) {
        if (themed->colors_) themed->colors_->colorize();
        return;
    }
    colorField(field, field->hasFocus());
}

void KVTextField::colorField(QLineEdit* field, bool highlighted)
{
    Paint(field, ColorsFor(field->isEnabled(), highlighted));
}

// Stores the colours for the getters before painting. The placeholder colour is not stored, as it
// can be read back from the palette.
void KVTextField::apply(const QColor& text, const QColor& background, const QColor& border, const QColor& placeholder)
{
    text_ = text;
    background_ = background;
    border_ = border;
    Paint(this, {text, background, border, placeholder});
}

void KVTextField::applyStandardColors(KVThemeColors& /*colors*/)
{
    const FieldColors c = ColorsFor(isEnabled(), highlighted_);
    apply(c.text, c.background, c.border, c.placeholder);
}

// Same body as the standard case, because ColorsFor checks for night vision itself.
void KVTextField::applyNightVisionColors(KVThemeColors& /*colors*/)
{
    const FieldColors c = ColorsFor(isEnabled(), highlighted_);
    apply(c.text, c.background, c.border, c.placeholder);
}

void KVTextField::highlightBorder() { setBorderColorWithAnimation(AppTheme::themeHighlightColor()); }

void KVTextField::unhighlightBorder() { setBorderColorWithAnimation(AppTheme::controlHighlightColor()); }

void KVTextField::setBorderColorWithAnimation(const QColor& color)
{
    // The flag must be set before colorize, which picks the border from it. Outside night vision
    // the given colour is painted afterwards, since colorize has just overwritten border_; it
    // lasts until the next recolouring. In night vision the colour only decides the flag. The
    // change is immediate.
    highlighted_ = color == AppTheme::themeHighlightColor();
    colors_->colorize();
    if (!AppTheme::isNightVision()) {
        border_ = color;
        Paint(this, {text_, background_, color, placeholderColor()});
    }
}

void KVTextField::setPlaceholder(const QString& text)
{
    setPlaceholderText(text);
    colors_->colorize();
}

void KVTextField::setEnabled(bool enabled)
{
    // The state changes first because the colours are chosen from isEnabled(). QWidget::setEnabled
    // is not virtual, so a call through a QWidget pointer does not reach this recolouring.
    QLineEdit::setEnabled(enabled);
    colors_->colorize();
}

void KVTextField::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    highlightBorder();
}

void KVTextField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    unhighlightBorder();
}

}  // namespace kit
