// The widget's read side of the shared document: the application group's preferences suite holds
// the document's JSON text under "WidgetData". The widget only reads: it never writes the suite,
// never moves a damaged file aside, and keeps nothing between reads.
#pragma once

#include "WidgetDailyData.h"

#include <optional>
#include <string>
#include <vector>

namespace widget {

class WidgetStorage {
public:
    static constexpr const char* kWidgetDataKey = "WidgetData";

    // The suite's file, or none when the suite is unavailable.
    explicit WidgetStorage(std::optional<std::string> userDefaults) : userDefaults_(std::move(userDefaults)) {}
    // The storage of the shared suite of this user (the app group the application's settings
    // name, in the preferences folder).
    static WidgetStorage shared();
    static std::string sharedSuitePath();

    const std::optional<std::string>& userDefaults() const { return userDefaults_; }

    // The stored days in stored order; empty when the suite, the value or the document is missing
    // or unreadable. Never reports a failure.
    std::vector<WidgetDailyData> readDailyData() const;

private:
    std::optional<std::string> userDefaults_;
};

}  // namespace widget
