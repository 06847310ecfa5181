// The user-defaults key an option row writes its on/off state to: nothing while unbound (no key
// or an empty one); otherwise each write stores the state and saves the defaults at once.
#pragma once

#include <string>

namespace kit {

class DefaultsKeyBinding {
public:
    // The stored state of a key (off when never written and not registered).
    static bool storedState(const std::string& key);

    const std::string& key() const { return key_; }
    void setKey(const std::string& key) { key_ = key; }
    void write(bool state) const;

private:
    std::string key_;
};

}  // namespace kit
