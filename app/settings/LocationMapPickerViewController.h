// A map on which a long press drops a pin: the place goes to the delegate at once as "Dropped
// Pin" with the elevation and time zone of the nearest atlas city, then again named from the
// atlas (the nearest city and its country), which also becomes the pin's callout.
#pragma once

#include "LocationPickerDelegate.h"
#include "MapGeometry.h"
#include "SettingsSubviewController.h"

#include <memory>

class QLabel;

namespace ui {
class MapAnnotation;
class MapView;
}  // namespace ui

namespace app {
class ChartModel;
}

namespace settings {

class LocationMapPickerViewController : public SettingsSubviewController {
public:
    static constexpr double kLongPressSeconds = 0.25;

    explicit LocationMapPickerViewController(app::ChartModel& model, QWidget* parent = nullptr);

    void setStandAlone(bool standAlone);
    bool standAlone() const { return standAlone_; }
    void setLocationPickerDelegate(LocationPickerDelegate* delegate) { delegate_ = delegate; }

    void handleLongPress(ui::GeoCoordinate coordinate);
    void geocodeLocation_forAnnotation(ui::GeoCoordinate coordinate, const std::shared_ptr<ui::MapAnnotation>& pin);

    ui::MapView* mapView() const { return mapView_; }
    QLabel* tapMessageL() const { return tapMessageL_; }
    const std::shared_ptr<ui::MapAnnotation>& touchedAnnotation() const { return touchedAnnotation_; }
    double touchedLatitude() const { return touchedLatitude_; }
    double touchedLongitude() const { return touchedLongitude_; }

private:
    app::ChartModel& model_;
    // A place at the coordinate with the zone of the atlas's nearest city, and its elevation when
    // that city lies within AtlasPlaces::kNearbyKilometres (0 otherwise).
    PlaceRecord placeAt(ui::GeoCoordinate coordinate, const std::string& name, bool keepCountry) const;

    ui::MapView* mapView_ = nullptr;
    QLabel* tapMessageL_ = nullptr;
    bool standAlone_ = false;
    LocationPickerDelegate* delegate_ = nullptr;
    std::shared_ptr<ui::MapAnnotation> touchedAnnotation_;
    double touchedLatitude_ = 0;
    double touchedLongitude_ = 0;
};

}  // namespace settings
