/*
 * Holds the target of a GoTo and sends it as a JSON object with the command.
 */
#include "MountGotoRaDecCommandPayload.h"

#include <nlohmann/json.hpp>

#include "HalcyonClient.h"
#include "HalcyonVocabulary.h"

namespace Halcyon {

MountGotoRaDecCommandPayload::MountGotoRaDecCommandPayload(double ra_, double dec_) : dec{dec_, true}, ra{ra_, true} {}

bool MountGotoRaDecCommandPayload::hasRequiredFields() const { return dec.present && ra.present; }

nlohmann::json MountGotoRaDecCommandPayload::toJson() const
{
    nlohmann::json object = nlohmann::json::object();
    if (dec.present) object["Dec"] = dec.value;
    if (ra.present) object["Ra"] = ra.value;
    return object;
}

int MountGotoRaDecCommandPayload::send(CTelescope* telescope) const
{
    // The parameters go out as toJson gives them, without a call to hasRequiredFields, so a caller
    // that sets the members by hand has to check first.
    return telescope ? HalcyonSendCommand(*telescope, HalcyonMountGotoRaDec, toJson()) : 0;
}

}  // namespace Halcyon
