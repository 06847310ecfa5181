// The tonight screen: one table of ten sections (the Sun and Moon card, the featured event,
// tonight's events, the featured story, light pollution, the calendar, the best solar-system and
// deep-sky objects, the picture of the day and the observing conditions), each hideable and in
// the order the user chose on the order page (TonightSections). The object rows and the card
// come from the sky engine, computed once per reload from the main chart's time and place (the
// chart is never moved); tonight's events come from the events finder's filters; the calendar
// entries from the calendar feed, fetched when the screen loads. Sections whose content the
// application does not have yet are shown, ordered and hidden like the others, without rows.
//
// The table is a model (one row per section header, item, spacer and footer) painted by a
// delegate; the section headers, the Sun and Moon card and the featured cards are widgets drawn
// into their rows by stamp delegates (the rows hold no widgets): a header's or the card's button
// takes a click on its picture, and a featured card takes every pointer event over its row (the
// map pans, a card's parts open what they name).
#pragma once

#include "EventsFinder.h"
#include "InfoScreens.h"
#include "KVViewController.h"
#include "TonightFeatured.h"
#include "TonightRows.h"
#include "TonightSections.h"

#include <QPointer>

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CSkyChart;
class QAbstractButton;
class QAction;
class QLabel;
class QModelIndex;

namespace fnd {
class UserDefaults;
}

namespace kit {
class KVTableView;
class KVNavigationController;
class KVWidgetStampDelegate;
}  // namespace kit

namespace app {
class SavedSkyEvent;
}

namespace tonightscreen {

class TonightTableModel;
class TonightOrderViewController;

// The card of the Sun's and the Moon's times, with a button on each body.
class TonightSunAndMoonTableViewCell : public QWidget {
public:
    explicit TonightSunAndMoonTableViewCell(QWidget* parent = nullptr);
    void setCard(const SunAndMoonCard& card);
    QAbstractButton* sunButton() const { return sunButton_; }
    QAbstractButton* moonButton() const { return moonButton_; }
    QLabel *sunsetValue = nullptr, *duskValue = nullptr, *dawnValue = nullptr, *sunriseValue = nullptr,
           *moonriseValue = nullptr, *moonsetValue = nullptr, *moonPhaseLabel = nullptr,
           *moonIlluminationAgeLabel = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QAbstractButton *sunButton_ = nullptr, *moonButton_ = nullptr;
};

class TonightAtAGlanceViewController : public kit::KVViewController {
public:
    // The help page and the width of the screen's panel over the chart screen.
    static constexpr const char* kHelpPage = "Tonight at a Glance.html";
    static constexpr int kPanelWidth = 420;

    explicit TonightAtAGlanceViewController(const info::InfoContext& context, QWidget* parent = nullptr);
    ~TonightAtAGlanceViewController() override;

    // Opens the screen: pushed on the stack that holds from, else in a new stack presented as a
    // 420-point panel over from's window, titled "Tonight <chart date>".
    static TonightAtAGlanceViewController* showTonightAtAGlancePanel(const info::InfoContext& context, QWidget* from);
    // "Tonight %@" with the chart's date (date format, no weekday).
    static QString titleForChart(CSkyChart* chart);

    // ---- Sections
    const TonightSections& sections() const { return sections_; }
    void loadTonightSectionPositions();
    void updateSectionPositionsFromArray(const std::vector<std::string>& identifiers);
    std::vector<std::string> buildSectionSortingArray() const { return sections_.buildSectionSortingArray(); }
    // The table as the sections describe it: rows and header height of a table section.
    int numberOfSections() const { return sections_.numSections(); }
    int numberOfRowsInSection(int tableSection) const;
    double heightForHeaderInSection(int tableSection) const;
    double heightForRowAtIndexPath(int tableSection, int row) const;
    bool isASpacerAtIndexPath(int tableSection, int row) const;
    static bool rowIsOddAtIndexPath(int row) { return row % 2 == 1; }
    // The width of an object row's rise and set column in a row of that inner width: the captions
    // and the wider of the two values in full ("Does not set"), at least the width of a time and at
    // most half the row.
    static double riseSetColumnWidth(const QString& rise, const QString& set, double rowWidth);
    // The rebuilt table (after a reorder, a switch, a reload of the rows); a finished download
    // reloads its own section.
    void reloadTable();
    void reloadSection(Section section);

    // ---- Content
    // Reloads the object rows and publishes the widget document.
    void reloadObjectData();
    // The widget document with each day's "tonight" entry from the calendar feed: the block runs
    // once, with true and the document, once the calendar answered (nothing without a chart).
    // The calendar's settings are the store's.
    static void generateDataForWidgetWithBlock(const app::ChartModel& model, fnd::UserDefaults& defaults,
                                               std::function<void(bool success, const nlohmann::json& document)> block);
    // Builds the document and publishes it in the application group's suite.
    void generateDataForWidgets();
    // The same without a tonight screen: what the application core's republishing calls.
    static void publishDataForWidgets(const app::ChartModel& model, fnd::UserDefaults& defaults);
    const std::vector<ObjectRow>& solarSystemRows() const { return solarSystemRows_; }
    const std::vector<ObjectRow>& deepSkyRows() const { return deepSkyRows_; }
    SunAndMoonCard sunAndMoonCard() const;
    void searchEvents();
    const std::vector<SkyEvent>& events() const { return events_; }
    void downloadCalendar();
    const std::vector<SkyEvent>& calendarEvents() const { return calendarEvents_; }
    // The night windows of the chart's local day: [sunset, sunset + 1] and [sunrise, sunrise + 1]
    // (from the chart's time when the Sun does not set or rise that day).
    static void nightWindows(CSkyChart& chart, double* eventsStart, double* calendarStart);

    // ---- Featured content, fetched once when the screen is made, in this order after the
    // calendar; each completion moves to the main loop and reloads its section.
    static constexpr const char* kPictureOfTheDayClassName = "AstrobinImageOfTheDay";
    static constexpr int kPictureQueryLimit = 100;
    static constexpr double kArticleTimeout = 20;
    void downloadArticle();
    void downloadPictureOfTheDay();
    void downloadFeaturedSkyEvent();
    void downloadAstroWeather();
    // The featured article's address: the store's article host +
    // "/zenithara-feature-articles/<LOCALE>/featured.html".
    static std::string localizedFeaturedArticleURL(const fnd::UserDefaults& defaults);
    // Offline, the last article kept (none: the network is tried); online, the reply is kept.
    static std::string articleCacheFolder();
    const nlohmann::json* pictureOfTheDayObject() const { return pictureOfTheDayObject_.get(); }
    const std::shared_ptr<app::SavedSkyEvent>& featuredSkyEvent() const { return featuredSkyEvent_; }
    const std::string& downloadedArticleData() const { return downloadedArticleData_; }
    // Fetches started by this screen (a fetch a hidden section skips is not counted).
    int fetchesStarted() const { return fetchesStarted_; }
    // The cells of the featured content (null until their section first shows a row).
    FeaturedEventTableViewCell* featuredEventCell() const { return featuredEventCell_; }
    ArticleItemTableViewCell* articleCell() const { return articleCell_; }
    PictureOfTheDayTableViewCell* pictureOfTheDayTableViewCell() const { return pictureCell_; }
    LightPollutionTableViewCell* lightPollutionCell() const { return lightPollutionCell_; }
    AstroWeatherTonightCell* astroWeatherTableViewCell() const { return weatherCell_; }
    // The picture's actions: open its page, or lay it on the chart (closing this screen first)
    // when it has a plate solution, else say why not.
    void showPictureOfTheDayActionSheet();
    void displayPictureOfTheDayInChart();
    // The featured event's screen: the saved event screen for a record with a map, else the event
    // detail screen.
    void openFeaturedSkyEvent();
    void openArticle();

    // ---- Actions
    void tableView_didSelectRowAtIndexPath(int tableSection, int row);
    void viewAllButtonTapped(Section section);
    // Whether the header's buttons open a page in this version (else they are disabled, saying so).
    static bool headerOpensAPage(Section section);
    void settingsTouched();
    void sunCellTapped();
    void moonCellTapped();
    void openSettingsForCalendarEvent(const SkyEvent& entry);
    void showCalendarView();
    // Closes the screen's panel.
    void doneTouched();

    kit::KVTableView* mainTable() const { return mainTable_; }
    // The bar's button that opens the section page.
    QAction* settingsButton() const { return settings_; }
    TonightTableModel* model() const { return model_; }
    TonightSunAndMoonTableViewCell* sunAndMoonCell() const { return sunAndMoonCell_; }
    // The header title and view-all buttons of a section (null while it has no header view).
    QAbstractButton* headerButton(Section section) const;
    QAbstractButton* viewAllHeaderButton(Section section) const;
    // The model row of an item of a table section (-1 when there is none).
    int modelRow(int tableSection, int row) const;

    int supportedInterfaceOrientations() const override;
    void applyTheme() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The chart the screen's model is attached to (null before).
    CSkyChart* mainChart() const;

    // The section headers and the Sun and Moon card: widgets that picture their rows, drawn into
    // them by a stamp delegate each (their buttons take the clicks on the row).
    void makeHeaderWidgets();
    // Draws picture into the row; a kept picture (a featured card) outlives the rows, the others
    // go with them.
    kit::KVWidgetStampDelegate* stampRow(int row, QWidget* picture, bool kept = false);
    // The stamps of the previous rows go.
    void clearStamps();
    // The featured cards, one widget each for the screen's life, drawn into their rows and handed
    // the pointer over them.
    void makeFeaturedCells();
    QWidget* featuredCellFor(Section section);
    void fillFeaturedCell(Section section);
    // The card's row drawn anew (a picture or a map tile arrived).
    void redrawFeaturedCell(Section section);
    void selectObject(const SkyObjectID& id);

    TonightSections sections_;
    kit::KVTableView* mainTable_ = nullptr;
    QAction* settings_ = nullptr;
    TonightTableModel* model_ = nullptr;
    QPointer<TonightSunAndMoonTableViewCell> sunAndMoonCell_;
    std::vector<ObjectRow> solarSystemRows_, deepSkyRows_;
    std::vector<SkyEvent> events_, calendarEvents_;
    struct HeaderButtons {
        QPointer<QAbstractButton> title, viewAll;
    };
    HeaderButtons headers_[kSectionCount];
    std::vector<int> stampedRows_;
    std::vector<QPointer<QWidget>> rowPictures_;
    std::vector<QPointer<kit::KVWidgetStampDelegate>> keptStamps_;
    QPointer<kit::KVWidgetStampDelegate> featuredStamps_[kSectionCount];
    info::InfoContext context_;
    std::shared_ptr<bool> alive_;
    // Follows the main chart's date changes (kTimeDateChangedNotification).
    void followChartDate();

    std::unique_ptr<nlohmann::json> pictureOfTheDayObject_;
    std::shared_ptr<app::SavedSkyEvent> featuredSkyEvent_;
    std::string downloadedArticleData_, downloadedArticleContentType_;
    std::unique_ptr<nlohmann::json> hourByHourWeather_, nightlyWeatherSummaries_;
    // Why the weather documents did not arrive (empty: they did, or are on their way).
    QString weatherFailure_;
    int fetchesStarted_ = 0;
    // One instance of each cell for the screen's life, a hidden child of the table's viewport
    // that a stamp delegate draws into the card's row.
    QPointer<FeaturedEventTableViewCell> featuredEventCell_;
    QPointer<ArticleItemTableViewCell> articleCell_;
    QPointer<PictureOfTheDayTableViewCell> pictureCell_;
    QPointer<LightPollutionTableViewCell> lightPollutionCell_;
    QPointer<AstroWeatherTonightCell> weatherCell_;
};

}  // namespace tonightscreen
