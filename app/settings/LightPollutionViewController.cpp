/*
 * Builds the whole map once, in the constructor: the tile overlay, its renderer and the site
 * markers are made there and handed to the map view, which asks back through the delegate
 * interface how to draw the overlay. After that only the visible region changes: a show event
 * leads to viewWillAppear, which turns the model's place into degrees and passes it to
 * setMapLocation.
 */
#include "LightPollutionViewController.h"

#include "AppIcons.h"
#include "AppTheme.h"
#include "ChartModel.h"
#include "ObservingSite.h"
#include "SettingsPages.h"
#include "SkyConstants.h"
#include "UserDefaults.h"
#include "UserProfile.h"

#include <QShowEvent>
#include <QVBoxLayout>

namespace settings {

// The body reads site_ because the parameter is already moved from; the site must not be null. The
// 0, 0 fallback is not reached from the view controller, which skips sites without a position.
ObserinvgSitePlacemark::ObserinvgSitePlacemark(std::shared_ptr<app::ObservingSite> site) : site_(std::move(site))
{
    const auto place = site_->latitudeLongitude().value_or(std::make_pair(0.0, 0.0));
    coordinate = {place.first, place.second};
    title = QString::fromStdString(site_->name());
    style = Style::Marker;
    tintColor = kit::AppTheme::themeHighlightColor();
    canShowCallout = true;
}

LightPollutionViewController::LightPollutionViewController(app::ChartModel& model, app::UserProfile& profile,
                                                           const fnd::UserDefaults& defaults, QWidget* parent)
    : KVViewController(parent), model_(model)
{
    setObjectName("LightPollutionView");
    setWindowTitle(L("Light Pollution"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    mapView_ = new ui::MapView(this);
    mapView_->setObjectName("mapView");
    mapView_->setMinimumSize(320, 320);
    mapView_->setDelegate(this);
    column->addWidget(mapView_);

    const QString host = QString::fromStdString(defaults.stringForKey(kTileHostKey).value_or(""));
    tileOverlay_ = std::make_shared<ui::MapTileOverlay>(tileTemplate(host));
    lightPollutionRenderer_ = std::make_shared<ui::MapOverlayRenderer>();
    lightPollutionRenderer_->alpha = kLayerAlpha;
    // The overlay and its renderer are both stored before this call, so a renderer request made
    // from inside it can already be answered.
    mapView_->addOverlay(tileOverlay_);
    mapView_->setShowsScale(true);
    mapView_->setShowsCompass(true);
    mapView_->setShowsUserLocation(true);
    if (kit::AppTheme::isNightVision()) {
        mapView_->setNightVisionRendering(true);
        mapView_->setNightVisionTint(QColor::fromRgbF(0.6, 0, 0, 0.6));
    }

    const QImage glyph = app::AppIcons::image("v7-Observing-sites", 36);
    if (app::UserProfile::List* sites = profile.existingCollectionForKey("observingSites"))
        for (const auto& record : *sites)
            if (auto site = std::dynamic_pointer_cast<app::ObservingSite>(record);
                site && site->isDataAvailable() && !site->isDeleted() && site->latitudeLongitude()) {
                auto placemark = std::make_shared<ObserinvgSitePlacemark>(site);
                placemark->glyph = glyph;
                mapView_->addAnnotation(placemark);
            }
}

// The map view is a child widget, destroyed by the QWidget base after this class's part is gone;
// clearing the delegate keeps it from calling into a half-destroyed page.
LightPollutionViewController::~LightPollutionViewController() { mapView_->setDelegate(nullptr); }

// kTilePath starts with a slash, so trailing slashes are cut first: "host//" gives
// "host/tiles/..." without a doubled slash. A host made only of blanks or slashes also yields the
// empty template.
QString LightPollutionViewController::tileTemplate(const QString& host)
{
    QString trimmed = host.trimmed();
    while (trimmed.endsWith('/')) trimmed.chop(1);
    return trimmed.isEmpty() ? QString() : trimmed + QLatin1String(kTilePath);
}

void LightPollutionViewController::setMapLocation(ui::GeoCoordinate location)
{
    mapView_->setRegion({location, {kSpanDegrees, kSpanDegrees}}, true);
}

void LightPollutionViewController::viewWillAppear()
{
    ui::GeoCoordinate centre;
    if (model_.isAttached()) {
        const app::ChartModel::Place place = model_.place();
        // The model's place is in radians and the map takes degrees: 0.7854 / 0.0174533 is about
        // 45.
        centre = {place.latitude / kDegToRadFull, place.longitude / kDegToRadFull};
    }
    setMapLocation(centre);
}

void LightPollutionViewController::showEvent(QShowEvent* event)
{
    KVViewController::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored; recentring on those would throw away the place the user had scrolled to.
    if (!event->spontaneous()) viewWillAppear();
}

std::shared_ptr<ui::MapOverlayRenderer> LightPollutionViewController::mapView_rendererForOverlay(
    ui::MapView* mapView, const std::shared_ptr<ui::MapOverlay>& overlay)
{
    if (mapView == mapView_ && overlay && overlay == tileOverlay_) return lightPollutionRenderer_;
    return nullptr;
}

}  // namespace settings
