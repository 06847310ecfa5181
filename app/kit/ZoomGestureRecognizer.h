// Set on the chart's zoom and fly buttons: a press starts the chart's continuous zoom and the
// release (or a cancelled touch) stops it. The recogniser only observes: it never leaves the
// possible state and has no action of its own. The chart screen is held weakly; once it is gone
// nothing is sent.
#pragma once

#include "GestureRecognizer.h"

#include <memory>

namespace kit {

class ZoomGestureRecognizer : public ui::GestureRecognizer {
public:
    // What the chart screen offers the recogniser.
    class Controller {
    public:
        virtual ~Controller() = default;
        virtual void startZoom(ui::View* button) = 0;
        virtual void stopZoom(ui::View* button) = 0;
    };

    ZoomGestureRecognizer() : ui::GestureRecognizer(nullptr) {}
    void touchesBegan(const ui::TouchEvent& event) override;
    void touchesEnded(const ui::TouchEvent& event) override;

    std::weak_ptr<Controller> chartViewController;
};

}  // namespace kit
