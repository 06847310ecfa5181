/*
 * Builds a search field over a row of scope buttons and paints both from the current theme.
 * colorize stores the colours in the bar, styles the field and then repaints the scope buttons,
 * which read the stored title colours. Typing and scope clicks go out through two optional
 * handlers. Replacing the titles rebuilds the buttons and selects the first one without calling
 * the scope handler.
 */
#include "KVSearchBar.h"

#include "AppTheme.h"
#include "KVColor.h"
#include "KVThemeStyle.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace kit {

namespace {

// A disc of the colour with a cross cut out, side × side pixels.
QImage ClearMark(int side, const QColor& color)
{
    // The marks scale with the side: at 32 pixels the disc spans 3.2 to 28.8, the cross runs from
    // 11.52 to 20.48 and its strokes are 3.2 wide.
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QRectF(side * 0.1, side * 0.1, side * 0.8, side * 0.8));
    // Clear mode erases whatever the pen covers, so the cross becomes transparent and the black of
    // the pen never shows.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setPen(QPen(Qt::black, side / 10.0, Qt::SolidLine, Qt::RoundCap));
    const double a = side * 0.36, b = side * 0.64;
    p.drawLine(QPointF(a, a), QPointF(b, b));
    p.drawLine(QPointF(b, a), QPointF(a, b));
    return image;
}

}  // namespace

KVSearchBar::KVSearchBar(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 6, 8, 6);
    column->setSpacing(6);
    field_ = new QLineEdit(this);
    field_->setPlaceholderText(QStringLiteral("Search"));
    field_->setAccessibleName(QStringLiteral("Search"));
    field_->setClearButtonEnabled(true);
    field_->setMinimumHeight(32);
    column->addWidget(field_);
    scopeBar_ = new QWidget(this);
    auto* row = new QHBoxLayout(scopeBar_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The row stays hidden until titles are set; a hidden widget takes no space in the column, so
    // the bar is then only as tall as its field.
    scopeBar_->hide();
    column->addWidget(scopeBar_);
    // QLineEdit sends textChanged for setText as well as for typing, so text set from code also
    // reaches the handler. The handler is looked up at each change and may be set later or left
    // empty.
    QObject::connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (textChanged_) textChanged_(text);
    });
    // Has to come after the field is made, because colorize finds it by searching the children.
    colorize(this);
}

void KVSearchBar::colorize(QWidget* searchBar)
{
    if (!searchBar) return;
    const bool night = AppTheme::isNightVision();
    // KVSearchBar declares no Q_OBJECT, so qobject_cast can't tell it from a plain QWidget;
    // dynamic_cast can. For other widgets the result is null and the stored colours are skipped.
    auto* bar = dynamic_cast<KVSearchBar*>(searchBar);
    const QColor barTint = AppTheme::viewBackgroundColor();
    if (bar) {
        bar->barTint_ = barTint;
        bar->tint_ = AppTheme::defaultTintColor();
        bar->scopeNormal_ = night ? QColor(255, 0, 0) : QColor(Qt::white);
        bar->scopeSelected_ = night ? QColor(255, 0, 0) : QColor(Qt::black);
    }
    QPalette palette = searchBar->palette();
    palette.setColor(QPalette::Window, barTint);
    searchBar->setPalette(palette);
    searchBar->setAutoFillBackground(true);
    // The search goes through all descendants, so a field nested deeper in another kind of bar is
    // found too. The result is null when there is none.
    auto* field = qobject_cast<QLineEdit*>(searchBar->findChild<QLineEdit*>());
    if (field) {
        const QColor text = night ? QColor::fromRgbF(0.9f, 0, 0) : QColor(Qt::white);
        const QColor background = night ? QColor::fromRgbF(0.2f, 0, 0) : QColor(Qt::black);
        const QColor border = night ? QColor(255, 0, 0) : KVColor::gray700();
        QPalette fieldPalette = field->palette();
        // The style sheet below sets only text, background and border; the placeholder and
        // highlight colours are carried by the palette.
        fieldPalette.setColor(QPalette::Text, text);
        fieldPalette.setColor(QPalette::Base, background);
        fieldPalette.setColor(QPalette::PlaceholderText, night ? QColor::fromRgbF(0.5f, 0, 0) : QColor(Qt::gray));
        fieldPalette.setColor(QPalette::Highlight, AppTheme::defaultTintColor());
        field->setPalette(fieldPalette);
        field->setStyleSheet(
            QStringLiteral("QLineEdit { color: %1; background-color: %2; border: 1px solid %3;"
                           " border-radius: 10px; padding: 2px 8px; }")
                .arg(KVThemeStyle::cssColor(text), KVThemeStyle::cssColor(background), KVThemeStyle::cssColor(border)));
        // The field's clear button: the usual clear mark, a disc with a cross cut out of it, in
        // the text's colour (the style's own, tinted whole, would lose its cross).
        if (auto* clear = field->findChild<QAction*>(QStringLiteral("_q_qlineeditclearaction")))
            clear->setIcon(QIcon(QPixmap::fromImage(ClearMark(32, text))));
    }
    // Comes last because the buttons' titles use the scope colours stored above.
    if (bar) bar->paintScopeButtons();
}

void KVSearchBar::setScopeButtonTitles(const QStringList& titles)
{
    // Deleting a button also takes it out of its parent and the row's layout, so the new buttons
    // start from an empty row.
    for (auto* button : scopeButtons_) delete button;
    scopeButtons_.clear();
    for (int i = 0; i < titles.size(); ++i) {
        auto* button = new QPushButton(titles[i], scopeBar_);
        button->setCursor(Qt::PointingHandCursor);
        // The index is captured by value, one per button. The selection moves before the handler
        // runs, so a handler that asks for the selected index gets the new one. A click on the
        // selected scope is reported as well.
        QObject::connect(button, &QPushButton::clicked, this, [this, i] {
            setSelectedScopeButtonIndex(i);
            if (scopeChanged_) scopeChanged_(i);
        });
        scopeBar_->layout()->addWidget(button);
        scopeButtons_.push_back(button);
    }
    scopeBar_->setVisible(!titles.isEmpty());
    // With no titles the index is -1, which matches no button.
    selectedScope_ = titles.isEmpty() ? -1 : 0;
    paintScopeButtons();
}

QStringList KVSearchBar::scopeButtonTitles() const
{
    QStringList titles;
    for (auto* button : scopeButtons_) titles << button->text();
    return titles;
}

void KVSearchBar::setSelectedScopeButtonIndex(int index)
{
    // An index outside the buttons leaves the selection as it was. The handler is not called from
    // here, only from a click.
    if (index < 0 || index >= int(scopeButtons_.size())) return;
    selectedScope_ = index;
    paintScopeButtons();
}

void KVSearchBar::paintScopeButtons()
{
    const bool night = AppTheme::isNightVision();
    // The selected scope is filled with the bar's tint (dim red in night vision) behind its title.
    const QColor fill = night ? QColor::fromRgbF(0.3f, 0, 0) : QColor(Qt::white);
    const QColor border = night ? QColor::fromRgbF(0.5f, 0, 0) : KVColor::gray700();
    for (int i = 0; i < int(scopeButtons_.size()); ++i) {
        // Each button is styled anew on every call, which also clears the fill of the scope
        // selected before.
        const bool selected = i == selectedScope_;
        scopeButtons_[i]->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; background-color: %2; border: 1px solid %3; padding: 4px 10px; }")
                .arg(KVThemeStyle::cssColor(scopeTitleColor(selected)),
                     selected ? KVThemeStyle::cssColor(fill) : QStringLiteral("transparent"),
                     KVThemeStyle::cssColor(border)));
    }
}

}  // namespace kit
