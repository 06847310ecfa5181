// The page on which the user sets a place of observation: name, latitude, longitude, elevation
// and standard time zone. In chart mode (no site) it edits the live chart's place and the chart
// settings' location name; in site mode it edits one of the user's observing-site records. Every
// end of editing, every place picked from the lists or the map and every device position is
// written at once. The place may come from the device ("Use Current Location"), from the lists
// of places and the user's sites, or from a pin dropped on a map.
#pragma once

#include "LocationManager.h"
#include "LocationPickerDelegate.h"
#include "SettingsSubviewController.h"

#include <QPointer>
#include <QString>

#include <memory>
#include <string>

class QLabel;
class QToolButton;

namespace app {
class ChartModel;
class ObservingSite;
class Settings;
class UserProfile;
}  // namespace app

namespace kit {
class KVRoundedBorderedButton;
class KVSegmentedControl;
class KVTextField;
}  // namespace kit

namespace settings {

class LocationViewController : public SettingsSubviewController,
                               public LocationPickerDelegate,
                               public dev::LocationManagerDelegate {
public:
    // The five values the fields stand for.
    struct Values {
        std::string name;
        double latitude = 0;  // degrees, north positive
        double longitude = 0;  // degrees, east positive
        double elevation = 0;  // metres
        double timeZone = 0;  // hours east of Greenwich, standard time
    };

    // Edits the place of the model's chart (or, in a site mode, an observing site).
    LocationViewController(app::ChartModel& model, app::UserProfile& profile, QWidget* parent = nullptr);
    ~LocationViewController() override;

    // How a text reads. An angle is degrees (up to three numbers: degrees, minutes, seconds);
    // it is south or west when the text begins with "-", ends with S or W, or the segment says
    // so (never negated twice); its magnitude is then limited to the limit. Elevation and zone
    // are the leading decimal number (0 when there is none).
    static double readAngle(const QString& text, bool southOrWest, double limit);
    static double readLeadingNumber(const QString& text);
    // The fields' texts: magnitudes in the chart's latitude and longitude formats (without sign
    // or compass word), "%.0f" metres and "%+2.1f" hours.
    static QString latitudeText(double degrees, int formatFlags);
    static QString longitudeText(double degrees, int formatFlags);
    static QString timeZoneText(double hours);

    // Mode flags, set before the page is shown.
    void setObservingSite(std::shared_ptr<app::ObservingSite> site);
    const std::shared_ptr<app::ObservingSite>& observingSite() const { return observingSite_; }
    void setStandAlone(bool standAlone) { standAlone_ = standAlone; }
    bool standAlone() const { return standAlone_; }
    void setCreatingNewSite(bool creating) { creatingNewSite_ = creating; }
    void setEditingExistingSite(bool editing) { editingExistingSite_ = editing; }
    bool isInitialized() const { return initialized_; }

    void locationPicked(const Location* location) override;
    void getLocationAutomatically();
    void showLocationGroupPicker();
    void showMapPicker();
    void setTextFieldsWithLatitude_longitude_altitude_timeZone_locationName(double latitude, double longitude,
                                                                            double altitude, double timeZone,
                                                                            const QString& name);
    // The values the fields stand for now.
    Values readFields() const;
    void saveToSettingsOrSite();
    void textFieldDidEndEditing(kit::KVTextField* field);
    bool isEditing() const { return editing_; }
    void setEditing_animated(bool editing, bool animated);
    void cancelTouched();
    void saveTouched();
    void popBackToLocationPicker();
    void doneClicked_withCompletion(std::function<void()> completion) override;

    void locationManagerDidChangeAuthorization(dev::LocationManager* manager) override;
    void locationManager_didUpdateLocations(dev::LocationManager* manager,
                                            const std::vector<dev::DeviceLocation>& locations) override;
    void locationManager_didFailWithError(dev::LocationManager* manager, const fnd::Error& error) override;

    // Whether the map may be opened (the network is up); the delegate's state by default.
    static void setInternetQuery(std::function<bool()> query);
    // The date at which a device position's standard zone is taken (now by default).
    static void setClockForTesting(std::function<double()> clock);

    kit::KVTextField* locationNameTF() const { return locationNameTF_; }
    kit::KVTextField* latitudeTF() const { return latitudeTF_; }
    kit::KVTextField* longitudeTF() const { return longitudeTF_; }
    kit::KVTextField* altitudeTF() const { return altitudeTF_; }
    kit::KVTextField* timeZoneTF() const { return timeZoneTF_; }
    kit::KVSegmentedControl* northSouthControl() const { return northSouthControl_; }
    kit::KVSegmentedControl* eastWestControl() const { return eastWestControl_; }
    QLabel* timeZoneLabel() const { return timeZoneLabel_; }
    QLabel* orLabel() const { return orLabel_; }
    kit::KVRoundedBorderedButton* currentLocationBtn() const { return currentLocationBtn_; }
    kit::KVRoundedBorderedButton* pickLocationBtn() const { return pickLocationBtn_; }
    kit::KVRoundedBorderedButton* pickLocationFromMapBtn() const { return pickLocationFromMapBtn_; }
    kit::KVRoundedBorderedButton* saveLocationBtn() const { return saveLocationBtn_; }
    QToolButton* leftBarButton() const { return leftButton_; }
    QToolButton* rightBarButton() const { return rightButton_; }
    dev::LocationManager* locationMgr() const { return locationMgr_.get(); }

protected:
    void viewWillAppear() override;

private:
    app::ChartModel& model_;
    app::UserProfile& profile_;
    void authorizationStep();
    void setFieldsEnabled(bool enabled);
    void showPicker(QWidget* picker, const char* objectName);
    int formatFlags() const;

    app::Settings* settings_ = nullptr;
    std::unique_ptr<dev::LocationManager> locationMgr_;
    QPointer<kit::KVTextField> activeTF_;
    bool standAlone_ = false;
    bool creatingNewSite_ = false;
    bool editingExistingSite_ = false;
    bool initialized_ = false;
    bool editing_ = false;
    std::shared_ptr<app::ObservingSite> observingSite_;

    kit::KVTextField* locationNameTF_ = nullptr;
    kit::KVTextField* latitudeTF_ = nullptr;
    kit::KVTextField* longitudeTF_ = nullptr;
    kit::KVTextField* altitudeTF_ = nullptr;
    kit::KVTextField* timeZoneTF_ = nullptr;
    kit::KVSegmentedControl* northSouthControl_ = nullptr;
    kit::KVSegmentedControl* eastWestControl_ = nullptr;
    QLabel* timeZoneLabel_ = nullptr;
    QLabel* orLabel_ = nullptr;
    kit::KVRoundedBorderedButton* currentLocationBtn_ = nullptr;
    kit::KVRoundedBorderedButton* pickLocationBtn_ = nullptr;
    kit::KVRoundedBorderedButton* pickLocationFromMapBtn_ = nullptr;
    kit::KVRoundedBorderedButton* saveLocationBtn_ = nullptr;
    QToolButton* leftButton_ = nullptr;
    QToolButton* rightButton_ = nullptr;
};

}  // namespace settings
