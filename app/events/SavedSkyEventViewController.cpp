/*
 * Shows a saved sky event as it looks from a viewing place the user can change, with a countdown,
 * a map, the local circumstances and a table of contact times. Choosing a place, by long press,
 * device position or the chart's site on first show, runs through setEventViewingLocation, which
 * rebuilds the observer, searches for the local event and refreshes the texts and rows. The table
 * model keeps no data of its own and reads the screen's current local event. Geocoder, locator,
 * observer and audio sources are process-wide hooks shared by the screens. Callbacks that may
 * answer late hold a weak pointer to alive_ and do nothing once the screen is gone.
 */
#include "SavedSkyEventViewController.h"
#include "SkyConstants.h"

#include "AppTheme.h"
#include "Calendars.h"
#include "ChartModel.h"
#include "ChartViewController.h"
#include "CSkyChart.h"
#include "EventCountdown.h"
#include "EventDetailViewController.h"
#include "EventMapPath.h"
#include "EventScreens.h"
#include "KMLDisplayMapTableViewCell.h"
#include "KVAlertController.h"
#include "KVLabel.h"
#include "KVRoundedBorderedButton.h"
#include "KVThemeColors.h"
#include "LocalEventCircumstances.h"
#include "Localized.h"
#include "LocalNotifications.h"
#include "LocationDatabase.h"
#include "MapView.h"
#include "NavigationController.h"
#include "RunLoop.h"
#include "ScreenDirectory.h"
#include "Timer.h"
#include "UserNotificationCenter.h"
#include "Utility.h"
#include "WebBrowserViewController.h"
#include "ZenitharaAppDelegate.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <cmath>

namespace events {

namespace {

// setEventViewingLocation and the map work in degrees, while the observer and the stored
// observerLatitude_ and observerLongitude_ are in radians.
constexpr double kRadiansPerDegree = kDegToRad;
constexpr double kDegreesPerRadian = kRadToDeg;

// A function-local static is built on first use, so a setter may run during start-up without
// depending on the order in which globals are initialised. The hooks below follow the same
// pattern.
SavedSkyEventViewController::ReverseGeocoder& Geocoder()
{
    static SavedSkyEventViewController::ReverseGeocoder geocoder;
    return geocoder;
}

SavedSkyEventViewController::DeviceLocator& Locator()
{
    static SavedSkyEventViewController::DeviceLocator locator;
    return locator;
}

// Kept beside the locator because a non-empty reason disables the device button even when a
// locator is set.
std::string& LocatorUnavailableReason()
{
    static std::string reason;
    return reason;
}

SavedSkyEventViewController::ObserverSource& Observers()
{
    static SavedSkyEventViewController::ObserverSource source;
    return source;
}

// Asks the source afresh on each call, so a new place is built on the chart's current state. Gives
// nullopt while no source is set, and callers then leave the observer as it was.
std::optional<ObserverState> BaseObserver()
{
    if (Observers()) return Observers()();
    return std::nullopt;
}

std::function<SavedSkyEventViewController::AudioNotifications()>& AudioSource()
{
    static std::function<SavedSkyEventViewController::AudioNotifications()> source;
    return source;
}

// Without a source this gives a default value, so callers test the centre and the notifications
// for null before using them.
SavedSkyEventViewController::AudioNotifications Audio()
{
    if (AudioSource()) return AudioSource()();
    return {};
}

// A time row: its title on the left, the local time on the right, and a disclosure mark.
class TimeRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The text area stops 28 pixels short of the right edge to leave room for the mark, which ends
    // 10 pixels from it. In a row 400 wide starting at 0, title and time share 12 to 372 and the
    // mark ends at 390. The painter is shared with the view, hence the save and restore.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        PaintRowBackground(painter, option, index);
        painter->save();
        const QRect r = option.rect.adjusted(12, 0, -28, 0);
        painter->setPen(kit::AppTheme::themeLabelColor());
        painter->drawText(r, Qt::AlignVCenter | Qt::AlignLeft, index.data(Qt::DisplayRole).toString());
        painter->setPen(kit::AppTheme::themeHighlightColor());
        painter->drawText(r, Qt::AlignVCenter | Qt::AlignRight, index.data(EventTimesModel::kTimeRole).toString());
        painter->drawText(option.rect.adjusted(0, 0, -10, 0), Qt::AlignVCenter | Qt::AlignRight, QStringLiteral("›"));
        painter->restore();
    }
    // The fixed height of 44 is also used in the constructor to size the table for five rows, so
    // the two must change together.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), 44);
    }
};

kit::KVLabel* MakeLabelSavedSkyEventViewController(QWidget* parent, const char* name, bool wrap = true)
{
    auto* label = new kit::KVLabel(QString(), parent);
    label->setObjectName(name);
    label->setWordWrap(wrap);
    return label;
}

}  // namespace

// The screen is both the Qt parent, which deletes the model, and the source of its data, so the
// stored reference is good for as long as the model is in use.
EventTimesModel::EventTimesModel(SavedSkyEventViewController& screen) : QAbstractListModel(&screen), screen_(screen) {}

// A flat list must report no children under a valid parent, or views would treat the rows as a
// tree.
int EventTimesModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : screen_.numberOfEventTimes();
}

// Nothing is cached here: texts are computed from the screen's local event at each request. A
// change of that event therefore has to be followed by reload(), or the view keeps showing what it
// last painted.
QVariant EventTimesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) return {};
    if (role == Qt::DisplayRole) {
        // Events other than eclipses have no row titles, and the row then shows an empty one.
        const std::optional<std::string> title = screen_.eventTimeTitleForRow(index.row());
        return title ? QString::fromStdString(*title) : QString();
    }
    if (role == kTimeRole) return QString::fromStdString(screen_.eventTimeStringForRow(index.row()));
    return {};
}

// A full reset is used because a new place can change the number of rows, from 3 for a partial
// eclipse to 5 for a total one, as well as their texts.
void EventTimesModel::reload()
{
    beginResetModel();
    endResetModel();
}

void SavedSkyEventViewController::setReverseGeocoder(ReverseGeocoder geocoder) { Geocoder() = std::move(geocoder); }

// Takes effect for screens built afterwards, since the constructor reads both values once to
// enable or disable the device button.
void SavedSkyEventViewController::setDeviceLocator(DeviceLocator locator, std::string unavailableReason)
{
    Locator() = std::move(locator);
    LocatorUnavailableReason() = std::move(unavailableReason);
}

void SavedSkyEventViewController::setObserverSource(ObserverSource source) { Observers() = std::move(source); }

void SavedSkyEventViewController::setAudioNotificationsSource(std::function<AudioNotifications()> source)
{
    AudioSource() = std::move(source);
}

QString SavedSkyEventViewController::pinTitle() { return app::Localized("Event Timings From Here"); }

// Widgets are added from top to bottom in the order they appear on the page. No event or place is
// known yet, so the labels depending on them stay empty until setGeocentricSkyEvent and the first
// showEvent.
SavedSkyEventViewController::SavedSkyEventViewController(QWidget* parent)
    : kit::KVViewController(parent), alive_(std::make_shared<bool>(true))
{
    setObjectName("SavedSkyEventViewController");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll_);
    auto* page = new QWidget(scroll_);
    page->setObjectName("savedSkyEventPage");
    scroll_->setWidget(page);
    content_ = new QVBoxLayout(page);
    content_->setContentsMargins(12, 8, 12, 12);
    content_->setSpacing(8);

    countdown_ = new EventCountdown(page);
    content_->addWidget(countdown_);
    eventDescription_ = MakeLabelSavedSkyEventViewController(page, "eventDescription");
    content_->addWidget(eventDescription_);

    // Two buttons a row: three side by side are wider than the window.
    auto* buttons = new QGridLayout;
    viewingGuideButton_ = new kit::KVRoundedBorderedButton(app::Localized("Eclipse Viewing Guide"), page);
    viewingGuideButton_->setObjectName("viewingGuideButton");
    useDeviceLocationButton_ = new kit::KVRoundedBorderedButton(app::Localized("Use Device Location"), page);
    useDeviceLocationButton_->setObjectName("useDeviceLocationButton");
    audioTimerButton_ = new kit::KVRoundedBorderedButton(app::Localized("Audio Timer"), page);
    audioTimerButton_->setObjectName("audioTimerButton");
    audioTimerButton_->setCheckable(true);
    for (kit::KVRoundedBorderedButton* b : {viewingGuideButton_, useDeviceLocationButton_, audioTimerButton_})
        b->setMinimumHeight(40);
    buttons->addWidget(viewingGuideButton_, 0, 0);
    buttons->addWidget(useDeviceLocationButton_, 0, 1);
    // Row 1, column 0, one row high and two columns wide, so the audio button runs the full width
    // under the other two.
    buttons->addWidget(audioTimerButton_, 1, 0, 1, 2);
    content_->addLayout(buttons);
    connect(viewingGuideButton_, &QPushButton::clicked, this, [this] { showViewingGuideTapped(); });
    connect(useDeviceLocationButton_, &QPushButton::clicked, this, [this] { useDeviceLocationTapped(); });
    // Both conditions are needed: a locator may be installed yet come with a reason why it can't
    // be used. The general tooltip is the fallback when no reason was given.
    if (!Locator() || !LocatorUnavailableReason().empty()) {
        useDeviceLocationButton_->setEnabled(false);
        useDeviceLocationButton_->setToolTip(LocatorUnavailableReason().empty()
                                                 ? app::Localized("This computer's position is not available.")
                                                 : QString::fromStdString(LocatorUnavailableReason()));
    }
    connect(audioTimerButton_, &QPushButton::clicked, this, [this] {
        // The button's state is the notifications' state, not the click's.
        audioTimerButton_->setChecked(audioTimerButton_->isSelected());
        audioTimerButtonTapped();
    });

    eventLocationPrompt_ = MakeLabelSavedSkyEventViewController(page, "eventLocationPrompt");
    eventLocationPrompt_->setText(app::Localized("Tap and hold to change the event viewing location."));
    content_->addWidget(eventLocationPrompt_);
    buildMapSection();
    chosenLocationDescription_ = MakeLabelSavedSkyEventViewController(page, "chosenLocationDescription");
    QFont placeFont = chosenLocationDescription_->font();
    placeFont.setBold(true);
    chosenLocationDescription_->setFont(placeFont);
    content_->addWidget(chosenLocationDescription_);
    eventLocationDetails_ = MakeLabelSavedSkyEventViewController(page, "eventLocationDetails");
    eventLocationTiming_ = MakeLabelSavedSkyEventViewController(page, "eventLocationTiming");
    content_->addWidget(eventLocationDetails_);
    content_->addWidget(eventLocationTiming_);

    timesModel_ = new EventTimesModel(*this);
    timesView_ = new QListView(page);
    timesView_->setObjectName("eventTimes");
    timesView_->setModel(timesModel_);
    timesView_->setItemDelegate(new TimeRowDelegate(timesView_));
    // Five rows of 44 plus 4 pixels make 224, enough for the longest table, which matters because
    // the scroll bar is turned off and the whole page scrolls instead.
    timesView_->setMinimumHeight(5 * 44 + 4);
    timesView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(timesView_, &QListView::clicked, this, [this](const QModelIndex& index) { openTimeRow(index.row()); });
    content_->addWidget(timesView_);
    content_->addStretch(1);
    // Has to come last, since it uses the buttons, the countdown and the map cell created above.
    applyTheme();
}

// The timer's callback captures this without checking alive_, so it must be stopped here. The
// hideEvent override can't be relied on for that, as it is no longer reached once the base class
// destructors run.
SavedSkyEventViewController::~SavedSkyEventViewController()
{
    *alive_ = false;
    if (timer_) timer_->invalidate();
}

// Called from the middle of the constructor so that the map lands between the prompt and the
// place's name. It needs content_ to exist already.
void SavedSkyEventViewController::buildMapSection()
{
    mapTableViewCell_ = new KMLDisplayMapTableViewCell(this);
    mapTableViewCell_->setMinimumHeight(260);
    ui::MapView* map = mapTableViewCell_->mapView();
    // A quarter of a second is enough to count as a long press, the gesture that the prompt above
    // the map asks for.
    map->setLongPressMinimumDuration(0.25);
    // A long press on the map makes its place the viewing place.
    connect(map, &ui::MapView::longPressBegan, this,
            [this](ui::GeoCoordinate place, QPointF) { setEventViewingLocation(place.latitude, place.longitude); });
    content_->addWidget(mapTableViewCell_);
}

// The event is set before the screen is pushed because showEvent returns early without one and
// would then choose no place and start no timer.
SavedSkyEventViewController* SavedSkyEventViewController::showSavedSkyEvent(app::ChartModel* mainChart,
                                                                            std::shared_ptr<app::SavedSkyEvent> event,
                                                                            QWidget* from)
{
    auto* screen = new SavedSkyEventViewController;
    screen->setMainChart(mainChart);
    screen->setGeocentricSkyEvent(std::move(event));
    PushOrPresent(screen, from, "savedSkyEventStack", QSize(520, 820));
    return screen;
}

// The chart is kept as a plain pointer and passed on to the detail screen when a time row is
// opened, so it has to outlive this screen.
void SavedSkyEventViewController::setMainChart(app::ChartModel* model) { mainChart_ = model; }

// A null event is accepted: the window title and the map's path are cleared and the local event
// becomes empty. On a screen not yet shown there is no observer either, so the real search happens
// when the first place is chosen.
void SavedSkyEventViewController::setGeocentricSkyEvent(std::shared_ptr<app::SavedSkyEvent> event)
{
    event_ = std::move(event);
    setWindowTitle(event_ ? QString::fromStdString(event_->title()) : QString());
    mapTableViewCell_->setKmlFilePath(kmlFilePath());
    updateLocationRelativeSkyEvent();
}

void SavedSkyEventViewController::updateLocationRelativeSkyEvent()
{
    // Cleared first so that a missing event or observer leaves an empty local event, not the one
    // found for the previous place.
    local_ = SkyEvent{};
    if (event_ && observer_) {
        const SkyEvent geocentric = event_->getNativeSkyEvent(false, observer_->julianDate());
        // The record's own start and end bound the search, while the converted event supplies the
        // kind to look for.
        local_ = LocalEventCircumstances::locationRelativeSkyEvent(geocentric, event_->jdStart(), event_->jdEnd(),
                                                                   *observer_);
    }
    updateUIForEvent();
}

// Brings everything derived from local_ up to date in one place. Call it after local_ changes, as
// the labels and the table don't follow it by themselves.
void SavedSkyEventViewController::updateUIForEvent()
{
    eventLocationDetails_->setText(QString::fromStdString(eventDetailsForChosenLocation()));
    eventLocationTiming_->setText(QString::fromStdString(eventTimingForChosenLocation()));
    timesModel_->reload();
    updateCountdownTimer();
}

void SavedSkyEventViewController::updateCountdownTimer()
{
    // Counts down to the start stored in the record, not to first contact at the chosen place, so
    // moving the pin doesn't change it. A start of 0 means unset, and the countdown is then left
    // untouched.
    if (event_ && event_->jdStart() != 0) countdown_->update(event_->jdStart());
}

// Takes degrees. The observer must be rebuilt before updateLocationRelativeSkyEvent, which
// searches with it.
void SavedSkyEventViewController::setEventViewingLocation(double latitude, double longitude)
{
    const double lat = latitude * kRadiansPerDegree, lon = longitude * kRadiansPerDegree;
    Location city{};
    city.name = "";
    city.state = "";
    // The nearest city lends its time zone, altitude and name to the place, even when the pin is
    // some way off. The search takes longitude before latitude, in radians, and a negative result
    // means none was found.
    const bool haveCity = GetCityCount() > 0 && FindNearestCity(0, GetCityCount(), &city, lon, lat) >= 0;
    observerLatitude_ = lat;
    observerLongitude_ = lon;
    // City zones are in hours and the observer's in days, so -6 hours becomes -0.25. Without a
    // city the place falls back to a zone of 0, and to sea level below.
    observerTimeZone_ = haveCity ? city.timeZone / 24.0 : 0.0;
    if (std::optional<ObserverState> base = BaseObserver())
        observer_ = base->atPlace(lon, lat, haveCity ? city.altitude : 0.0, observerTimeZone_);
    // Keeps a later showEvent from moving the viewing place back to the chart's site.
    placeChosen_ = true;
    updateLocationRelativeSkyEvent();
    placePin(latitude, longitude);
    // Gives a label at once, before any geocoder answer. Without a city it shows the coordinates,
    // such as "39.5000, -119.8000".
    chosenLocationDescription_->setText(haveCity ? QString::fromUtf8(city.name)
                                                 : QString::asprintf("%.4f, %.4f", latitude, longitude));
    // The geocoded name replaces the city's when it comes, unless another place was chosen since.
    if (Geocoder()) {
        // Each choice of place takes a new number. If place A took 1 and place B then took 2, a
        // late answer for A still carries 1, no longer matches and is dropped.
        const unsigned generation = ++geocodeGeneration_;
        std::weak_ptr<bool> alive = alive_;
        const QString name = haveCity ? QString::fromUtf8(city.name) : QString();
        Geocoder()(latitude, longitude, [this, alive, generation](const std::optional<Placemark>& place) {
            // The expiry test must come first, because the generation is read through this. A
            // failed lookup also ends here and leaves the earlier label standing.
            if (alive.expired() || generation != geocodeGeneration_ || !place) return;
            const QString n = QString::fromStdString(place->name), l = QString::fromStdString(place->locality),
                          a = QString::fromStdString(place->administrativeArea);
            // Missing parts are left out with their commas: "Old Mill", "Salem" and "Oregon" give
            // "Old Mill, Salem, Oregon", without the area "Old Mill, Salem", and with neither just
            // "Old Mill".
            QString text = n;
            if (!l.isEmpty() && !a.isEmpty())
                text = QString("%1, %2, %3").arg(n, l, a);
            else if (!l.isEmpty() || !a.isEmpty())
                text = QString("%1, %2").arg(n, l.isEmpty() ? a : l);
            chosenLocationDescription_->setText(text);
        });
    }
}

void SavedSkyEventViewController::placePin(double latitude, double longitude)
{
    pin_ = {latitude, longitude};
    ui::MapView* map = mapTableViewCell_->mapView();
    // The previous pin is removed first so that the map carries a single one for the viewing
    // place.
    if (chosenLocationAnnotation_) map->removeAnnotation(chosenLocationAnnotation_);
    chosenLocationAnnotation_ = std::make_shared<ui::MapAnnotation>();
    chosenLocationAnnotation_->coordinate = {latitude, longitude};
    chosenLocationAnnotation_->title = pinTitle();
    map->addAnnotation(chosenLocationAnnotation_);
    mapTableViewCell_->setMapLocationNoZoom({latitude, longitude});
}

int SavedSkyEventViewController::numberOfEventTimes() const
{
    return LocalEventCircumstances::numberOfEventTimes(local_);
}

double SavedSkyEventViewController::eventJulianDateForRow(int row) const
{
    return LocalEventCircumstances::eventJulianDateForRow(local_, row);
}

std::optional<std::string> SavedSkyEventViewController::eventTimeTitleForRow(int row) const
{
    return LocalEventCircumstances::eventTimeTitleForRow(local_, row);
}

std::string SavedSkyEventViewController::eventTimeStringForRow(int row) const
{
    return observer_ ? LocalEventCircumstances::eventTimeStringForRow(local_, row, *observer_) : std::string();
}

std::string SavedSkyEventViewController::eventDetailsForChosenLocation() const
{
    return LocalEventCircumstances::eventDetailsForChosenLocation(local_);
}

std::string SavedSkyEventViewController::eventTimingForChosenLocation() const
{
    // Without an observer there is no place to time the event from, so the line shows the same
    // dash as an event that has no duration.
    if (!observer_) return app::Localized("Event Duration").toStdString() + ": -";
    return LocalEventCircumstances::eventTimingForChosenLocation(local_, *observer_);
}

std::string SavedSkyEventViewController::eventCountdownDescriptionString() const
{
    return LocalEventCircumstances::eventCountdownDescriptionString(local_);
}

bool SavedSkyEventViewController::eventHasDescriptionText() const
{
    return event_ && !event_->eventDescription().empty();
}

bool SavedSkyEventViewController::eventHasViewingGuide() const
{
    return event_ && !event_->descriptiveHTMLURL().empty();
}

std::string SavedSkyEventViewController::kmlFilePath() const
{
    return event_ ? EventMapFilePath(event_->kmlFilePath()) : std::string();
}

void SavedSkyEventViewController::doneClicked() { DismissStackOf(this); }

void SavedSkyEventViewController::useDeviceLocationTapped()
{
    if (!Locator()) return;
    std::weak_ptr<bool> alive = alive_;
    // The position may arrive after the screen has closed, hence the check. It is handled exactly
    // like a long press at those coordinates, in degrees.
    Locator()([this, alive](double latitude, double longitude) {
        if (!alive.expired()) setEventViewingLocation(latitude, longitude);
    });
}

void SavedSkyEventViewController::showViewingGuideTapped()
{
    // This also guards the event_ access below, since a missing event counts as having no guide.
    if (!eventHasViewingGuide()) return;
    auto* browser = new tonight::WebBrowserViewController;
    browser->setHome(event_->descriptiveHTMLURL());
    browser->setShowSettingsFiles(true);
    browser->setHideToolbar(true);
    PushOrPresent(browser, this, "viewingGuideStack");
}

void SavedSkyEventViewController::openTimeRow(int row)
{
    if (row < 0 || row >= numberOfEventTimes()) return;
    // Works on a copy, because the detail screen gets the event with its maximum placed at the
    // viewing site, in radians, and local_ must keep what the search returned.
    SkyEvent event = local_;
    event.lonMax = observerLongitude_;
    event.latMax = observerLatitude_;
    event.elevationMax = 1;
    const double jd = eventJulianDateForRow(row);
    timesView_->clearSelection();
    auto* detail = new EventDetailViewController(mainChart_, event, jd);
    // The map path and sky set come from the saved record, as the event found by the local search
    // is a separate object.
    if (event_) {
        detail->setEventKMLFilePath(event_->kmlFilePath());
        detail->setEventSkySetData(event_->skysetData());
    }
    PushOrPresent(detail, this, "eventDetailStack");
}

// Selected and checked are always set together here. The selected flag is the one the tap handler
// reads to decide between starting and stopping.
void SavedSkyEventViewController::setAudioTimerButtonUISelected(bool selected)
{
    audioTimerButton_->setSelected(selected);
    audioTimerButton_->setChecked(selected);
    audioTimerButton_->colors()->setThemeBackgroundColor(kit::AppTheme::themeTintColor());
    audioTimerButton_->colorize();
    timesView_->viewport()->update();
}

void SavedSkyEventViewController::applyNightTint()
{
    mapTableViewCell_->mapView()->setNightVisionTint(kit::AppTheme::isNightVision() ? QColor(120, 0, 0, 110)
                                                                                    : QColor());
}

// Reads the state back from the pending notifications, so the button is right even if they were
// set up or cancelled while the screen was hidden. Without a notifications object it shows as off.
void SavedSkyEventViewController::refreshAudioTimerButton()
{
    app::LocalNotifications* notifications = Audio().notifications;
    setAudioTimerButtonUISelected(notifications && notifications->hasPendingLocalNotificationsForSolarEclipses());
}

void SavedSkyEventViewController::audioTimerButtonTapped()
{
    // The click has not altered the selected flag, so it still tells the state before the tap.
    if (audioTimerButton_->isSelected())
        endPlayingAudioTimer();
    else
        beginPlayingAudioTimer();
}

void SavedSkyEventViewController::endPlayingAudioTimer()
{
    setAudioTimerButtonUISelected(false);
    if (app::LocalNotifications* notifications = Audio().notifications)
        notifications->cancelLocalNotificationsForSolarEclipses();
}

// Only asks what to do; nothing is scheduled until a choice is made. Each handler checks alive_
// because the sheet may be answered after the screen has closed.
void SavedSkyEventViewController::beginPlayingAudioTimer()
{
    kit::KVAlertController* sheet = kit::Utility::makeActionSheetWithTitle_message(
        app::Localized("Would you like to test, or setup notifications at real times?"),
        app::Localized("Test notifications will begin a few seconds after tapping, and will last for a few minutes."));
    std::weak_ptr<bool> alive = alive_;
    kit::Utility::addCancelAlertAction_toAlert_handler(app::Localized("Cancel"), sheet, [this, alive] {
        if (!alive.expired()) setAudioTimerButtonUISelected(false);
    });
    kit::Utility::addAlertAction_toAlert_handler(app::Localized("TEST Audio Notifications"), sheet, [this, alive] {
        if (!alive.expired()) registerAudioNotifications(true);
    });
    kit::Utility::addDestructiveAlertAction_toAlert_handler(app::Localized("Set Audio Notifications"), sheet,
                                                            [this, alive] {
                                                                if (!alive.expired()) registerAudioNotifications(false);
                                                            });
    kit::Utility::showAlert(sheet);
}

// Asks for permission, then schedules for the event or explains why it can't. The button turns on
// only after permission is granted and the notification service is found available.
void SavedSkyEventViewController::registerAudioNotifications(bool test)
{
    const AudioNotifications audio = Audio();
    dev::UserNotificationCenter* center = audio.center;
    app::LocalNotifications* notifications = audio.notifications;
    std::weak_ptr<bool> alive = alive_;
    // Holds the centre and the notifications as plain pointers, so both must still exist when the
    // answer comes. The alive_ check covers only the screen.
    auto answer = [this, alive, test, center, notifications](bool granted, std::optional<fnd::Error> error) {
        if (alive.expired()) return;
        // An error is reported with its own message and ends here, ahead of the general notice
        // about disabled notifications.
        if (error) {
            kit::Utility::showAlertWithTitle_message(app::Localized("Error Enabling Notifications"),
                                                     QString::fromStdString(error->message));
            return;
        }
        // The desktop shows notifications only through a notification service on the session bus.
        if (!granted || !center || !center->serviceAvailable() || !notifications) {
            kit::KVAlertController* alert = kit::Utility::makeAlertWithTitle_message(
                app::Localized("Notifications Are Disabled"),
                app::Localized(
                    "Time Sensitive Notifications must be enabled in order for event alert audio to function "
                    "properly."));
            kit::Utility::addCancelAlertAction_toAlert_handler(app::Localized("Cancel"), alert, nullptr);
            QWidget* self = this;
            kit::Utility::addAlertAction_toAlert_handler(app::Localized("Open Settings"), alert, [self, alive] {
                if (!alive.expired()) app::ScreenDirectory::shared().open("notificationsSettings", self);
            });
            kit::Utility::showAlert(alert);
            return;
        }
        setAudioTimerButtonUISelected(true);
        // Uses local_ as it is when the answer arrives, so a place chosen while the permission
        // request was open is the one scheduled.
        notifications->setUpLocalNotificationsForEvent(local_, test);
    };
    // With no centre there is nobody to ask, so the answer runs at once as a refusal and shows the
    // disabled notice.
    if (!center) {
        answer(false, std::nullopt);
        return;
    }
    center->requestAuthorization([answer](bool granted, const fnd::Error* error) {
        // Copied by value because the answer runs on a later pass of the main loop, when the
        // pointer passed in may no longer be valid.
        std::optional<fnd::Error> copy;
        if (error) copy = *error;
        // The answer reaches the screen on the main loop's next pass, as the centre's would.
        fnd::RunLoop::main().performAfter(0, nullptr, "audioTimerAuthorization",
                                          [answer, granted, copy] { answer(granted, copy); });
    });
}

void SavedSkyEventViewController::applyTheme()
{
    kit::KVViewController::applyTheme();
    for (kit::KVRoundedBorderedButton* b : {viewingGuideButton_, useDeviceLocationButton_, audioTimerButton_}) {
        b->colors()->setThemeBackgroundColor(kit::AppTheme::themeTintColor());
        b->colorize();
    }
    countdown_->applyTheme();
    applyNightTint();
}

void SavedSkyEventViewController::showEvent(QShowEvent* event)
{
    kit::KVViewController::showEvent(event);
    // Without an event there is nothing to count down to, so no place is chosen and no timer is
    // started.
    if (!event_) return;
    // The viewing place starts at the chart's site.
    if (!placeChosen_) {
        // The site's coordinates are in radians and are turned into degrees for
        // setEventViewingLocation. This runs before the countdown's caption is set below, since
        // the caption depends on the kind of the local event found here.
        if (std::optional<ObserverState> base = BaseObserver())
            setEventViewingLocation(base->latitude() * kDegreesPerRadian, base->longitude() * kDegreesPerRadian);
    }
    eventDescription_->setText(QString::fromStdString(event_->eventDescription()));
    eventDescription_->setVisible(eventHasDescriptionText());
    const QString title = QString::fromStdString(event_->title());
    if (!title.isEmpty()) {
        countdown_->setTitle(app::Localized("%1 COUNTDOWN").arg(title).toUpper());
        countdown_->setDescription(QString::fromStdString(eventCountdownDescriptionString()));
    } else {
        countdown_->setTitle(app::Localized("EVENT COUNTDOWN").toUpper());
    }
    refreshAudioTimerButton();
    viewingGuideButton_->setEnabled(eventHasViewingGuide());
    updateUIForEvent();
    // Stops any timer still running from an earlier show, so that two never tick at once. The new
    // one refreshes the countdown ten times a second.
    if (timer_) timer_->invalidate();
    timer_ = fnd::Timer::scheduledTimer(0.1, true, [this](fnd::Timer&) { updateCountdownTimer(); });
}

void SavedSkyEventViewController::hideEvent(QHideEvent* event)
{
    // Stops the ticking while the screen is out of sight; the next showEvent starts a new timer.
    if (timer_) timer_->invalidate();
    timer_.reset();
    kit::KVViewController::hideEvent(event);
}

}  // namespace events
