/*
 * Connects a frame callback to a run loop, which holds the link and reads its flags. The flags are
 * atomic, and the loop is told only of real changes.
 */
#include "DisplayLink.h"

#include "RunLoop.h"

namespace fnd {

DisplayLink::DisplayLink(RunLoop& loop, Callback callback) : loop_(&loop), callback_(std::move(callback)) {}

std::shared_ptr<DisplayLink> DisplayLink::create(Callback callback)
{
    return create(std::move(callback), RunLoop::main());
}

std::shared_ptr<DisplayLink> DisplayLink::create(Callback callback, RunLoop& loop)
{
    auto link = std::make_shared<DisplayLink>(loop, std::move(callback));
    loop.addDisplayLink(link);
    return link;
}

void DisplayLink::setPaused(bool paused)
{
    // The exchange yields the old value, so repeated unpausing does not notify the loop again.
    const bool was = paused_.exchange(paused);
    if (was && !paused && valid_) loop_->displayLinkUnpaused();
}

void DisplayLink::invalidate()
{
    // Only the first call removes the link; later ones do nothing.
    if (valid_.exchange(false)) loop_->removeDisplayLink(this);
}

double DisplayLink::duration() const { return loop_->refreshInterval(); }

}  // namespace fnd
