/*
 * Reads the mount's configuration into typed members and accepts it as complete only when each of
 * them was carried with its expected type.
 */
#include "MountGetMountConfigResponsePayload.h"

#include "RecordReading.h"

namespace Halcyon {

bool MountGetMountConfigResponsePayload::parseText(const std::string& text) { return ParseRecordText(*this, text); }

bool MountGetMountConfigResponsePayload::fromJson(const nlohmann::json& value)
{
    BaseResponsePayload::fromJson(value);
    if (!value.is_object()) return true;
    // The backlash values are whole numbers, so 12.7 would be stored as 12; the two rate speeds
    // are doubles and keep their fraction.
    ReadMember(value, "AltBacklash", altBacklash);
    ReadMember(value, "AzmBacklash", azmBacklash);
    ReadMember(value, "CustomRate9Speed", customRate9Speed);
    ReadMember(value, "HasBattery", hasBattery);
    ReadMember(value, "IsEquatorial", isEquatorial);
    ReadMember(value, "OnWedge", onWedge);
    ReadMember(value, "IsCustomRate9Enabled", isCustomRate9Enabled);
    ReadMember(value, "IsPecEnabled", isPecEnabled);
    ReadMember(value, "MaxCustomRate9Speed", maxCustomRate9Speed);
    ReadMember(value, "Name", name);
    ReadMember(value, "SupportsPec", supportsPec);
    return true;
}

bool MountGetMountConfigResponsePayload::hasRequiredFields() const
{
    // One member of another type is enough to fail: HasBattery sent as 1 instead of true leaves
    // its presence flag off.
    return filled && altBacklash.present && azmBacklash.present && customRate9Speed.present && hasBattery.present &&
           isEquatorial.present && onWedge.present && isCustomRate9Enabled.present && isPecEnabled.present &&
           maxCustomRate9Speed.present && name.present && supportsPec.present;
}

bool MountGetMountConfigResponsePayload::loadLatest() { return loadLatestOf("Mount", "GetMountConfig"); }

}  // namespace Halcyon
