// The user-defaults key an option row writes its on/off state to, in the store it was bound
// with: nothing while unbound (no key or an empty one); otherwise each write stores the state and
// saves the defaults at once.
#pragma once

#include <string>

namespace fnd {
class UserDefaults;
}

namespace kit {

class DefaultsKeyBinding {
public:
    // The stored state of a key (off when never written and not registered).
    static bool storedState(const fnd::UserDefaults& defaults, const std::string& key);

    const std::string& key() const { return key_; }
    // Binds the key in the store; an empty key unbinds.
    void bind(fnd::UserDefaults& defaults, const std::string& key)
    {
        defaults_ = &defaults;
        key_ = key;
    }
    void setKey(const std::string& key) { key_ = key; }
    void write(bool state) const;

private:
    fnd::UserDefaults* defaults_ = nullptr;
    std::string key_;
};

}  // namespace kit
