// The archive of feature articles: the in-app browser on the articles index of the user's
// language, styled for the theme. Settings documents linked from an article open in a chart of
// their own rather than being imported.
#pragma once

#include "WebBrowserViewController.h"

#include <string>

namespace fnd {
class UserDefaults;
}

namespace tonight {

class ArticlesListViewController : public WebBrowserViewController {
public:
    // The articles host: a setting with a placeholder that serves nothing.
    static constexpr const char* kHostKey = "ArticlesHost";
    static constexpr const char* kDefaultHost = "https://articles.zenithara.example";

    // The host is the store's.
    explicit ArticlesListViewController(const fnd::UserDefaults& defaults, QWidget* parent = nullptr);

    // The index of a language ("de" gives the folder DE) with the sheet for night vision or not.
    static std::string homeURL(const std::string& host, const std::string& locale, bool nightVision, bool large);
    // The index on the store's host for the preferred language and the current theme.
    static std::string currentHomeURL(const fnd::UserDefaults& defaults);
};

}  // namespace tonight
