/*
 * Keeps a mutex-guarded list of observers and delivers each posted notification to those whose
 * name and sender match. A post copies the matching entries under the lock and calls them after
 * releasing it, so a block may itself post, register or remove observers. The alive flag carries a
 * removal to copies already taken.
 */
#include "NotificationCenter.h"

#include "DispatchQueue.h"

#include <atomic>

namespace fnd {

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

NotificationCenter::ObserverId NotificationCenter::addObserver(const void* observer, std::string name,
                                                               const void* object, Block block, DispatchQueue* queue)
{
    std::lock_guard lock(mutex_);
    // Ids start at 1 and are not reused, so 0 can stand for no registration.
    const ObserverId id = nextId_++;
    entries_.push_back(std::make_shared<Entry>(Entry{id, observer, std::move(name), object, std::move(block), queue,
                                                     std::make_shared<std::atomic<bool>>(true)}));
    return id;
}

void NotificationCenter::removeObserver(ObserverId id)
{
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [id](const auto& entry) {
        if (entry->id != id) return false;
        entry->alive->store(false);
        return true;
    });
}

void NotificationCenter::removeObserver(const void* observer, std::string_view name, const void* object)
{
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [&](const auto& entry) {
        if (entry->observer != observer) return false;
        // A given name removes only registrations made under that exact name; one made for every
        // name has an empty name and stays.
        if (!name.empty() && entry->name != name) return false;
        if (object && entry->object != object) return false;
        entry->alive->store(false);
        return true;
    });
}

void NotificationCenter::post(const Notification& notification)
{
    std::vector<std::shared_ptr<Entry>> matching;
    {
        std::lock_guard lock(mutex_);
        for (const auto& entry : entries_)
            if ((entry->name.empty() || entry->name == notification.name) &&
                (!entry->object || entry->object == notification.object))
                matching.push_back(entry);
    }
    for (const auto& entry : matching) {
        // An observer removed by an earlier one (or before a queued delivery) is not called.
        if (!entry->alive->load()) continue;
        if (!entry->queue) {
            entry->block(notification);
            continue;
        }
        // The lambda holds the entry and its own copy of the notification, as both the list and
        // the caller's object may have changed by the time the queue runs it.
        entry->queue->async([entry, notification] {
            if (entry->alive->load()) entry->block(notification);
        });
    }
}

void NotificationCenter::post(std::string name, const void* object, nlohmann::json userInfo)
{
    post(Notification{std::move(name), object, std::move(userInfo)});
}

}  // namespace fnd
