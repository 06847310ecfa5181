// A world map with the light-pollution layer of an outside tile service at alpha 0.4, a marker
// for each of the user's observing sites and the device's position; every appearance centres it
// on the chart's observer place. The service's host is the user default "LightPollutionTileHost"
// (empty: no layer, nothing fetched).
#pragma once

#include "KVViewController.h"
#include "MapView.h"

#include <memory>

namespace app {
class ChartModel;
class ObservingSite;
class UserProfile;
}  // namespace app

namespace fnd {
class UserDefaults;
}

namespace settings {

// A site on the map: at the site's place, titled with its name, without subtitle.
class ObserinvgSitePlacemark : public ui::MapAnnotation {
public:
    explicit ObserinvgSitePlacemark(std::shared_ptr<app::ObservingSite> site);
    const std::shared_ptr<app::ObservingSite>& site() const { return site_; }

private:
    std::shared_ptr<app::ObservingSite> site_;
};

class LightPollutionViewController : public kit::KVViewController, public ui::MapViewDelegate {
public:
    static constexpr const char* kTileHostKey = "LightPollutionTileHost";
    static constexpr const char* kTilePath = "/tiles/global_light_pollution_images/{z}/{x}/{y}.png";
    static constexpr double kLayerAlpha = 0.4;
    static constexpr double kSpanDegrees = 4;

    // The map opens at the model's place.
    LightPollutionViewController(app::ChartModel& model, app::UserProfile& profile, const fnd::UserDefaults& defaults,
                                 QWidget* parent = nullptr);
    ~LightPollutionViewController() override;

    // The tile template for a host ("http://host:port"); empty for an empty host.
    static QString tileTemplate(const QString& host);

    ui::MapView* mapView() const { return mapView_; }
    const std::shared_ptr<ui::MapTileOverlay>& tileOverlay() const { return tileOverlay_; }
    const std::shared_ptr<ui::MapOverlayRenderer>& lightPollutionRenderer() const { return lightPollutionRenderer_; }

    void setMapLocation(ui::GeoCoordinate location);
    void viewWillAppear();
    std::shared_ptr<ui::MapOverlayRenderer> mapView_rendererForOverlay(
        ui::MapView* mapView, const std::shared_ptr<ui::MapOverlay>& overlay) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    app::ChartModel& model_;
    ui::MapView* mapView_ = nullptr;
    std::shared_ptr<ui::MapTileOverlay> tileOverlay_;
    std::shared_ptr<ui::MapOverlayRenderer> lightPollutionRenderer_;
};

}  // namespace settings
