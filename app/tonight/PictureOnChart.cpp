#include "PictureOnChart.h"

#include "Bitmap.h"
#include "ChartViewController.h"
#include "CSkyChart.h"

#include <cmath>

namespace tonight {

PictureOnChartResult LayPictureOnChart(app::ChartViewController& controller, const gfx::Bitmap& picture,
                                       const PicturePlacement& p)
{
    PictureOnChartResult result;
    CSkyChart* chart = controller.pSkyChart();
    if (!chart || picture.isNull() || !(p.width > 0) || !std::isfinite(p.width)) return result;
    // The record's position angle counts from north through east; the chart's sky images turn
    // their top edge from north through west (a picture at rotation 0 has north up and east on
    // its left), so the angle is handed over negated.
    controller.drawImageInSkyChart_widthRadians_heightRadians_positionAngle_ra_dec(picture, p.width, p.height,
                                                                                   -p.positionAngle, p.ra, p.dec);
    result.laid = true;
    controller.setDisplayFOV(p.fieldOfViewDegrees);
    double azimuth = 0, altitude = 0, lon = 0, lat = 0;
    chart->mechanics().convertLonLat(kCoordFundamental, kCoordHorizon, &azimuth, &altitude, p.ra, p.dec);
    chart->mechanics().convertLonLat(kCoordFundamental, chart->mechanics().getDisplayCoordSystem(), &lon, &lat, p.ra,
                                     p.dec);
    controller.setDisplayCenterLon_lat(lon, lat);
    if (altitude < 0 && chart->document().horizonStyle >= 2) {
        chart->changeDocument([](ChartDocument& d) { d.horizonStyle = 1; });
        result.horizonMadeTransparent = true;
    }
    return result;
}

}  // namespace tonight
