// The eclipse page: a countdown to its eclipse, the button that opens the eclipse's map with
// local timings (the saved sky event screen) and four web pages: a viewing and safety guide, the
// organisation Astronomers Without Borders, sharing one's eclipse story and recycling eclipse
// glasses. Its eclipse is the built-in record of the most recent eclipse, replaced by a published
// record when the remote configuration names one ("umbravaAppStaticSavedSkyEventID"). The class
// also makes the built-in records that other screens fall back on.
#pragma once

#include "SavedSkyEvent.h"

#include <KVViewController.h>

#include <QPointer>

#include <memory>
#include <string>

class QPushButton;

namespace app {
class ChartModel;
class UserProfile;
}  // namespace app

namespace fnd {
class Timer;
class UserDefaults;
}  // namespace fnd

namespace kit {
class KVRoundedBorderedButton;
}

namespace events {

class EventCountdown;

class EclipseViewController : public kit::KVViewController {
public:
    // The remote configuration key naming a published record to show.
    static constexpr const char* kConfigurationKey = "umbravaAppStaticSavedSkyEventID";
    // The user-defaults key of the feature articles' web host (scheme and host).
    static constexpr const char* kArticlesHostKey = "FeatureArticlesHost";
    static constexpr const char* kDefaultArticlesHost = "https://articles.zenithara.example";

    // The page works on the user's profile (borrowed): its cloud connection and settings store.
    explicit EclipseViewController(app::UserProfile& profile, QWidget* parent = nullptr);
    ~EclipseViewController() override;

    // New, unsaved records of the built-in eclipses, their guides on the feature articles' host
    // that the settings store names.
    static std::shared_ptr<app::StaticSavedSkyEvent> createMostRecentEclipseSavedSkyEvent(
        const fnd::UserDefaults& defaults);
    static std::shared_ptr<app::StaticSavedSkyEvent> create2024EclipseSavedSkyEvent(const fnd::UserDefaults& defaults);
    // The address of a feature article: the host the settings store names and the path.
    static std::string articleURL(const fnd::UserDefaults& defaults, const std::string& path);
    // The pictures of the built-in eclipse and of the list's placeholder, drawn here.
    static gfx::Bitmap eclipse2024Picture(int side);
    static QImage eclipseIcon(int side);

    // Opens the page inside a new navigation stack over the window of from, on the main chart's
    // model.
    static EclipseViewController* showEclipse(app::UserProfile& profile, app::ChartModel* mainChart, QWidget* from);
    // The main chart's model, handed to the event detail screens opened from here (borrowed;
    // null: they open without a preview).
    void setMainChart(app::ChartModel* model);

    const std::shared_ptr<app::SavedSkyEvent>& geocentricSkyEvent() const { return event_; }
    void setGeocentricSkyEvent(std::shared_ptr<app::SavedSkyEvent> event) { event_ = std::move(event); }
    void updateUIForEvent();
    void updateCountdownTimer();
    void getStaticSavedEventFromRemoteConfiguration();

    // Actions.
    void doneTouched();
    void showInteractiveEclipseGuideTapped();
    void aboutButtonTapped();
    void shareYourStoryButtonTapped();
    void showViewingGuideTapped();
    void recyleYourGlassedTapped();

    int supportedInterfaceOrientations() const override;
    EventCountdown* countdown() const { return countdown_; }
    kit::KVRoundedBorderedButton* interactiveEclipseGuideButton() const { return buttons_[0]; }
    kit::KVRoundedBorderedButton* viewingGuideButton() const { return buttons_[1]; }
    kit::KVRoundedBorderedButton* aboutButton() const { return buttons_[2]; }
    kit::KVRoundedBorderedButton* shareYourStoryButton() const { return buttons_[3]; }
    kit::KVRoundedBorderedButton* recycleGlassesButton() const { return buttons_[4]; }
    void applyTheme() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void openArticle(const char* path, bool showSettingsFiles);

    app::UserProfile& profile_;
    std::shared_ptr<app::SavedSkyEvent> event_;
    QPointer<app::ChartModel> mainChart_;
    EventCountdown* countdown_;
    kit::KVRoundedBorderedButton* buttons_[5];
    std::shared_ptr<fnd::Timer> timer_;
    std::shared_ptr<bool> alive_;
};

}  // namespace events
