// The tonight screen's cells of content that arrives from outside the sky engine: the featured
// sky event, the featured story (an article page's meta tags), the picture of the day, the
// light-pollution map around the chart's site and tonight's observing conditions. Each cell fills
// itself from what the screen hands it; pictures named by that content are fetched over http or
// https only, within a size bound, decoded by the bounded image readers and shown on the main
// loop (tinted red in night vision).
//
// The hosts are user defaults: "FeaturedArticleHost" (the maker's article pages; empty, the
// default, means none is configured and no article is fetched) and "PictureOfTheDaySite" (the
// picture site whose pages the picture cell opens).
#pragma once

#include "MapTableViewCell.h"
#include "PictureOfTheDay.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class CSkyChart;

namespace fnd {
class UserDefaults;
}
class QLabel;

namespace gfx {
class Bitmap;
}
class QUrl;

namespace app {
class ChartModel;
class SavedSkyEvent;
}  // namespace app

namespace kit {
class LineChartView;
}

namespace ui {
class NavigationController;
}

namespace tonightscreen {

struct FeaturedHosts {
    static constexpr const char* kArticleHostKey = "FeaturedArticleHost";
    static constexpr const char* kPictureSiteKey = "PictureOfTheDaySite";
    static constexpr const char* kDefaultPictureSite = "https://pictures.zenithara.example";
    // The hosts set in the store (the picture site's default when none is).
    static std::string articleHost(const fnd::UserDefaults& defaults);
    static std::string pictureSite(const fnd::UserDefaults& defaults);
};

// What the cells reach their surroundings through; tests set their own.
struct FeaturedServices {
    // A page of the picture site, opened in the desktop's browser.
    std::function<void(const QUrl& url)> openExternally;
    // Whether the network is out of reach (unset: the application's network state).
    std::function<bool()> isOffline;
    static FeaturedServices& current();
};

// The largest picture the cells download.
constexpr size_t kMaxFeaturedPictureBytes = 16u << 20;

// The featured event of a configuration's record (the published class), or the most recent
// eclipse when there is none (its guide on the articles host the settings store names).
std::shared_ptr<app::SavedSkyEvent> FeaturedSkyEventFromRecord(const nlohmann::json& record,
                                                               const fnd::UserDefaults& defaults);
// Pushes the saved event screen for a record with a map, the event detail screen otherwise, on
// the main chart's model.
void OpenFeaturedSkyEvent(app::ChartModel& mainChart, const std::shared_ptr<app::SavedSkyEvent>& event,
                          ui::NavigationController* stack);
// A decoded picture as a Qt image (straight alpha).
QImage ImageOfBitmap(const gfx::Bitmap& bitmap);

// Fetches a picture (http or https only) and hands it, decoded, to done on the main loop while
// guard lives; nothing is reported for an address refused, a failed download or bytes that do not
// decode.
void DownloadFeaturedPicture(const std::string& url, QObject* guard, std::function<void(const QImage& picture)> done);

// A rounded gradient card: a picture across its top and white labels below; its content is the
// subclass's.
class FeaturedCardCell : public QWidget {
public:
    static constexpr int kPictureHeight = 170;
    explicit FeaturedCardCell(QColor from, QColor to, QColor border, QWidget* parent = nullptr);
    QLabel* title = nullptr;
    QLabel* dates = nullptr;  // the event's date or the article's date or the picture's date
    QLabel* description = nullptr;
    QLabel* image = nullptr;
    // The picture shown (tinted red in night vision when painted).
    void setPicture(const QImage& picture);
    const QImage& picture() const { return picture_; }
    // A click on the cell: the label (or the picture's label) under the pointer, else the cell.
    std::function<void(QWidget* part)> onTap;
    // The picture changed (the cell may be drawn elsewhere than on screen).
    std::function<void()> onPictureChanged;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QColor from_, to_, border_;
    QImage picture_;
};

class FeaturedEventTableViewCell : public FeaturedCardCell {
public:
    explicit FeaturedEventTableViewCell(QWidget* parent = nullptr);
    // Title, description, the record's stored picture, and the date of its maximum (of its start
    // when the maximum is unknown) in the chart's local time and date format; then the picture at
    // the record's image address. Nothing for no record.
    void setFieldsFromSavedSkyEvent(const std::shared_ptr<app::SavedSkyEvent>& event, CSkyChart* chart);
};

class ArticleItemTableViewCell : public FeaturedCardCell {
public:
    explicit ArticleItemTableViewCell(QWidget* parent = nullptr);
    // Date, title, description and picture from the page's meta tags; nothing when the bytes or
    // the content type are missing or the page is refused.
    void setFieldsFromHTMLData(const std::string& page, const std::string& contentType);
};

class PictureOfTheDayTableViewCell : public FeaturedCardCell {
public:
    // The picture is laid on the chart of the model (which outlives the cell); the picture
    // site is the store's.
    PictureOfTheDayTableViewCell(app::ChartModel& model, const fnd::UserDefaults& defaults, QWidget* parent = nullptr);
    QLabel* author = nullptr;
    QLabel* copyrightIcon = nullptr;
    // The first record given stays for the cell's life; null forgets it.
    void setFieldsFromPFObject(const nlohmann::json& record);
    const nlohmann::json& pictureOfTheDayObject() const { return record_; }
    std::string licenceIcon() const { return licenceIcon_; }
    void openPictureOfTheDayAuthorPage();
    void openPictureOfTheDayPage();
    void openAstroBinHomepage();
    // An alert with the title and the description as plain text.
    void showPictureTitleAndDescription();
    bool canDisplayPictureOfTheDayInChartView() const;
    // Fetches the high-resolution picture and lays it on the model's chart (see LayPictureOnChart).
    void displayPictureOfTheDayInCharView();

private:
    app::ChartModel& model_;
    const fnd::UserDefaults& defaults_;
    nlohmann::json record_;
    std::string licenceIcon_;
};

class LightPollutionTableViewCell : public kit::MapTableViewCell {
public:
    static constexpr double kOverlayAlpha = 0.4;
    // The map's tiles come from the store's tile host.
    explicit LightPollutionTableViewCell(const fnd::UserDefaults& defaults, QWidget* parent = nullptr);
    // Follows the theme: in night vision the map is drawn red and the border dim red.
    void applyTheme();

protected:
    void paintEvent(QPaintEvent* event) override;
};

class AstroWeatherTonightCell : public QWidget {
public:
    static constexpr const char* kIntroduction =
        "Get 7-day predictions of Sky Quality Index, Seeing, Cloud Cover, P.O.P and more for your current location and "
        "an AI summary of your best observing window.";
    explicit AstroWeatherTonightCell(QWidget* parent = nullptr);
    QLabel* titleLabel = nullptr;
    QLabel* bestViewingTime = nullptr;
    kit::LineChartView* lineChartView = nullptr;
    long baseHour = 0;
    void updateChartWithHourlyData(const nlohmann::json& hours);
    // Tonight from the two weather documents: night 0 of "nightly_summaries" cuts the hourly
    // list into the chart, and its text (or the not-possible text) goes below; a reply without
    // a night is shown as such, with an empty chart.
    void fillTonight(const nlohmann::json& hourly, const nlohmann::json& nightly);
    // No forecast: an empty chart and, below it, why.
    void showUnavailable(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tonightscreen
