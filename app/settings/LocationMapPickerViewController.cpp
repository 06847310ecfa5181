/*
 * Turns a long press on the map into a place and reports it to the delegate in two steps.
 * handleLongPress replaces the pin and reports an unnamed place straight away, then posts
 * geocodeLocation_forAnnotation to the main run loop, which reports the same coordinate again
 * under a name. Both steps build their place with placeAt, and touchedAnnotation_ ties a later
 * answer to the pin it was asked for.
 */
#include "LocationMapPickerViewController.h"

#include "AppTheme.h"
#include "AtlasPlaces.h"
#include "CSkyChart.h"
#include "KVTableView.h"
#include "KVTableViewCell.h"
#include "MapAnnotation.h"
#include "MapView.h"
#include "RunLoop.h"
#include "SettingsPages.h"
#include "SkyConstants.h"
#include "Utility.h"

#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace settings {

LocationMapPickerViewController::LocationMapPickerViewController(app::ChartModel& model, QWidget* parent)
    : SettingsSubviewController(parent), model_(model)
{
    setObjectName("LocationMapView");
    setWindowTitle(L("Pick Location"));
    setWantsDone(false);
    tableView()->hide();
    // The cast relies on the base class having installed a QVBoxLayout. The message and the map
    // are inserted at the front, and the map's stretch of 1 lets it take the spare height.
    auto* column = static_cast<QVBoxLayout*>(layout());
    tapMessageL_ = new QLabel(L("Tap and hold to drop a pin on the desired location."), this);
    tapMessageL_->setObjectName("tapMessageL");
    tapMessageL_->setAlignment(Qt::AlignCenter);
    tapMessageL_->setWordWrap(true);
    column->insertWidget(0, tapMessageL_);
    mapView_ = new ui::MapView(this);
    mapView_->setObjectName("mapView");
    mapView_->setMinimumSize(300, 300);
    mapView_->setLongPressMinimumDuration(kLongPressSeconds);
    column->insertWidget(1, mapView_, 1);

    ui::GeoCoordinate centre;
    if (CSkyChart* chart = ChartOf(model_))
        centre = {chart->mechanics().latitude() / kDegToRadFull, chart->mechanics().longitude() / kDegToRadFull};
    // The chart's angles are divided by kDegToRadFull because the map works in degrees. Without a
    // chart the region is centred on a default GeoCoordinate.
    mapView_->setRegion({centre, {1, 1}});
    // In night vision a red veil covers the map; it takes no presses, so the long press works.
    if (kit::AppTheme::isNightVision()) {
        mapView_->setNightVisionRendering(true);
        mapView_->setNightVisionTint(QColor::fromRgbF(0.6, 0, 0, 0.6));
    }
    kit::Utility::setUILabelsOf_textColor(this, kit::KVTableViewCell::textColor());
    connect(mapView_, &ui::MapView::longPressBegan, this,
            [this](ui::GeoCoordinate coordinate, QPointF) { handleLongPress(coordinate); });
}

void LocationMapPickerViewController::setStandAlone(bool standAlone)
{
    standAlone_ = standAlone;
    // The button is looked up by its object name, so calling this again does not add a second one.
    if (!standAlone_ || findChild<QToolButton*>("mapDoneButton")) return;
    auto* done = new QToolButton(this);
    done->setObjectName("mapDoneButton");
    done->setText(L("Done"));
    connect(done, &QToolButton::clicked, this, [this] {
        if (QWidget* top = window(); top && top != this) top->close();
    });
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, done, 0, Qt::AlignRight);
}

// Starts from a copy of the nearest atlas city, so fields not overwritten here, such as the time
// zone, are the city's. If no city is found, those fields stay zero. The country is kept only on
// request: the first report of a pin leaves it at 0, the named one carries the city's.
PlaceRecord LocationMapPickerViewController::placeAt(ui::GeoCoordinate coordinate, const std::string& name,
                                                     bool keepCountry) const
{
    Location place{};
    double kilometres = 0;
    if (std::optional<Location> city =
            app::AtlasPlaces::nearestAtlasCity(coordinate.latitude, coordinate.longitude, &kilometres))
        place = *city;
    // A far city's elevation says nothing of the pin's: unknown, 0.
    if (kilometres > app::AtlasPlaces::kNearbyKilometres) place.altitude = 0;
    // Location stores floats. Near longitude 122 neighbouring floats lie about 0.0000076 degrees
    // apart, under a metre on the ground; the page keeps the full doubles in touchedLatitude_ and
    // touchedLongitude_.
    place.longitude = float(coordinate.longitude);
    place.latitude = float(coordinate.latitude);
    if (!keepCountry) place.country = 0;
    place.name = name.c_str();
    place.state = "";
    // The record copies the texts, so the pointers borrowed from name above need to last only
    // until this line.
    return PlaceRecord(place);
}

void LocationMapPickerViewController::handleLongPress(ui::GeoCoordinate coordinate)
{
    // Clears the previous pin, so at most one is on the map.
    mapView_->removeAnnotations();
    auto pin = std::make_shared<ui::MapAnnotation>();
    pin->coordinate = coordinate;
    pin->style = ui::MapAnnotation::Style::Pin;
    pin->tintColor = QColor(150, 60, 200);  // purple
    // The pin has no title yet; geocodeLocation_forAnnotation allows the callout once there is
    // text to show.
    pin->canShowCallout = false;
    mapView_->addAnnotation(pin);
    mapView_->selectAnnotation(pin);
    touchedAnnotation_ = pin;
    touchedLatitude_ = coordinate.latitude;
    touchedLongitude_ = coordinate.longitude;
    const PlaceRecord dropped = placeAt(coordinate, "Dropped Pin", false);
    // The place points into dropped, so the record needs a name of its own: taking location() from
    // a temporary would leave the pointers dangling.
    const Location place = dropped.location();
    if (delegate_) delegate_->locationPicked(&place);
    // The pin is named once it is on the map, as a geocoder's answer would come.
    QPointer<LocationMapPickerViewController> self(this);
    // The page may be deleted before the task runs, hence the QPointer. The pin is captured as a
    // shared pointer and stays valid even if another press has removed it from the map.
    fnd::RunLoop::main().post([self, coordinate, pin] {
        if (self) self->geocodeLocation_forAnnotation(coordinate, pin);
    });
}

void LocationMapPickerViewController::geocodeLocation_forAnnotation(ui::GeoCoordinate coordinate,
                                                                    const std::shared_ptr<ui::MapAnnotation>& pin)
{
    const std::optional<app::AtlasPlacemark> placemark =
        app::AtlasPlaces::reverseGeocode(coordinate.latitude, coordinate.longitude);
    // With no answer the pin stays without a callout, and the place already reported as "Dropped
    // Pin" stands.
    if (!placemark) return;
    const std::string text = app::AtlasPlaces::placemarkText(*placemark);
    // A newer press may have replaced the pin since the task was posted; the callout is filled in
    // only for the current one.
    if (pin && pin == touchedAnnotation_) {
        pin->title = L("Dropped Pin");
        pin->subtitle = QString::fromStdString(text);
        pin->canShowCallout = true;
        // The pin's fields were changed behind the map's back, so the map is told before the pin
        // is selected again.
        mapView_->annotationChanged(pin);
        mapView_->selectAnnotation(pin, true);
    }
    const PlaceRecord named = placeAt(coordinate, text, true);
    const Location place = named.location();
    if (delegate_) delegate_->locationPicked(&place);
}

}  // namespace settings
