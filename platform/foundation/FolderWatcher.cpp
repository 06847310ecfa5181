/*
 * Watches one folder with inotify on a thread of its own and delivers the changes to a handler on
 * a run loop. start() opens the descriptors and the thread, watch() turns raw events into batches,
 * and stop() wakes and joins the thread. A generation number, raised by both start() and stop(),
 * marks batches of an ended run so that they are dropped when the loop reaches them.
 */
#include "FolderWatcher.h"

#include "Paths.h"
#include "RunLoop.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

namespace fnd {

FolderWatcher::FolderWatcher(std::string folder, Handler handler)
    : FolderWatcher(std::move(folder), std::move(handler), RunLoop::main())
{}

FolderWatcher::FolderWatcher(std::string folder, Handler handler, RunLoop& loop)
    : folder_(std::move(folder)), handler_(std::move(handler)), loop_(&loop)
{}

FolderWatcher::~FolderWatcher()
{
    stop();
    // Deliveries already queued hold the generation counter, not this object's handler.
}

bool FolderWatcher::start(Error* error)
{
    if (running_) return true;
    const int inotifyFd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    const int stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // IN_ONLYDIR makes the call fail when the path is not a folder.
    const uint32_t mask = IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                          IN_MOVE_SELF | IN_ONLYDIR;
    if (inotifyFd < 0 || stopFd < 0 || inotify_add_watch(inotifyFd, folder_.c_str(), mask) < 0) {
        // Kept before the close() calls, which may change errno. After a failure running_ is still
        // false, so start() can be tried again.
        const int err = errno;
        if (inotifyFd >= 0) close(inotifyFd);
        if (stopFd >= 0) close(stopFd);
        if (error)
            *error = Error{FileError::kDomain,
                           FileError::kReadFailed,
                           "cannot watch folder: " + std::string(std::strerror(err)),
                           {{"path", folder_}}};
        return false;
    }
    stopFd_ = stopFd;
    running_ = true;
    // The thread gets its number by value, so its batches stay tied to this run even after a
    // restart.
    const uint64_t generation = ++*generation_;
    thread_ = std::thread([this, inotifyFd, stopFd, generation] { watch(inotifyFd, stopFd, generation); });
    return true;
}

void FolderWatcher::stop()
{
    // Only the call that turns the flag off goes on, so a repeated stop(), such as the
    // destructor's, does nothing.
    if (!running_.exchange(false)) return;
    // Raised before the thread ends, so batches already posted, and any it still posts, are out of
    // date.
    ++*generation_;
    const uint64_t one = 1;
    // Makes stopFd readable, which ends the endless poll() in watch().
    [[maybe_unused]] auto ignored = write(stopFd_, &one, sizeof one);
    // The thread uses members of this object, so it must have ended before the object goes away.
    // The handler runs on the loop, not on this thread, and may therefore call stop().
    thread_.join();
    close(stopFd_);
    stopFd_ = -1;
}

void FolderWatcher::watch(int inotifyFd, int stopFd, uint64_t generation)
{
    alignas(inotify_event) char buffer[16384];
    // A rename within the folder arrives as a MOVED_FROM and a MOVED_TO with one cookie; a
    // MOVED_FROM left unpaired at the end of a read moved out of the folder.
    std::map<uint32_t, std::string> movedFrom;
    for (;;) {
        pollfd fds[2] = {{inotifyFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[1].revents) break;
        const ssize_t length = read(inotifyFd, buffer, sizeof buffer);
        // The descriptor does not block, so a read may find nothing; the loop returns to waiting.
        if (length <= 0) continue;
        std::vector<Event> events;
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            // Records vary in length: the fixed part is followed by len bytes of name with
            // padding.
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            // These concern the folder itself, and nothing is reported for them.
            if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) continue;
            if (event->len == 0) continue;
            const std::string path = Paths::join(folder_, event->name);
            if (event->mask & IN_MOVED_FROM) {
                movedFrom[event->cookie] = path;
            } else if (event->mask & IN_MOVED_TO) {
                if (auto it = movedFrom.find(event->cookie); it != movedFrom.end()) {
                    // Files::writeAtomically() in this folder ends here: its temporary file is
                    // first reported as appeared and changed, then as moved to the final path,
                    // with the temporary path as the third value.
                    events.push_back({Change::Moved, path, it->second});
                    movedFrom.erase(it);
                } else {
                    // No matching source was seen, so the entry came from outside the folder and
                    // counts as changed.
                    events.push_back({Change::Changed, path, {}});
                }
            } else if (event->mask & IN_CREATE) {
                events.push_back({Change::Appeared, path, {}});
            } else if (event->mask & IN_CLOSE_WRITE) {
                events.push_back({Change::Changed, path, {}});
            } else if (event->mask & IN_DELETE) {
                events.push_back({Change::Removed, path, {}});
            }
        }
        for (auto& [cookie, path] : movedFrom) events.push_back({Change::Removed, path, {}});
        movedFrom.clear();
        if (events.empty()) continue;
        // The batch carries its own copy of the handler and shares the counter, so it does not
        // touch this object when it runs.
        loop_->post([handler = handler_, counter = generation_, generation, events = std::move(events)] {
            for (const auto& event : events) {
                // Tested before each event, so a handler that calls stop() does not receive the
                // rest of the batch.
                if (counter->load() != generation) return;
                handler(event);
            }
        });
    }
    // This thread closes the inotify descriptor; stopFd is left to stop(), which still writes to
    // it.
    close(inotifyFd);
}

}  // namespace fnd
