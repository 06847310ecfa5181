/*
 * Runs the eclipse page: a countdown to one record's start, and buttons that open the event's map
 * screen or web articles. The constructor fills the page from a built-in record straight away,
 * then asks the remote configuration for a published one, which replaces event_ when it arrives.
 * After event_ changes, updateUIForEvent must be called, since the setter alone leaves the title
 * and countdown as they were. A repeating timer refreshes the countdown while the page is shown
 * and is stopped on hiding and destruction. The static methods make the built-in record, its
 * picture and the article addresses without needing a page.
 */
#include "EclipseViewController.h"

#include "AppIcons.h"
#include "AppTheme.h"
#include "ChartModel.h"
#include "EventCountdown.h"
#include "EventScreens.h"
#include "KVRoundedBorderedButton.h"
#include "KVThemeColors.h"
#include "Localized.h"
#include "Paths.h"
#include "SavedSkyEventViewController.h"
#include "SkyObjectID.h"
#include "Timer.h"
#include "UserDefaults.h"
#include "WebBrowserViewController.h"

#include <Config.h>
#include <Context.h>
#include <Object.h>
#include <UserProfile.h>

#include <QPushButton>
#include <QVBoxLayout>

#include <fstream>
#include <sstream>

namespace events {

namespace {

QString L(const char* text) { return app::Localized(text); }

constexpr const char* kGuide2024Path = "/zenithara-feature-articles/2024-total-solar-eclipse.html";

}  // namespace

// alive_ exists for the background fetches: they hold weak references to it and so can tell
// whether the page is still there.
EclipseViewController::EclipseViewController(app::UserProfile& profile, QWidget* parent)
    : kit::KVViewController(parent), profile_(profile), alive_(std::make_shared<bool>(true))
{
    setObjectName("EclipseViewController");
    setWindowTitle(L("Eclipse"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 16);
    layout->setSpacing(12);
    countdown_ = new EventCountdown(this);
    layout->addWidget(countdown_);
    const char* titles[] = {"Interactive Eclipse Map", "Viewing and Safety Guide", "About Astronomers Without Borders",
                            "Share Your Story", "Recycle Your Eclipse Glasses"};
    const char* names[] = {"interactiveEclipseGuideButton", "viewingGuideButton", "aboutButton", "shareYourStoryButton",
                           "recycleGlassesButton"};
    // Titles, object names and buttons_ share one index, and the header's accessors and the
    // connections below rely on the same order. Moving an entry means changing them together.
    for (int i = 0; i < 5; ++i) {
        buttons_[i] = new kit::KVRoundedBorderedButton(L(titles[i]), this);
        buttons_[i]->setObjectName(names[i]);
        buttons_[i]->setMinimumHeight(44);
        buttons_[i]->addBorder();
        layout->addWidget(buttons_[i]);
    }
    layout->addStretch(1);
    connect(buttons_[0], &QPushButton::clicked, this, [this] { showInteractiveEclipseGuideTapped(); });
    connect(buttons_[1], &QPushButton::clicked, this, [this] { showViewingGuideTapped(); });
    connect(buttons_[2], &QPushButton::clicked, this, [this] { aboutButtonTapped(); });
    connect(buttons_[3], &QPushButton::clicked, this, [this] { shareYourStoryButtonTapped(); });
    connect(buttons_[4], &QPushButton::clicked, this, [this] { recyleYourGlassedTapped(); });
    // The theme is applied after the countdown and buttons exist, because applyTheme uses both
    // without null checks.
    applyTheme();
    // The built-in record comes first so that the page has something to show offline, or until the
    // fetch answers.
    event_ = createMostRecentEclipseSavedSkyEvent(profile_.defaults());
    updateUIForEvent();
    getStaticSavedEventFromRemoteConfiguration();
}

EclipseViewController::~EclipseViewController()
{
    *alive_ = false;
    // The timer's callback holds a bare this pointer, so it must not fire after the page is gone.
    if (timer_) timer_->invalidate();
}

std::string EclipseViewController::articleURL(const fnd::UserDefaults& defaults, const std::string& path)
{
    std::string host = defaults.stringForKey(kArticlesHostKey).value_or(kDefaultArticlesHost);
    if (host.empty()) host = kDefaultArticlesHost;
    while (!host.empty() && host.back() == '/') host.pop_back();
    return host + path;
}

gfx::Bitmap EclipseViewController::eclipse2024Picture(int side)
{
    gfx::Bitmap picture(side, side);
    // A bitmap that could not be made is returned as it is, before a drawing context is opened on
    // it.
    if (picture.isNull()) return picture;
    gfx::Context context(picture);
    const double s = side;
    context.setFillColor(gfx::Color{0.02, 0.03, 0.08, 1});
    context.fillRect(gfx::Rect{0, 0, s, s});
    // The corona: rings of pearly light fading outwards, then the Moon's black disc.
    for (int ring = 24; ring >= 1; --ring) {
        // Rings are painted from the largest to the smallest, so the translucent layers add up
        // towards the middle. Ring 24 has a radius of 0.508 of the side, just past the edge, and
        // opacity 0.03; ring 1 has a radius of 0.232 and opacity of about 0.2.
        const double r = s * (0.22 + 0.012 * ring);
        const double a = 0.06 + 0.35 * (1.0 - ring / 24.0);
        context.setFillColor(gfx::Color{0.95, 0.93, 0.85, a * 0.5});
        context.fillEllipse(gfx::Rect{s / 2 - r, s / 2 - r, 2 * r, 2 * r});
    }
    context.setFillColor(gfx::Color{1, 0.98, 0.9, 1});
    // The bright disc is slightly larger than the black one painted over it, 0.232 against 0.22 of
    // the side. What remains visible is a thin rim, about 3 pixels wide in a 256 pixel picture.
    const double rim = s * 0.232;
    context.fillEllipse(gfx::Rect{s / 2 - rim, s / 2 - rim, 2 * rim, 2 * rim});
    context.setFillColor(gfx::Color{0, 0, 0, 1});
    const double moon = s * 0.22;
    context.fillEllipse(gfx::Rect{s / 2 - moon, s / 2 - moon, 2 * moon, 2 * moon});
    // A prominence on the limb.
    context.setFillColor(gfx::Color{0.9, 0.2, 0.3, 1});
    // The spot's centre lies about 0.231 of the side from the middle, so it sits on the rim, half
    // over the black disc's edge. It has to be painted last to stay visible.
    context.fillEllipse(gfx::Rect{s / 2 + moon * 0.62, s / 2 - moon * 0.86, s * 0.03, s * 0.03});
    return picture;
}

QImage EclipseViewController::eclipseIcon(int side) { return app::AppIcons::image("EclipseIcon", side); }

std::shared_ptr<app::StaticSavedSkyEvent> EclipseViewController::createMostRecentEclipseSavedSkyEvent(
    const fnd::UserDefaults& defaults)
{
    // The choice of the current built-in eclipse is made here alone; the constructor asks through
    // this method, so a newer record needs a change in one place.
    return create2024EclipseSavedSkyEvent(defaults);
}

std::shared_ptr<app::StaticSavedSkyEvent> EclipseViewController::create2024EclipseSavedSkyEvent(
    const fnd::UserDefaults& defaults)
{
    app::StaticSavedSkyEvent::load();
    auto event = app::StaticSavedSkyEvent::create();
    event->setObject("title", L("2024 Total Eclipse").toStdString());
    event->setObject("eventDescription",
                     L("The eclipse will be visible along a narrow path that crosses North America - passing over "
                       "Mexico, the United States from Texas to Maine and up through Canada. Elsewhere in the "
                       "Americas - from Yukon to the tip of Colombia and Venezuela - a partial eclipse will be "
                       "visible.")
                         .toStdString());
    event->setObject("type", 1);
    event->setObject("subType", 16);
    event->setObject("kmlFilePath", "TSE_2024_04_08");
    event->setResolvedImage(eclipse2024Picture(256));
    // Julian days begin at noon, so add half a day to read the clock time: .26204 becomes .76204
    // of a day, about 18:17 on 8 April 2024. The start is about 15:42 and the end about 20:47.
    event->setObject("jdStart", 2460409.15417);
    event->setObject("jdMax", 2460409.26204);
    event->setObject("jdEnd", 2460409.36597);
    event->setLatLonMax(25.119, -104.136612806);
    event->setObject("elevationMax", 1);
    // The full address is stored, host included; showViewingGuideTapped compares against it to
    // recognise this record.
    event->setObject("descriptiveHTMLURL", articleURL(defaults, kGuide2024Path));
    // The settings document that shows the eclipse from orbit, when the bundle has it.
    const std::string skyset = fnd::Paths::bundleFilePath("SkyData/SkySets/2024EclipseFromOrbit.skyset");
    // When the file cannot be opened the key is simply not set, and the rest of the record is
    // still usable.
    if (std::ifstream in{skyset, std::ios::binary}) {
        std::ostringstream text;
        text << in.rdbuf();
        event->setObject("skysetData", text.str());
    }
    SkyObjectID sun{}, moon{};
    MakeSunSkyObjectID(&sun);
    MakeMoonSkyObjectID(&moon);
    // The Sun and the Moon are attached as the objects that take part in the event.
    event->setSkyObjectsList(
        {app::SkyObjectDictionary::initWithSkyObjectID(sun), app::SkyObjectDictionary::initWithSkyObjectID(moon)});
    return event;
}

EclipseViewController* EclipseViewController::showEclipse(app::UserProfile& profile, app::ChartModel* mainChart,
                                                          QWidget* from)
{
    // The screen is made without a parent; PushOrPresent places it. The chart model is set
    // beforehand so that the map button has it from the start.
    auto* screen = new EclipseViewController(profile);
    screen->setMainChart(mainChart);
    PushOrPresent(screen, from, "eclipseStack");
    return screen;
}

void EclipseViewController::setMainChart(app::ChartModel* model) { mainChart_ = model; }

void EclipseViewController::updateUIForEvent()
{
    // Without a record the title is empty and the heading is just the word for the countdown.
    // Upper-casing comes after the substitution, so the event's name is capitalised too: "2024
    // TOTAL ECLIPSE COUNTDOWN".
    const QString title = event_ ? QString::fromStdString(event_->title()) : QString();
    countdown_->setTitle(L("%1 Countdown").arg(title).toUpper());
    countdown_->setDescription(L("Until First Contact"));
    updateCountdownTimer();
}

void EclipseViewController::updateCountdownTimer()
{
    // A start of 0 counts as no start; the countdown then keeps what it last showed.
    if (event_ && event_->jdStart() != 0) countdown_->update(event_->jdStart());
}

void EclipseViewController::getStaticSavedEventFromRemoteConfiguration()
{
    // Without a server connection nothing is requested and the built-in record stays.
    if (!profile_.parseServerConnected()) return;
    // The page holds the sole strong reference, so the weak one expires with it. Both callbacks
    // test it before they touch a member, since the page can be closed while a request is under
    // way.
    std::weak_ptr<bool> alive = alive_;
    cloud::Config::fetchInBackground([this, alive](const fnd::Error* error) {
        if (error || alive.expired()) return;
        const std::optional<nlohmann::json> config = cloud::Config::current();
        if (!config) return;
        const auto value = config->find(kConfigurationKey);
        // A missing key, a value that is not a string and an empty string all mean that no record
        // is published.
        if (value == config->end() || !value->is_string() || value->get<std::string>().empty()) return;
        app::StaticSavedSkyEvent::load();
        // This object starts out with a class name and an id; the second request brings its
        // fields, so it is not shown until that has succeeded.
        auto record = cloud::Object::objectWithoutData(app::StaticSavedSkyEvent::kClassName, value->get<std::string>());
        record->fetchInBackground([this, alive](const cloud::Object::Ptr& fetched, const fnd::Error* fetchError) {
            auto event = app::SavedSkyEvent::cast(fetched);
            if (fetchError || !event || alive.expired()) return;
            setGeocentricSkyEvent(event);
            updateUIForEvent();
        });
    });
}

void EclipseViewController::doneTouched() { DismissStackOf(this); }

void EclipseViewController::showInteractiveEclipseGuideTapped()
{
    auto* screen = new SavedSkyEventViewController;
    screen->setMainChart(mainChart_);
    // The map screen shares the page's current record, which may be the built-in one, a published
    // one or one set by the caller.
    screen->setGeocentricSkyEvent(event_);
    PushOrPresent(screen, this, "savedSkyEventStack");
}

void EclipseViewController::openArticle(const char* path, bool showSettingsFiles)
{
    auto* browser = new tonight::WebBrowserViewController;
    browser->setHome(articleURL(profile_.defaults(), path));
    browser->setShowSettingsFiles(showSettingsFiles);
    browser->setHideToolbar(true);
    browser->setWantsDone(false);
    PushOrPresent(browser, this, "eclipseArticleStack");
}

void EclipseViewController::showViewingGuideTapped()
{
    // The built-in 2024 record's own guide is the 2024 page; other records open the guide the
    // page has always offered.
    if (event_ && event_->descriptiveHTMLURL() == articleURL(profile_.defaults(), kGuide2024Path))
        openArticle(kGuide2024Path, true);
    else
        openArticle("/zenithara-feature-articles/2023-annular-solar-eclipse-awb.html", true);
}

void EclipseViewController::aboutButtonTapped()
{
    openArticle("/zenithara-feature-articles/2023-about-awb.html", false);
}

void EclipseViewController::shareYourStoryButtonTapped()
{
    openArticle("/zenithara-feature-articles/2023-share-eclipse-story-awb.html", false);
}

void EclipseViewController::recyleYourGlassedTapped()
{
    openArticle("/zenithara-feature-articles/2024-recycle-eclipse-glasses.html", true);
}

int EclipseViewController::supportedInterfaceOrientations() const { return kit::kAll; }

void EclipseViewController::applyTheme()
{
    kit::KVViewController::applyTheme();
    // The first three buttons get the tint; the last two keep the button's own background.
    for (int i : {0, 1, 2}) {
        buttons_[i]->colors()->setThemeBackgroundColor(kit::AppTheme::themeTintColor());
        buttons_[i]->colorize();
    }
    countdown_->applyTheme();
}

void EclipseViewController::showEvent(QShowEvent* event)
{
    kit::KVViewController::showEvent(event);
    // Refreshing at once avoids showing an old reading until the first tick.
    updateCountdownTimer();
    // A second show without a hide in between would otherwise leave two timers running.
    if (timer_) timer_->invalidate();
    // Twenty refreshes a second keep the seconds figure within about a twentieth of a second of
    // the clock.
    timer_ = fnd::Timer::scheduledTimer(0.05, true, [this](fnd::Timer&) { updateCountdownTimer(); });
}

void EclipseViewController::hideEvent(QHideEvent* event)
{
    // A hidden page needs no ticks; showEvent starts a new timer when it returns.
    if (timer_) timer_->invalidate();
    timer_.reset();
    kit::KVViewController::hideEvent(event);
}

}  // namespace events
