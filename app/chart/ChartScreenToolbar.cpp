/*
 * Keeps tagged icon buttons in one horizontal row that scrolls when it is too narrow, over a
 * rounded background it paints itself. Buttons come in hidden and are held both in a map by tag
 * and in the row's layout; layoutToolbarIcons then decides which appear and where, so it has to
 * run after they are added. The layout's sequence is the record of the order, and visibleTags
 * reads it back from there. The colours are stored by adjustColorScheme and used at the next
 * paint, so a theme change needs a new call to it.
 */
#include "ChartScreenToolbar.h"

#include "AppTheme.h"
#include "KVToolbarButton.h"
#include "LoopAnimation.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <cstdlib>

namespace app {

// layout_ is built on stack_, so stack_ must stay declared before it in the class. The stack
// starts without a parent and passes to the scroll area in setWidget.
ChartScreenToolbar::ChartScreenToolbar(QWidget* parent)
    : QFrame(parent), scrollArea_(new QScrollArea(this)), stack_(new QWidget), layout_(new QHBoxLayout(stack_))
{
    setAttribute(Qt::WA_TranslucentBackground);
    layout_->setContentsMargins(4, 0, 4, 0);
    layout_->setSpacing(2);
    stack_->setAttribute(Qt::WA_TranslucentBackground);
    scrollArea_->setWidget(stack_);
    // The scroll area makes its widget fill its background, which would leave the chart under
    // the bar unpainted: the icons lie over the chart.
    stack_->setAutoFillBackground(false);
    // The icons spread over the bar when they fit and scroll when they do not.
    scrollArea_->setWidgetResizable(true);
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scrollArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea_->viewport()->setAutoFillBackground(false);
    scrollArea_->setStyleSheet("QScrollArea { background: transparent; }");
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scrollArea_);
    adjustColorScheme();
}

// Tags must be unique, since the map holds one button per tag, and not negative, since
// layoutToolbarIcons looks up absolute values.
void ChartScreenToolbar::addButton(int tag, kit::KVToolbarButton* button)
{
    button->setParent(stack_);
    button->hide();
    buttons_[tag] = button;
    layout_->addWidget(button);
}

kit::KVToolbarButton* ChartScreenToolbar::button(int tag) const
{
    auto it = buttons_.find(tag);
    return it == buttons_.end() ? nullptr : it->second;
}

// Deletes the widget, so pointers obtained earlier from button() become invalid. An unknown tag is
// ignored.
void ChartScreenToolbar::removeButton(int tag)
{
    auto it = buttons_.find(tag);
    if (it == buttons_.end()) return;
    layout_->removeWidget(it->second);
    delete it->second;
    buttons_.erase(it);
}

// Starting from buttons 1, 2, 3, the order 3, -1, 3 first gives the row 3, 1, 2; the last entry
// then moves 3 to the end. The row is 1, 2, 3 with 2 hidden.
void ChartScreenToolbar::layoutToolbarIcons(const std::vector<int>& order)
{
    for (auto& [tag, button] : buttons_) button->hide();
    for (size_t i = 0; i < order.size(); ++i) {
        kit::KVToolbarButton* b = button(std::abs(order[i]));
        // An unknown tag is skipped but still uses up its position, so the index can exceed the
        // number of buttons; the clamp below handles that, counting after the button has been
        // taken out.
        if (!b) continue;
        layout_->removeWidget(b);
        layout_->insertWidget(std::min(int(i), layout_->count()), b);
        b->show();
    }
}

std::vector<int> ChartScreenToolbar::visibleTags() const
{
    std::vector<int> tags;
    for (int i = 0; i < layout_->count(); ++i) {
        QWidget* w = layout_->itemAt(i)->widget();
        // isHidden reports the button's own state, so the result is also right while the toolbar
        // or its window is not on view.
        if (!w || w->isHidden()) continue;
        for (const auto& [tag, button] : buttons_)
            if (button == w) tags.push_back(tag);
    }
    return tags;
}

void ChartScreenToolbar::toggleToolbar()
{
    auto* effect = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(effect);
    const bool showing = isHidden();
    // Set before show(), so that a bar fading in does not flash up at full opacity.
    effect->setOpacity(showing ? 0.0 : 1.0);
    if (showing) show();
    kit::LoopAnimation::run(
        this, "fade", 0.2, [effect, showing](double t) { effect->setOpacity(showing ? t : 1 - t); },
        [this, showing] {
            // The bar is hidden here and not at the start, since a hidden widget would show
            // nothing of the fade. Removing the effect also deletes it.
            if (!showing) hide();
            setGraphicsEffect(nullptr);
        });
}

// Hidden buttons count towards the height, so it does not jump with the order, but not towards the
// row's width. With a tallest button of 44 the result is 58, plus the scroll bar's height if the
// row is wider than the given width.
int ChartScreenToolbar::preferredHeight(int width) const
{
    int buttonHeight = 0;
    for (const auto& [tag, button] : buttons_) buttonHeight = std::max(buttonHeight, button->sizeHint().height());
    const bool scrolls = stack_->sizeHint().width() > width;
    return buttonHeight + 14 + (scrolls ? scrollArea_->horizontalScrollBar()->sizeHint().height() : 0);
}

void ChartScreenToolbar::adjustColorScheme()
{
    background_ = kit::AppTheme::controlBackgroundColor();
    // When the icons scroll, a thin bar in the tint colour inside the toolbar's own background
    // shows where they are (the platform's light scroll bar would glare over the dark chart).
    QColor handle = kit::AppTheme::defaultTintColor();
    handle.setAlphaF(0.6f);
    scrollArea_->horizontalScrollBar()->setStyleSheet(
        QString("QScrollBar:horizontal { height: 4px; background: transparent; margin: 0px 12px 3px 12px; }"
                " QScrollBar::handle:horizontal { background: rgba(%1,%2,%3,%4); border-radius: 2px;"
                " min-width: 24px; }"
                " QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0px; border: none; }"
                " QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: none; }")
            .arg(handle.red())
            .arg(handle.green())
            .arg(handle.blue())
            .arg(handle.alphaF()));
    update();
}

void ChartScreenToolbar::paintEvent(QPaintEvent*)
{
    // The base class is not called, so no QFrame border is drawn.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(background_);
    // The corner radius is a quarter of the bar's height.
    p.drawRoundedRect(QRectF(rect()), height() / 4.0, height() / 4.0);
}

}  // namespace app
