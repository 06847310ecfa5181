#include "LoopAnimation.h"

#include "RunLoop.h"

#include <QPointer>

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

}  // namespace kit
