#include "LoopAnimation.h"

#include "RunLoop.h"

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

namespace kit {

namespace {
constexpr double kStepInterval = 1.0 / 60;
}  // namespace

void LoopAnimation::run(QObject* owner, const char* name, double seconds, std::function<void(double t)> step,
                        std::function<void()> finished)
{
    cancel(owner, name);
    fnd::RunLoop& loop = fnd::RunLoop::main();
    const double start = loop.now();
    QPointer<QObject> guard(owner);
    auto tick = std::make_shared<std::function<void()>>();
    // Only the pending call holds the tick, so the last step lets it go.
    *tick = [guard, selector = std::string(name), start, seconds, step = std::move(step),
             finished = std::move(finished), self = std::weak_ptr(tick)] {
        if (!guard) return;
        const double t = seconds > 0 ? std::min(1.0, (fnd::RunLoop::main().now() - start) / seconds) : 1.0;
        step(t);
        if (t < 1) {
            if (auto next = self.lock())
                fnd::RunLoop::main().performAfter(kStepInterval, guard.data(), selector, [next] { (*next)(); });
        } else if (finished) {
            finished();
        }
    };
    loop.performAfter(kStepInterval, owner, name, [tick] { (*tick)(); });
}

void LoopAnimation::cancel(QObject* owner, const char* name)
{
    fnd::RunLoop::main().cancelPreviousPerformRequests(owner, name);
}

namespace {
QGraphicsOpacityEffect* OpacityEffect(QWidget* widget)
{
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        effect->setOpacity(1);
        widget->setGraphicsEffect(effect);
    }
    return effect;
}

// The effect takes part in painting only while the widget is not fully opaque. An effect paints its
// widget into a pixmap of its own: one nested in another's (a panel and its buttons, both faded in)
// starts a painter inside another's paint, which the toolkit refuses, so at rest none is on.
void SetEffectOpacity(QGraphicsOpacityEffect* effect, double opacity)
{
    effect->setOpacity(opacity);
    effect->setEnabled(opacity < 1);
}
}  // namespace

void LoopAnimation::fade(QWidget* widget, double opacity, double seconds, std::function<void()> finished)
{
    QGraphicsOpacityEffect* effect = OpacityEffect(widget);
    const double from = effect->opacity();
    run(
        effect, "fade", seconds,
        [effect, from, opacity](double t) { SetEffectOpacity(effect, t < 1 ? from + (opacity - from) * t : opacity); },
        std::move(finished));
}

double LoopAnimation::opacity(const QWidget* widget)
{
    const auto* effect = qobject_cast<const QGraphicsOpacityEffect*>(widget->graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

void LoopAnimation::setOpacity(QWidget* widget, double opacity)
{
    QGraphicsOpacityEffect* effect = OpacityEffect(widget);
    cancel(effect, "fade");
    SetEffectOpacity(effect, opacity);
}

}  // namespace kit
