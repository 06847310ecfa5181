#include "DefaultsKeyBinding.h"

#include "UserDefaults.h"

namespace kit {

bool DefaultsKeyBinding::storedState(const std::string& key) { return fnd::UserDefaults::standard().boolForKey(key); }

void DefaultsKeyBinding::write(bool state) const
{
    if (key_.empty()) return;
    auto& defaults = fnd::UserDefaults::standard();
    defaults.setBool(key_, state);
    defaults.synchronize();
}

}  // namespace kit
