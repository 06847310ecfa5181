// The archive of feature articles: the in-app browser on the articles index of the user's
// language, styled for the theme. Settings documents linked from an article open in a chart of
// their own rather than being imported.
#pragma once

#include "WebBrowserViewController.h"

#include <string>

namespace tonight {

class ArticlesListViewController : public WebBrowserViewController {
public:
    // The articles host: a setting with a placeholder that serves nothing.
    static constexpr const char* kHostKey = "ArticlesHost";
    static constexpr const char* kDefaultHost = "https://articles.zenithara.example";

    explicit ArticlesListViewController(QWidget* parent = nullptr);

    // The index of a language ("de" gives the folder DE) with the sheet for night vision or not.
    static std::string homeURL(const std::string& host, const std::string& locale, bool nightVision, bool large);
    // The index for the preferred language and the current theme.
    static std::string currentHomeURL();
};

}  // namespace tonight
