/*
 * Passes each request on to an opener joined elsewhere, asking parent_ for the window anew at
 * every call.
 */
#include "ScreenNavigator.h"

#include "ScreenDirectory.h"

namespace app {

// The directory is kept by reference, so it must outlive the navigator.
ScreenNavigator::ScreenNavigator(const ScreenDirectory& directory, std::function<QWidget*()> parent)
    : directory_(directory), parent_(std::move(parent))
{}

void ScreenNavigator::open(const std::string& key) const { directory_.open(key, parent_ ? parent_() : nullptr); }

void ScreenNavigator::showFeaturedEvent(const std::string& identifier)
{
    if (featuredEvent_) featuredEvent_(parent_ ? parent_() : nullptr, identifier);
}

void ScreenNavigator::showSettingsAtPath(const std::string& path, const std::string& title)
{
    if (settingsViewer_) settingsViewer_(parent_ ? parent_() : nullptr, path, title);
}

}  // namespace app
