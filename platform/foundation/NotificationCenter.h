// Named notifications within the process. Observers are called on the posting thread, or on a
// queue given when they register (the main queue for interface objects).
#pragma once

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace fnd {

class DispatchQueue;

struct Notification {
    std::string name;
    const void* object = nullptr;  // the sender, compared by address only
    nlohmann::json userInfo = nlohmann::json::object();
};

class NotificationCenter {
public:
    using Block = std::function<void(const Notification&)>;
    using ObserverId = uint64_t;

    static NotificationCenter& defaultCenter();

    // Registers block for notifications called name (empty: every name) from object (null: any
    // sender). observer is the owner used by removeObserver(observer); it may be null. With a
    // queue the block runs there; without one it runs on the posting thread, before post
    // returns. Returns an id for removeObserver(id).
    ObserverId addObserver(const void* observer, std::string name, const void* object, Block block,
                           DispatchQueue* queue = nullptr);
    void removeObserver(ObserverId id);
    // Removes the observer's registrations, or only those for name (and object, when given).
    void removeObserver(const void* observer, std::string_view name = {}, const void* object = nullptr);

    void post(const Notification& notification);
    void post(std::string name, const void* object = nullptr, nlohmann::json userInfo = nlohmann::json::object());

private:
    struct Entry {
        ObserverId id;
        const void* observer;
        std::string name;
        const void* object;
        Block block;
        DispatchQueue* queue;
        std::shared_ptr<std::atomic<bool>> alive;
    };
    std::mutex mutex_;
    std::vector<std::shared_ptr<Entry>> entries_;
    ObserverId nextId_ = 1;
};

}  // namespace fnd
