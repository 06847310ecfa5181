// The texts of the chart screen's read-outs: the display centre in the chart's display
// coordinate system and the size of the field of view.
#pragma once

#include <QString>

class CSkyChart;

namespace app {

// The short fixed form is used when one screen pixel spans more than one arcminute, or on a
// narrow (phone-like) window without a bottom inset held upright.
bool UseShortHUDForm(double degreesPerPixel, bool narrowWithoutBottomInset, bool portrait);

// "RA .. Dec ..", "<compass> <azimuth> Alt ..", "Ecliptic Lon .. Lat ..", "Galactic Lon .. Lat .."
// or " Lon .. Lat .." for the chart's display centre; the short form uses fixed formats, the full
// form the chart's own. In the horizon system the altitude includes refraction while the
// chart's refraction switch is on.
QString CenterCoordsText(const CSkyChart& chart, bool shortForm);

// "%4.1f° x %4.1f°" when either side is a degree or more, else both in arcminutes.
QString FieldOfViewText(float widthDegrees, float heightDegrees);

// The place label: the site's name ("Current Location" translated; the home body's name when the
// observer is not on the Earth), and on a wide window the latitude and longitude after it.
QString LocationText(const CSkyChart& chart, const std::string& locationName, bool wide);

}  // namespace app
