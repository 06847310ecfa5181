#include "Button.h"

#include "Context.h"

namespace ui {

namespace {
// A finger may stray this far outside the button and still trigger it when it lifts.
constexpr double kTouchSlop = 20;

bool NearBounds(const Rect& bounds, Point p)
{
    return p.x >= -kTouchSlop && p.y >= -kTouchSlop && p.x < bounds.width + kTouchSlop &&
           p.y < bounds.height + kTouchSlop;
}
}  // namespace

Button::Button(Rect frame) : View(frame) {}

void Button::setImage(gfx::Bitmap image)
{
    image_ = std::move(image);
    makeTinted();
    setNeedsDisplay();
}

void Button::setTintColor(const Color& color)
{
    tint_ = color;
    makeTinted();
    setNeedsDisplay();
}

void Button::makeTinted()
{
    tinted_ = gfx::Bitmap();
    if (image_.isNull() || tint_.a <= 0) return;
    tinted_ = image_.clone();
    gfx::Context context(tinted_);
    context.setBlendMode(gfx::BlendMode::SourceAtop);
    context.setFillColor(tint_);
    context.fillRect({0, 0, double(tinted_.width()), double(tinted_.height())});
}

void Button::drawRect(gfx::Context& context, const Rect& rect)
{
    const gfx::Bitmap& image = tinted_.isNull() ? image_ : tinted_;
    if (image.isNull()) return;
    const gfx::Rect into = {rect.x, rect.y, rect.width, rect.height};
    context.drawImage(image, into);
    if (highlighted_) {
        // Pressed: the image darkens where it is drawn.
        context.save();
        context.setBlendMode(gfx::BlendMode::SourceAtop);
        context.setFillColor(gfx::Color::black(0.35));
        context.fillRect(into);
        context.restore();
    }
}

void Button::sendAction()
{
    if (action_) action_(*this);
}

void Button::setHighlighted(bool on)
{
    if (on == highlighted_) return;
    highlighted_ = on;
    setNeedsDisplay();
}

void Button::touchesBegan(const TouchEvent&) { setHighlighted(true); }

void Button::touchesMoved(const TouchEvent& event)
{
    if (!event.touches.empty()) setHighlighted(NearBounds(bounds(), event.touches[0].location));
}

void Button::touchesEnded(const TouchEvent& event)
{
    const Touch* touch = event.first(TouchPhase::kEnded);
    const bool inside = touch && NearBounds(bounds(), touch->location);
    setHighlighted(false);
    if (inside) sendAction();
}

void Button::touchesCancelled(const TouchEvent&) { setHighlighted(false); }

}  // namespace ui
