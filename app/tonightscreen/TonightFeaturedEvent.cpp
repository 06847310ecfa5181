// The featured event's cell and where its record comes from and leads to.
#include "TonightFeatured.h"

#include "CSkyChart.h"
#include "EclipseViewController.h"
#include "EventDetailViewController.h"
#include "KVColor.h"
#include "NavigationController.h"
#include "Object.h"
#include "SavedSkyEvent.h"
#include "SavedSkyEventViewController.h"

#include <QLabel>

#include <cmath>

namespace tonightscreen {

std::shared_ptr<app::SavedSkyEvent> FeaturedSkyEventFromRecord(const nlohmann::json& record,
                                                               const fnd::UserDefaults& defaults)
{
    std::shared_ptr<app::SavedSkyEvent> event;
    if (record.is_object()) {
        app::StaticSavedSkyEvent::load();
        event = app::SavedSkyEvent::cast(cloud::Object::fromServer(app::StaticSavedSkyEvent::kClassName, record));
    }
    // Without a featured record the most recent eclipse stands in.
    return event ? event : events::EclipseViewController::createMostRecentEclipseSavedSkyEvent(defaults);
}

void OpenFeaturedSkyEvent(app::ChartModel& mainChart, const std::shared_ptr<app::SavedSkyEvent>& event,
                          ui::NavigationController* stack)
{
    // Without an event or a stack nothing is opened, so a caller may pass either as null.
    if (!event || !stack) return;
    if (!event->kmlFilePath().empty()) {
        auto* screen = new events::SavedSkyEventViewController;
        screen->setMainChart(&mainChart);
        screen->setGeocentricSkyEvent(event);
        stack->pushViewController(screen);
        return;
    }
    // The detail controller can come back null, in which case the stack stays as it was.
    if (auto* detail = events::EventDetailViewController::initWithSavedSkyEvent(&mainChart, event))
        stack->pushViewController(detail);
}

// ---- Featured event ----

FeaturedEventTableViewCell::FeaturedEventTableViewCell(QWidget* parent)
    : FeaturedCardCell(kit::KVColor::gray800(), kit::KVColor::gray800(), kit::KVColor::gray800(), parent)
{
    setObjectName("FeaturedEventTableViewCell");
}

// The stored picture goes up first and the download replaces it when it arrives, so a refused or
// failed download leaves the stored one showing. A null event returns before any label is touched,
// and a null chart leaves only the date unset.
void FeaturedEventTableViewCell::setFieldsFromSavedSkyEvent(const std::shared_ptr<app::SavedSkyEvent>& event,
                                                            CSkyChart* chart)
{
    if (!event) return;
    title->setText(QString::fromStdString(event->title()));
    description->setText(QString::fromStdString(event->eventDescription()));
    if (const std::shared_ptr<const gfx::Bitmap> stored = event->resolvedImage()) setPicture(ImageOfBitmap(*stored));
    if (chart) {
        const SkyEvent native = event->getNativeSkyEvent(false, chart->mechanics().julianDate());
        // An unknown maximum (+infinity; a record stores none, and the native event then carries
        // the chart's own time in its place) shows the start.
        const bool noMaximum = (std::isinf(native.jdMax) && native.jdMax > 0) || event->jdMax() == 0;
        // For a record whose jdMax() is 0, native.jdMax may hold a plausible chart time such as
        // 2460000.5, which passes the infinity test. The test on the record's own value is what
        // catches it and selects jdStart.
        const double t = noMaximum ? native.jdStart : native.jdMax;
        // Starting empty matters when t is not finite: formatting is skipped and the label is
        // cleared instead of showing uninitialised bytes.
        char text[32] = "";
        if (std::isfinite(t)) chart->mechanics().formatDateTime(text, sizeof text, chart->mechanics().dateFormat(), t);
        dates->setText(QString::fromUtf8(text).trimmed());
    }
    const std::string url = event->imageURL();
    // The cell passes itself as the guard because the callback captures this; the callback runs
    // only while the guard lives, so a late reply cannot reach a destroyed cell.
    if (!url.empty()) DownloadFeaturedPicture(url, this, [this](const QImage& picture) { setPicture(picture); });
}

}  // namespace tonightscreen
