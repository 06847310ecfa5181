/*
 * Reads the mount's state message, turning the battery and charger texts into numbers. The same
 * record serves a text, a parsed value or the latest cached message. Most members are optional, so
 * a reader has to look at a member's presence flag before using its value.
 */
#include "MountGetStatusResponseNotificationPayload.h"

#include "RecordReading.h"

namespace Halcyon {

namespace {

// The numbers do not follow the charge: CRITICALLY_LOW is 3, above HIGH at 2, so a test such as
// "level below 1" misses it.
constexpr EnumerationText kBatteryLevel[] = {
    {"LOW", 0},
    {"MED", 1},
    {"HIGH", 2},
    {"CRITICALLY_LOW", 3},
};
constexpr EnumerationText kChargerStatus[] = {
    {"DISCHARGING", 0},
    {"CHARGING", 1},
    {"CHARGED", 2},
    {"FAULT", 3},
};

}  // namespace

bool MountGetStatusResponseNotificationPayload::parseText(const std::string& text)
{
    return ParseRecordText(*this, text);
}

bool MountGetStatusResponseNotificationPayload::fromJson(const nlohmann::json& value)
{
    BaseResponsePayload::fromJson(value);
    if (!value.is_object()) return true;
    ReadMember(value, "Alt", alt);
    ReadMember(value, "Azm", azm);
    ReadMember(value, "AltitudeError", altitudeError);
    ReadMember(value, "AzimuthError", azimuthError);
    ReadEnumeration(value, "BatteryLevel", batteryLevel, kBatteryLevel);
    ReadMember(value, "BatteryCurrent", batteryCurrent);
    ReadMember(value, "BatteryVoltage", batteryVoltage);
    ReadEnumeration(value, "ChargerStatus", chargerStatus, kChargerStatus);
    ReadMember(value, "Date", date);
    ReadMember(value, "Dec", dec);
    ReadMember(value, "Enc0", enc0);
    ReadMember(value, "Enc1", enc1);
    ReadMember(value, "IsAligned", isAligned);
    ReadMember(value, "IsGotoOver", isGotoOver);
    ReadMember(value, "IsTracking", isTracking);
    ReadMember(value, "Latitude", latitude);
    ReadMember(value, "Longitude", longitude);
    ReadMember(value, "NumRefs", numRefs);
    ReadMember(value, "Ra", ra);
    ReadMember(value, "Time", time);
    ReadMember(value, "TimeZone", timeZone);
    return true;
}

bool MountGetStatusResponseNotificationPayload::hasRequiredFields() const
{
    // Only the encoders and the three state flags are required; a complete record may still lack
    // the position, site, time and battery.
    return filled && enc0.present && enc1.present && isAligned.present && isGotoOver.present && isTracking.present;
}

bool MountGetStatusResponseNotificationPayload::loadLatest() { return loadLatestOf("Mount", "GetStatus"); }

}  // namespace Halcyon
