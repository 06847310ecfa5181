// A plain push button: an image drawn into its bounds, optionally in one colour through the
// image's alpha (a tint), and an action run when a touch that began on it lifts inside it.
#pragma once

#include "Bitmap.h"
#include "View.h"

#include <functional>

namespace ui {

class Button : public View {
public:
    using Action = std::function<void(Button& sender)>;
    explicit Button(Rect frame = {});

    // The image of the normal state (drawn into the bounds); a null bitmap draws nothing.
    void setImage(gfx::Bitmap image);
    const gfx::Bitmap& image() const { return image_; }
    // Draws the image in this colour where it is not transparent; alpha 0 draws it as it is.
    void setTintColor(const Color& color);
    const Color& tintColor() const { return tint_; }
    // Runs on a touch that began on the button and lifts inside it (the primary action).
    void setAction(Action action) { action_ = std::move(action); }
    bool isHighlighted() const { return highlighted_; }
    // Runs the action as a lifted touch would.
    void sendAction();

    void drawRect(gfx::Context& context, const Rect& rect) override;
    void touchesBegan(const TouchEvent& event) override;
    void touchesMoved(const TouchEvent& event) override;
    void touchesEnded(const TouchEvent& event) override;
    void touchesCancelled(const TouchEvent& event) override;

private:
    void setHighlighted(bool on);
    void makeTinted();

    gfx::Bitmap image_;
    gfx::Bitmap tinted_;  // the image in the tint colour, made once per image and tint
    Color tint_ = Color::clear();
    Action action_;
    bool highlighted_ = false;
};

}  // namespace ui
