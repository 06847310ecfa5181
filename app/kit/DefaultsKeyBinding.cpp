/*
 * Reads and stores one boolean per key. A write needs both a key and a store, so setKey alone does
 * not enable it.
 */
#include "DefaultsKeyBinding.h"

#include "UserDefaults.h"

namespace kit {

bool DefaultsKeyBinding::storedState(const fnd::UserDefaults& defaults, const std::string& key)
{
    return defaults.boolForKey(key);
}

void DefaultsKeyBinding::write(bool state) const
{
    if (key_.empty() || !defaults_) return;
    defaults_->setBool(key_, state);
    defaults_->synchronize();
}

}  // namespace kit
