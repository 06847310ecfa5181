/*
 * Turns an image name into a picture by looking up its SVG file in a fixed table, rendering that
 * file in white on a transparent square and keeping the result for the next request. icon() builds
 * on image(): it takes the white picture at several sizes and has ChartArtwork tint each one, so
 * colour is applied after the cache and a theme change leaves the cached pictures valid. The SVG
 * resource has to be registered before the first render, which image() sees to itself.
 */
#include "AppIcons.h"

#include "AppTheme.h"
#include "ChartArtwork.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

// The resource's initialiser is declared at global scope, where the generated file defines it.
static void InitIconResources()
{
    // The static's initialiser runs once however often the function is called, so image() can call
    // it on each request at no real cost.
    static const bool done = [] {
        Q_INIT_RESOURCE(app_icons);
        return true;
    }();
    (void)done;
}

namespace app {

namespace {

// The table is built on first use and shared from then on, which avoids depending on the order in
// which static objects are constructed.
const QHash<QString, QString>& Table()
{
    static const QHash<QString, QString> table = {
        // The toolbar's buttons (by tag order) and the compass's two forms.
        {"v7-Menu", "menu"},
        {"v7-Close-outlined", "close"},
        {"v7-Search", "search"},
        {"v7-Info", "info"},
        {"v7-Preferences", "preferences"},
        {"v7-Time", "time"},
        {"v7-Telescope", "telescope"},
        {"v7-Telescope-duotone", "telescope-duotone"},
        {"v7-Help", "help"},
        {"SavedSettingsIcon", "saved-settings"},
        {"v7-Night-vision", "night-vision"},
        {"v7-Calendar", "calendar"},
        {"v7-Center", "center"},
        {"v7-Orbit", "orbit"},
        {"Share", "share"},
        {"v7-Tonight", "tonight"},
        {"v7-Observe", "observe"},
        {"v7-Select-solid", "select-solid"},
        {"Focuser", "focuser"},
        {"halcyon-camera", "halcyon-camera"},
        {"v7-Gallery", "gallery"},
        {"photo.on.rectangle.angled", "gallery"},
        {"Camera-WiFi", "camera-wifi"},
        {"v7-Compass", "compass"},
        {"Gyroscope", "gyroscope"},
        // The Observe menu's rows.
        {"v7-Events", "events"},
        {"v7-Planner", "planner"},
        {"v7-Observing-lists", "observing-lists"},
        {"v7-Observations", "observations"},
        {"v7-Sessions", "sessions"},
        {"v7-Observing-sites", "observing-sites"},
        {"v7-Scope-display", "scope-display"},
        {"v7-Equipment", "equipment"},
        {"EclipseIcon", "eclipse"},
        // The main menu's Relayo button, and the chart's Coview button.
        {"v7-Relayo", "relayo"},
        {"v7-Coview", "coview"},
        {"v7-Relayo-connected", "relayo-connected"},
        // The orbit buttons, the highlighted list's button and the camera mode.
        {"v7-Home", "home"},
        {"v7-Fly-in", "fly-in"},
        {"v7-Fly-out", "fly-out"},
        {"v7-List", "observing-lists"},
        {"v7-AR", "ar"},
        {"v7-AR-off", "ar-off"},
        // The selection's actions.
        {"v7-Galaxy", "galaxy"},
        {"v7-Pronounce", "pronounce"},
        {"v7-Sound", "sound"},
        {"v7-Sound-mute", "sound-mute"},
        // The weather pages' verdict and column icons.
        {"cloud.fill", "cloud-fill"},
        {"AstroWeather-Time", "time"},
        {"AstroWeather-SkyQuality", "sky-quality"},
        {"AstroWeather-CloudCover", "cloud-cover"},
        {"AstroWeather-Seeing", "seeing"},
        {"AstroWeather-Precipitation", "precipitation"},
        {"AstroWeather-Wind", "wind"},
        {"AstroWeather-Humidity", "humidity"},
        {"AstroWeather-Temperature", "temperature"},
        {"AstroWeather-DewPoint", "dew-point"},
        // The smart telescope's camera strip.
        {"halcyon-auto", "halcyon-auto"},
        {"halcyon-auto-enabled", "halcyon-auto-enabled"},
        {"halcyon-exposure", "halcyon-exposure"},
        {"halcyon-iso", "halcyon-iso"},
        {"halcyon-stretch", "halcyon-stretch"},
        {"camera.macro.circle", "camera-macro-circle"},
        {"camera.macro.circle.fill", "camera-macro-circle-fill"},
    };
    return table;
}

// Only a trailing ".png" is cut, so "Share.png" becomes "Share", while a name with other dots such
// as "cloud.fill" keeps them.
QString BaseName(const QString& name) { return name.endsWith(QLatin1String(".png")) ? name.chopped(4) : name; }

}  // namespace

// The names come in the hash's order, which is arbitrary; sort them if the order matters.
QStringList AppIcons::names() { return Table().keys(); }

QString AppIcons::fileFor(const QString& name)
{
    // For example "v7-Search.png" is looked up as "v7-Search" and gives ":/icons/search.svg". The
    // path is built from the table alone, without opening the file.
    const auto it = Table().constFind(BaseName(name));
    return it == Table().constEnd() ? QString() : QStringLiteral(":/icons/") + *it + QStringLiteral(".svg");
}

QImage AppIcons::image(const QString& name, int side)
{
    const QString file = fileFor(name);
    if (file.isEmpty() || side <= 0) return {};
    InitIconResources();
    static QHash<QString, QImage> made;
    // Keyed by file, not name, so names that share a file share one picture: "v7-Time" and
    // "AstroWeather-Time" at side 24 both use ":/icons/time.svg@24".
    const QString key = file + QLatin1Char('@') + QString::number(side);
    if (auto it = made.constFind(key); it != made.constEnd()) return *it;
    QSvgRenderer renderer(file);
    // A file that cannot be read gives a null image and is not remembered, so the next call tries
    // again.
    if (!renderer.isValid()) return {};
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it is cleared before the drawing is laid over
    // it.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.render(&p, QRectF(0, 0, side, side));
    // Painting ends before the image is copied into the cache, because copying a QImage that is
    // still being painted on makes a deep copy instead of sharing its pixels.
    p.end();
    made.insert(key, image);
    return image;
}

QIcon AppIcons::icon(const QString& name)
{
    QIcon icon;
    // The tint is read now and baked into the pixmaps, so an icon already handed out keeps its old
    // colour after a theme change and has to be requested again.
    const QColor tint = kit::AppTheme::defaultTintColor();
    // Disabled: the tint at half strength (Qt's own greyed form would not be red in night vision).
    const QColor dim = QColor::fromRgbF(tint.redF() / 2, tint.greenF() / 2, tint.blueF() / 2);
    for (int side : {16, 24, 32, 48}) {
        const QImage white = image(name, side);
        // A name that is not in the table fails at each size, which leaves an empty icon rather
        // than an error.
        if (white.isNull()) continue;
        icon.addPixmap(QPixmap::fromImage(ChartArtwork::tinted(white, tint)));
        icon.addPixmap(QPixmap::fromImage(ChartArtwork::tinted(white, dim)), QIcon::Disabled);
    }
    return icon;
}

}  // namespace app
