/*
 * Builds a task around its request and turns its first cancel, if unfinished, into one wake call.
 */
#include "URLSessionTask.h"

namespace net {

URLSessionTask::URLSessionTask(uint64_t identifier, HTTPRequest request, std::function<void()> wake)
    : identifier_(identifier), request_(std::move(request)), wake_(std::move(wake))
{}

void URLSessionTask::cancel()
{
    if (cancelled_.exchange(true) || finished_) return;
    if (wake_) wake_();
}

}  // namespace net
