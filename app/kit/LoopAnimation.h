// Animations of widgets (fades, slides) stepped once per display refresh on
// the main run loop rather than on the toolkit's own timers, so that they follow the loop's clock:
// real time in the program, the virtual clock in tests.
#pragma once

#include <QObject>

class QWidget;

#include <functional>

namespace kit {

class LoopAnimation {
public:
    // Calls step with the progress t (0 < t <= 1) once per refresh over the given seconds, then
    // finished. A new animation of the same owner and name replaces the running one (its finished
    // is not called); nothing more runs once the owner is gone.
    static void run(QObject* owner, const char* name, double seconds, std::function<void(double t)> step,
                    std::function<void()> finished = {});
    static void cancel(QObject* owner, const char* name);

    // Fades the widget from the opacity it has now to the given one (through an opacity effect
    // made on first use); a new fade of the widget replaces the running one.
    static void fade(QWidget* widget, double opacity, double seconds, std::function<void()> finished = {});
    // The widget's opacity (1 without an opacity effect), and setting it at once (which stops a
    // running fade).
    static double opacity(const QWidget* widget);
    static void setOpacity(QWidget* widget, double opacity);
};

}  // namespace kit
