/*
 * Connects the observing-status code to one chart: it answers questions about the selection,
 * telescope and Sun from the chart, and hands results, alerts and questions on to the chart
 * screen's controller. The controller may be null, so each path through it is checked first, while
 * the chart is a reference and is used directly. Status levels and intervals come from the remote
 * configuration instead.
 */
#include "ChartObservingStatusSource.h"

#include "ChartViewController.h"
#include "ObservingStatus.h"
#include "RemoteConfig.h"
#include "Settings.h"

#include <RunLoop.h>

#include <CPlanet.h>
#include <CSkyChart.h>
#include <CSkyDatabase.h>
#include <SkyObjectDictionary.h>
#include <SkyObjects.h>

namespace app {

ChartObservingStatusSource::ChartObservingStatusSource(CSkyChart& chart, std::function<bool()> realTime,
                                                       ChartViewController* controller)
    : chart_(chart), realTime_(std::move(realTime)), controller_(controller)
{}

bool ChartObservingStatusSource::telescopeOpen() { return chart_.telescopeIsOpen(); }

bool ChartObservingStatusSource::compassOrGyroOn() { return ChartViewController::compassOrGyroOn(); }

void ChartObservingStatusSource::updateUIForObservingStatusStatistics()
{
    if (controller_) controller_->updateUIForObservingStatusStatistics();
}

void ChartObservingStatusSource::updateUIForRelayoState(bool failed)
{
    if (controller_) controller_->updateUIForRelayoState(failed);
}

void ChartObservingStatusSource::showAlert(const std::string& title, const std::string& message)
{
    if (controller_ && controller_->screen()) controller_->screen()->showAlert(title, message);
}

// Without a screen the question is dropped and chosen is not called, so a caller can't count on an
// answer.
void ChartObservingStatusSource::ask(const std::string& title, const std::string& message,
                                     const std::vector<std::string>& buttons, std::function<void(int)> chosen)
{
    if (controller_ && controller_->screen()) controller_->screen()->ask(title, message, buttons, std::move(chosen));
}

void ChartObservingStatusSource::setTimeToNow()
{
    if (controller_) controller_->setTimeToNow();
}

void ChartObservingStatusSource::showFollowedStatus(const ObservingStatus* status)
{
    // A null status, a missing type and a type that is no number all end as type 0, which turns
    // the arrow off below.
    const nlohmann::json stored = status ? status->objectForKey("observingType") : nlohmann::json();
    const long long type = stored.is_number() ? stored.get<long long>() : 0;
    if (!status || type < 1 || type > 3) {
        chart_.screen().showTelescopeTargetArrow = false;
    } else {
        if (type == 3) {
            SkyObjectID id{};
            // Cleared first, so a stored object that can't be parsed leaves an empty ID to be
            // passed to the chart as the selection.
            ClearSkyObjectID(&id);
            if (auto target = SkyObjectDictionary::initWithParseDict(status->objectForKey("observedSkyObject")))
                target->getSkyObjectID(&id);
            chart_.setSelectedObject(&id);
            if (controller_) controller_->updateSelectedObject();
        }
        chart_.screen().showTelescopeTargetArrow = true;
    }
    // The field goes on (or off) the telescope with the other indicators.
    // The controller cancels its pending calls when it goes.
    if (!controller_) return;
    // The lambda holds the controller and not this source, so it doesn't depend on the source
    // still existing when the main loop gets to it.
    fnd::RunLoop::main().performAfter(0, controller_, "applyFOVs", [controller = controller_] {
        if (controller->settings()) controller->settings()->applyFOVs();
    });
}

long long ChartObservingStatusSource::observingStatusLevel() { return RemoteConfig::getObservingStatusLevel(); }

double ChartObservingStatusSource::observingStatusInterval() { return RemoteConfig::getObservingStatusInterval(); }

std::pair<double, double> ChartObservingStatusSource::telescopePosition()
{
    return {chart_.telescopeState().ra, chart_.telescopeState().dec};
}

double ChartObservingStatusSource::sunAltitude() { return chart_.getSunAltitude(); }

ObservingStatusSource::Target ChartObservingStatusSource::selectedTarget()
{
    // Returned as it stands, with present not set, when nothing is selected, the object isn't
    // found, or it belongs to the Earth.
    Target target;
    SkyObjectID id = chart_.selectedObjectID();
    if (IsSkyObjectIDEmpty(&id)) return target;
    CSkyDatabase* database = chart_.mechanics().database();
    // The lookup clears this when the object it returns is not held by the database; this method
    // then owns the object and deletes it at the end.
    bool resident = true;
    CSkyObject* object = database ? database->getSkyObject(&id, &resident) : nullptr;
    if (!object) return target;
    bool earth = IsEarthObject(object);
    // A surface feature is judged by the planet it lies on, so one on another body is still
    // reported.
    if (CPlanetFeature* feature = AsPlanetFeature(object))
        earth = database->getPlanetOfFeature(feature) == database->getEarth();
    if (!earth) {
        target.present = true;
        // The altitude is filled in only when the coordinates could be computed; readers should
        // check computed before using either.
        target.computed = chart_.getObjectCoordinates(object, 0, &target.ra, &target.dec);
        if (target.computed) target.altitude = chart_.editableMechanics().altitude(object);
        const int type = CSkyObject::getType(object);
        int64_t number = 0;
        // The value -1 stands for an object that is no planet, so it matches none of the numbers
        // tested below.
        const int body = AsPlanet(object) ? AsPlanet(object)->getNumber() : -1;
        // The type is tested before the number in each case, as equal numbers may occur in
        // different kinds of object. A satellite's catalogue number is compared only after the
        // lookup has delivered one.
        target.daylightObject = (type == kTypePlanet && (body == 0 || body == 2)) ||
                                (type == kTypeMoon && body == 301) ||
                                (type == kTypeSatellite && GetObjectCatalogNumbers(object, &number, 1) == 1 &&
                                 number == kSpaceStationNumber);
        SkyObjectDictionary::Ptr dictionary = SkyObjectDictionary::initWithSkyObjectID(id);
        // Added before parseDict, so that the stored form contains it.
        dictionary->addValidationInfo();
        target.dictionary = dictionary->parseDict();
    }
    // Comes after the last use of the object; the Earth's own features pass here too, so a
    // temporary one is also freed.
    if (!resident) delete object;
    return target;
}

bool ChartObservingStatusSource::isSelectedTarget(const nlohmann::json& stored)
{
    SkyObjectDictionary::Ptr dictionary = SkyObjectDictionary::initWithParseDict(stored);
    SkyObjectID id;
    const SkyObjectID& selected = chart_.selectedObjectID();
    // The order matters: id is uninitialised until getSkyObjectID succeeds, and only then is it
    // compared.
    return dictionary && dictionary->getSkyObjectID(&id) && SkyObjectIDsEqual(&id, &selected);
}

}  // namespace app
