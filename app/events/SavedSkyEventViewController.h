// The saved sky event screen: one published event that has a map. It shows a live countdown to
// the event's published start, the event's local circumstances (kind, duration or the share of the
// Sun hidden, and the contact times) for a viewing place the user picks on the event's map or
// takes from the machine's position, the viewing guide, and the audio timer that schedules spoken
// notifications for the eclipse's stages. Choosing a contact time opens the event detail screen
// at that moment.
//
// The local circumstances are searched on an observer snapshot of the live chart put at the chosen
// place, in the time zone of the nearest city: the live chart's site, zone and daylight-saving
// setting never move, so nothing of the viewing place can reach the chart's saved settings.
#pragma once

#include "EventsFinder.h"
#include "ObserverState.h"
#include "SavedSkyEvent.h"

#include <KVViewController.h>

#include <QAbstractListModel>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QListView;
class QScrollArea;
class QVBoxLayout;

namespace app {
class ChartModel;
class LocalNotifications;
}  // namespace app

namespace dev {
class UserNotificationCenter;
}

namespace fnd {
class Timer;
}

namespace ui {
class MapAnnotation;
}

namespace kit {
class KVLabel;
class KVRoundedBorderedButton;
}  // namespace kit

namespace events {

class EventCountdown;
class KMLDisplayMapTableViewCell;
class SavedSkyEventViewController;

// The rows of contact times: title and local time.
class EventTimesModel : public QAbstractListModel {
public:
    enum Role : int { kTimeRole = Qt::UserRole + 1 };
    explicit EventTimesModel(SavedSkyEventViewController& screen);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    void reload();

private:
    SavedSkyEventViewController& screen_;
};

class SavedSkyEventViewController : public kit::KVViewController {
public:
    // A place a reverse geocoder found: its name, locality and administrative area (any may be
    // empty).
    struct Placemark {
        std::string name, locality, administrativeArea;
    };
    using GeocodeCompletion = std::function<void(const std::optional<Placemark>& place)>;
    using ReverseGeocoder = std::function<void(double latitude, double longitude, GeocodeCompletion completion)>;
    // The reverse geocoder of every screen (none by default: the nearest city names the place).
    static void setReverseGeocoder(ReverseGeocoder geocoder);
    // The machine's position (degrees) for "Use Device Location"; none by default. Without one,
    // or with a reason why the machine's position cannot be had, the button of the screens made
    // afterwards is disabled with the reason as its tip.
    using DeviceLocator = std::function<void(std::function<void(double latitude, double longitude)> found)>;
    static void setDeviceLocator(DeviceLocator locator, std::string unavailableReason = {});
    // The observer the local circumstances start from: the live chart's by default (none without a
    // chart). Its instant and patterns are kept; its place and zone become the viewing place's.
    using ObserverSource = std::function<std::optional<ObserverState>()>;
    static void setObserverSource(ObserverSource source);
    // The notification centre and the eclipse notifications the audio timer uses: the
    // application's by default.
    struct AudioNotifications {
        dev::UserNotificationCenter* center = nullptr;
        app::LocalNotifications* notifications = nullptr;
    };
    static void setAudioNotificationsSource(std::function<AudioNotifications()> source);

    explicit SavedSkyEventViewController(QWidget* parent = nullptr);
    ~SavedSkyEventViewController() override;

    // Opens the screen for the event inside a navigation stack (from's, or a new one), on the
    // main chart's model.
    static SavedSkyEventViewController* showSavedSkyEvent(app::ChartModel* mainChart,
                                                          std::shared_ptr<app::SavedSkyEvent> event, QWidget* from);
    // The main chart's model, handed to the event detail screens opened from here (borrowed;
    // null: they open without a preview).
    void setMainChart(app::ChartModel* model);

    void setGeocentricSkyEvent(std::shared_ptr<app::SavedSkyEvent> event);
    const std::shared_ptr<app::SavedSkyEvent>& geocentricSkyEvent() const { return event_; }
    const SkyEvent& locationRelativeSkyEvent() const { return local_; }
    void updateLocationRelativeSkyEvent();
    void updateUIForEvent();
    void updateCountdownTimer();
    // Makes the place (degrees) the viewing place: nearest city, its zone, the timings, the pin.
    void setEventViewingLocation(double latitude, double longitude);
    double observerLatitudeRads() const { return observerLatitude_; }
    double observerLongitudeRads() const { return observerLongitude_; }
    double observerTimezoneDaysEast() const { return observerTimeZone_; }
    // The observer snapshot at the viewing place; none before a place was chosen.
    const std::optional<ObserverState>& observer() const { return observer_; }

    // The timings table and the texts.
    int numberOfEventTimes() const;
    double eventJulianDateForRow(int row) const;
    std::optional<std::string> eventTimeTitleForRow(int row) const;
    std::string eventTimeStringForRow(int row) const;
    std::string eventDetailsForChosenLocation() const;
    std::string eventTimingForChosenLocation() const;
    std::string eventCountdownDescriptionString() const;
    bool eventHasDescriptionText() const;
    bool eventHasViewingGuide() const;
    // The bundle path of the event's map ("" when the record names none or an unsafe name).
    std::string kmlFilePath() const;

    // Actions.
    void doneClicked();
    void useDeviceLocationTapped();
    void showViewingGuideTapped();
    // Opens the event detail screen at the row's time, from the chosen place.
    void openTimeRow(int row);
    // The audio timer.
    void audioTimerButtonTapped();
    void setAudioTimerButtonUISelected(bool selected);
    void beginPlayingAudioTimer();
    void endPlayingAudioTimer();
    void registerAudioNotifications(bool test);
    void refreshAudioTimerButton();

    // The screen's parts.
    EventCountdown* countdown() const { return countdown_; }
    kit::KVLabel* eventDescription() const { return eventDescription_; }
    kit::KVLabel* chosenLocationDescription() const { return chosenLocationDescription_; }
    kit::KVLabel* eventLocationDetails() const { return eventLocationDetails_; }
    kit::KVLabel* eventLocationTiming() const { return eventLocationTiming_; }
    kit::KVLabel* eventLocationPrompt() const { return eventLocationPrompt_; }
    kit::KVRoundedBorderedButton* viewingGuideButton() const { return viewingGuideButton_; }
    kit::KVRoundedBorderedButton* useDeviceLocationButton() const { return useDeviceLocationButton_; }
    kit::KVRoundedBorderedButton* audioTimerButton() const { return audioTimerButton_; }
    QListView* timesView() const { return timesView_; }
    EventTimesModel* timesModel() const { return timesModel_; }
    // The map cell with the event's map and the viewing place's pin.
    KMLDisplayMapTableViewCell* mapTableViewCell() const { return mapTableViewCell_; }
    // The pin's place (degrees) and title; none before a place was chosen.
    std::optional<std::pair<double, double>> pinLocation() const { return pin_; }
    static QString pinTitle();
    void applyTheme() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // Moves the pin of the viewing place and centres the map on it.
    void placePin(double latitude, double longitude);

private:
    void buildMapSection();
    void applyNightTint();

    std::shared_ptr<app::SavedSkyEvent> event_;
    QPointer<app::ChartModel> mainChart_;
    SkyEvent local_;
    std::optional<ObserverState> observer_;
    double observerLatitude_ = 0, observerLongitude_ = 0, observerTimeZone_ = 0;
    std::optional<std::pair<double, double>> pin_;
    bool placeChosen_ = false;
    unsigned geocodeGeneration_ = 0;

    QScrollArea* scroll_;
    QVBoxLayout* content_;
    EventCountdown* countdown_;
    kit::KVLabel *eventDescription_, *eventLocationPrompt_, *chosenLocationDescription_;
    kit::KVLabel *eventLocationDetails_, *eventLocationTiming_;
    kit::KVRoundedBorderedButton *viewingGuideButton_, *useDeviceLocationButton_, *audioTimerButton_;
    KMLDisplayMapTableViewCell* mapTableViewCell_;
    std::shared_ptr<ui::MapAnnotation> chosenLocationAnnotation_;
    QListView* timesView_;
    EventTimesModel* timesModel_;
    std::shared_ptr<fnd::Timer> timer_;
    std::shared_ptr<bool> alive_;
};

}  // namespace events
