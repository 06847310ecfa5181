/*
 * Sets up the inherited browser with the address of the articles index, which is put together from
 * a host, a language folder and a style sheet name. The address is worked out once, in the
 * constructor, so a later change of language or theme does not alter it here.
 */
#include "ArticlesListViewController.h"

#include "AppTheme.h"
#include "Localized.h"
#include "UserDefaults.h"
#include "Utility.h"

#include <algorithm>
#include <cctype>

namespace tonight {

ArticlesListViewController::ArticlesListViewController(const fnd::UserDefaults& defaults, QWidget* parent)
    : WebBrowserViewController(parent)
{
    setObjectName("ArticlesListView");
    setWindowTitle(app::Localized("Past Articles"));
    setHome(currentHomeURL(defaults));
    setShowSettingsFiles(true);
    setHideToolbar(true);
}

std::string ArticlesListViewController::homeURL(const std::string& host, const std::string& locale, bool nightVision,
                                                bool large)
{
    // Keeps what stands before the region or encoding: "de_DE.UTF-8" gives "de", then the folder
    // "DE". Without a separator the whole text is kept.
    std::string language = locale.substr(0, locale.find_first_of("_-.@"));
    std::transform(language.begin(), language.end(), language.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (language.empty() || language == "ENGLISH" || language == "C") language = "EN";
    const std::string sheet = std::string(nightVision ? "NightVision" : "Onyx") + (large ? "-iPad" : "");
    return host + "/zenithara-feature-articles/" + language + "/index.html?cssfile=" + sheet + ".css";
}

std::string ArticlesListViewController::currentHomeURL(const fnd::UserDefaults& defaults)
{
    const std::optional<std::string> set = defaults.stringForKey(kHostKey);
    // An empty host setting counts as unset.
    return homeURL(set && !set->empty() ? *set : kDefaultHost, kit::Utility::getPreferredSupportedLocale(),
                   kit::AppTheme::isNightVision(), false);
}

}  // namespace tonight
