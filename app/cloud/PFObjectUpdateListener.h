// A screen or object told when a collection of the user profile changed, or of the global events
// "DATA_FETCH_STARTED", "DATA_FETCH_FINISHED", "DATA_FETCH_CANCELLED" and "DATA_LOAD_FINISHED".
#pragma once

#include <string>

namespace app {

class PFObjectUpdateListener {
public:
    virtual ~PFObjectUpdateListener() = default;
    virtual void dataUpdatedWithEventKey(const std::string& key) = 0;
};

}  // namespace app
