// The help hub and its lists: sectioned rows of help topics, each opening a help page, a list of
// its own or another screen. The hub ("Help" of the chart screen's toolbar) lists the general
// topics (club events near the observer only for sites in the United States), the chart
// screen's topics and the product's version with its links; the sub-lists hold the settings, the
// selection and the basic-concepts pages. The quick-start guide pages through its twelve pages.
#pragma once

#include "KVViewController.h"
#include "MultiPageViewController.h"

#include <QString>

#include <functional>
#include <string>
#include <vector>

namespace fnd {
class UserDefaults;
}

namespace app {
class ChartModel;
class ZenitharaAppDelegate;
}  // namespace app

namespace kit {
class KVTableView;
class KVTableViewCell;
}  // namespace kit

namespace help {

// A list of help topics: sections of rows, each row with its action.
class HelpTopicListViewController : public kit::KVViewController {
public:
    struct Row {
        QString title;
        std::function<void()> action;
        bool disclosure = true;
    };
    struct Section {
        QString header;
        std::vector<Row> rows;
    };

    explicit HelpTopicListViewController(QWidget* parent = nullptr);

    int numberOfSections() const { return static_cast<int>(sections_.size()); }
    int numberOfRowsInSection(int section) const;
    QString rowTitle(int section, int row) const;
    QString sectionHeader(int section) const;
    kit::KVTableView* mainTable() const { return table_; }
    // Does what a tap on the row does.
    void selectRow(int section, int row);
    void doneTouched();

protected:
    // Builds the table from the sections (once, by the subclass's constructor).
    void setSections(std::vector<Section> sections);
    // A row that opens a page of a folder in a page screen pushed on this list's stack.
    Row pageRow(const char* title, std::string page, std::string folder = {}, QString screenTitle = {});

private:
    std::vector<Section> sections_;
    kit::KVTableView* table_;
};

class HelpListViewController : public HelpTopicListViewController {
public:
    // The hub for the chart's site (degrees, east positive); the club events row shows when the
    // atlas's city nearest to it is in the United States. The store and web rows go through the
    // delegate (they do nothing without one); the club events read their hosts from the settings
    // store (borrowed).
    HelpListViewController(fnd::UserDefaults& defaults, double siteLongitudeDegrees, double siteLatitudeDegrees,
                           app::ZenitharaAppDelegate* delegate = nullptr, QWidget* parent = nullptr);

    // Presents the hub for the model's site over the screen in a stack of its own with a Done
    // button.
    static HelpListViewController* showHelp(QWidget* from, const app::ChartModel& model,
                                            app::ZenitharaAppDelegate& delegate, fnd::UserDefaults& defaults);
    // The two-letter country of the atlas's city nearest to the place ("" when none).
    static std::string siteCountry(double longitudeDegrees, double latitudeDegrees);
    // "Zenithara 7, <version> (<build>)".
    static QString versionHeader();
    // Seconds from closing the help to the coach marks.
    static constexpr double kQuickStartDelay = 0.1;
};

class HelpSettingsListViewController : public HelpTopicListViewController {
public:
    explicit HelpSettingsListViewController(QWidget* parent = nullptr);
};

class HelpSelectionListViewController : public HelpTopicListViewController {
public:
    explicit HelpSelectionListViewController(QWidget* parent = nullptr);
};

class HelpBasicConceptsListViewController : public HelpTopicListViewController {
public:
    explicit HelpBasicConceptsListViewController(QWidget* parent = nullptr);
};

// The quick-start guide: "QuickStart0.html" to "QuickStart11.html" of the help folder as pages.
class QuickStartViewsController : public kit::MultiPageViewController {
public:
    static constexpr int kPageCount = 12;
    explicit QuickStartViewsController(QWidget* parent = nullptr);
    void buildViewControllers() override;
};

}  // namespace help
