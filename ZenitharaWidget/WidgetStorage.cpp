#include "WidgetStorage.h"

#include <AppGroup.h>
#include <Files.h>
#include <OutsideJSON.h>
#include <Paths.h>

namespace widget {

std::string WidgetStorage::sharedSuitePath()
{
    const std::string preferences = fnd::Paths::preferencesDirectory();
    return fnd::AppGroup::suitePath(preferences, fnd::AppGroup::identifierInPreferences(preferences));
}

WidgetStorage WidgetStorage::shared() { return WidgetStorage(sharedSuitePath()); }

std::vector<WidgetDailyData> WidgetStorage::readDailyData() const
{
    if (!userDefaults_) return {};
    // The suite holds other values too (the profile's summary): the document's own bound applies
    // to its value, the suite's file may be somewhat larger.
    const std::optional<std::string> suite = fnd::Files::read(*userDefaults_, 2 * WidgetData::kMaxDocumentBytes);
    if (!suite) return {};
    const std::optional<std::string> document =
        fnd::jsonMember<std::string>(fnd::parseOutsideJSON(*suite), kWidgetDataKey);
    if (!document) return {};
    std::optional<WidgetData> data = WidgetData::decode(*document);
    return data ? std::move(data->dates) : std::vector<WidgetDailyData>();
}

}  // namespace widget
