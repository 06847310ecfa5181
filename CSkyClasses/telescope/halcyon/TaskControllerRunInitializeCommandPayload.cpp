/*
 * Gathers the date, time and site for an initialisation and sends them as a JSON object with the
 * command.
 */
#include "TaskControllerRunInitializeCommandPayload.h"

#include <nlohmann/json.hpp>

#include "HalcyonClient.h"
#include "HalcyonVocabulary.h"

namespace Halcyon {

// The arguments come as date, time, zone, latitude and longitude, unlike the order of the members.
// Neighbours share a type, so two swapped arguments still compile.
TaskControllerRunInitializeCommandPayload::TaskControllerRunInitializeCommandPayload(const std::string& date_,
                                                                                     const std::string& time_,
                                                                                     const std::string& timeZone_,
                                                                                     double latitude_,
                                                                                     double longitude_)
    : date{date_, true},
      latitude{latitude_, true},
      longitude{longitude_, true},
      time{time_, true},
      timeZone{timeZone_, true}
{}

bool TaskControllerRunInitializeCommandPayload::hasRequiredFields() const
{
    // fakeInitialize is left out on purpose here: the command is complete without it.
    return date.present && latitude.present && longitude.present && time.present && timeZone.present;
}

nlohmann::json TaskControllerRunInitializeCommandPayload::toJson() const
{
    nlohmann::json object = nlohmann::json::object();
    if (date.present) object["Date"] = date.value;
    if (latitude.present) object["Latitude"] = latitude.value;
    if (longitude.present) object["Longitude"] = longitude.value;
    if (time.present) object["Time"] = time.value;
    if (timeZone.present) object["TimeZone"] = timeZone.value;
    // Presence decides, not the value: after setFakeInitialize(false) the member is written as
    // false, while without that call the name does not appear at all.
    if (fakeInitialize.present) object["FakeInitialize"] = fakeInitialize.value;
    return object;
}

int TaskControllerRunInitializeCommandPayload::send(CTelescope* telescope) const
{
    return telescope ? HalcyonSendCommand(*telescope, HalcyonTaskControllerRunInitialize, toJson()) : 0;
}

}  // namespace Halcyon
