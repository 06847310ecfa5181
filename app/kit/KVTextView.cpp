#include "KVTextView.h"

#include "AppTheme.h"
#include "KVThemeStyle.h"

#include <QKeyEvent>

namespace kit {

KVTextView::KVTextView(QWidget* parent) : QPlainTextEdit(parent)
{
    colors_ = std::make_unique<KVThemeColors>(std::nullopt, QColor(Qt::black), this);
    colors_->setThemeTextColor(QColor(Qt::white));
    // Tab moves on to the next control, as in every other field, rather than typing a tab.
    setTabChangesFocus(true);
}

void KVTextView::applyStandardColors(KVThemeColors& /*colors*/)
{
    autocorrection_ = true;
    border_ = AppTheme::themeHighlightColor();
    paint();
}

void KVTextView::applyNightVisionColors(KVThemeColors& /*colors*/)
{
    text_ = QColor::fromRgbF(0.75f, 0, 0);
    autocorrection_ = false;
    // The dark red border, as its red component alone so that night vision stays pure red.
    border_ = QColor(79, 0, 0);
    background_ = QColor(Qt::black);
    paint();
}

bool KVTextView::setBackgroundColor(const QColor& color)
{
    background_ = color;
    paint();
    return true;
}

bool KVTextView::setTextColor(const QColor& color)
{
    text_ = color;
    paint();
    return true;
}

void KVTextView::paint()
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Text, text_);
    palette.setColor(QPalette::Base, background_);
    setPalette(palette);
    // The widget's own sheet wins over the application's.
    setStyleSheet(QStringLiteral("QPlainTextEdit { color: %1; background-color: %2; border: 1px solid %3;"
                                 " border-radius: 4px; }")
                      .arg(KVThemeStyle::cssColor(text_), KVThemeStyle::cssColor(background_),
                           KVThemeStyle::cssColor(border_.isValid() ? border_ : QColor(Qt::black))));
}

void KVTextView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) return keyboardDoneButtonTapped();
    QPlainTextEdit::keyPressEvent(event);
}

}  // namespace kit
