#include "RunLoopDriver.h"

#include "RunLoop.h"

#include <cmath>
#include <limits>

namespace ui {

RunLoopDriver::RunLoopDriver(fnd::RunLoop& loop) : loop_(loop)
{
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, &receiver_, [this] { service(); });
    loop_.setWakeHandler(&RunLoopDriver::Wake, this);
    // Whatever was scheduled before the driver came.
    Wake(this);
}

RunLoopDriver::~RunLoopDriver() { loop_.setWakeHandler(nullptr, nullptr); }

void RunLoopDriver::Wake(void* driver)
{
    auto* self = static_cast<RunLoopDriver*>(driver);
    // One queued call at a time: it looks at everything that is due when it runs.
    if (self->queued_.exchange(true)) return;
    QMetaObject::invokeMethod(
        &self->receiver_,
        [self] {
            self->queued_ = false;
            self->service();
        },
        Qt::QueuedConnection);
}

void RunLoopDriver::service()
{
    if (loop_.secondsUntilDue() == 0) loop_.runOnce(0);
    const double wait = loop_.secondsUntilDue();
    if (wait == 0) {
        // More is due: the next pass comes after Qt has handled the events waiting meanwhile.
        timer_.start(0);
    } else if (std::isinf(wait) || loop_.usesVirtualClock()) {
        timer_.stop();
    } else {
        timer_.start(int(std::min(std::ceil(wait * 1000), double(std::numeric_limits<int>::max()))));
    }
}

}  // namespace ui
