/*
 * Turns the plain values handed over by a legacy conversion into records of a user profile. Each
 * add method registers the record classes, creates a record, copies the values into it and gives
 * it to the profile along with a completion that passes the error text of a failed store back to
 * the caller. Equipment has to be added before the field-of-view indicators that use it, because
 * an indicator names its equipment by position in the profile's list of that type.
 */
#include "ProfileLegacyImportSink.h"

#include "Equipment.h"
#include "FOVIndicator.h"
#include "ObservingSite.h"
#include "ProfileCollections.h"
#include "RecordClasses.h"
#include "UserEquipment.h"
#include "UserProfile.h"

#include <cstdio>
#include <map>
#include <memory>
#include <utility>

namespace app {

namespace {

// The store's completion: a failure with an error goes back to the conversion.
ZNPFObjectClass::ResultBlock Reporting(LegacyImportSink::AddFailed failed)
{
    // The callback is moved into the lambda because the store may finish after the adding method
    // has returned. It runs only for a failure that carries an error, and an empty callback is
    // skipped.
    return [failed = std::move(failed)](bool ok, const fnd::Error* error) {
        if (!ok && error && failed) failed(error->description());
    };
}

// The user's record of an equipment type at a position the conversion already checked.
std::shared_ptr<Equipment> EquipmentAt(UserProfile& profile, const char* type, int position)
{
    // A negative position yields null, which the caller takes as no link. It must be caught before
    // the cast to size_t below, where it would become a huge index.
    if (position < 0) return nullptr;
    ZNPFObjectClass::List* items = records::ArrayForEquipmentType(profile, type);
    // With three items, positions 0 to 2 pass and 3 yields null. The size is cast to int so that
    // the comparison stays signed.
    if (!items || position >= static_cast<int>(items->size())) return nullptr;
    // The collection holds general records, so the cast is checked: a record of another kind gives
    // null and is treated like a missing one.
    return std::dynamic_pointer_cast<Equipment>((*items)[static_cast<size_t>(position)]);
}

}  // namespace

// There is one sink for each profile address, and later calls with the same profile get the same
// object. The sink keeps only a reference, so the profile has to outlive its use.
ProfileLegacyImportSink& ProfileLegacyImportSink::of(UserProfile& profile)
{
    static std::map<UserProfile*, std::unique_ptr<ProfileLegacyImportSink>> sinks;
    // The lookup inserts an empty pointer for a profile not seen before. Because sink is a
    // reference into the map, the assignment below fills that very slot.
    std::unique_ptr<ProfileLegacyImportSink>& sink = sinks[&profile];
    if (!sink) sink = std::make_unique<ProfileLegacyImportSink>(profile);
    return *sink;
}

void ProfileLegacyImportSink::addEquipment(const LegacyEquipment& equipment, AddFailed failed)
{
    RegisterObservingRecordClasses();
    std::shared_ptr<UserEquipment> item = Equipment::createUserEquipmentForType(equipment.type);
    item->setName(equipment.name);
    item->setMake(equipment.make);
    // Each type receives only the measures that apply to it. Focal length, for example, is set for
    // telescopes and eyepieces, while a barlowReducer takes its magnification alone.
    if (equipment.type == "telescope") {
        item->setAperture(static_cast<float>(equipment.aperture));
        item->setFocalLength(static_cast<float>(equipment.focalLength));
    } else if (equipment.type == "eyepiece") {
        item->setFocalLength(static_cast<float>(equipment.focalLength));
        item->setApparentFOV(static_cast<float>(equipment.apparentFOV));
    } else if (equipment.type == "binoculars") {
        item->setAperture(static_cast<float>(equipment.aperture));
        item->setMagnification(static_cast<float>(equipment.magnification));
        item->setFieldOfView(static_cast<float>(equipment.fieldOfView));
    } else if (equipment.type == "camera") {
        item->setSensorPixelWidth(static_cast<float>(equipment.pixelWidth));
        item->setSensorPixelHeight(static_cast<float>(equipment.pixelHeight));
        item->setSensorWidthInPixels(static_cast<float>(equipment.sensorWidth));
        item->setSensorHeightInPixels(static_cast<float>(equipment.sensorHeight));
        item->setSensorOffsetX(static_cast<float>(equipment.offsetX));
        item->setSensorOffsetY(static_cast<float>(equipment.offsetY));
    } else if (equipment.type == "barlowReducer") {
        item->setMagnification(static_cast<float>(equipment.magnification));
    }
    records::AddEquipment(profile_, item, Reporting(std::move(failed)));
}

// A type without a collection counts as zero. Positions from zero to one below this count are the
// ones EquipmentAt accepts.
int ProfileLegacyImportSink::equipmentCount(const std::string& type) const
{
    const ZNPFObjectClass::List* items = records::ArrayForEquipmentType(profile_, type);
    return items ? static_cast<int>(items->size()) : 0;
}

void ProfileLegacyImportSink::addFOVIndicator(const LegacyFOVIndicator& indicator, AddFailed failed)
{
    RegisterObservingRecordClasses();
    // The file's values as they are: the indicator's own setters would switch an incomplete
    // combination off or drop the equipment of a custom field, and the file's indicator keeps both.
    auto record = std::static_pointer_cast<FOVIndicator>(FOVIndicator::create());
    const std::pair<const char*, std::shared_ptr<Equipment>> links[] = {
        {"binoculars", EquipmentAt(profile_, "binoculars", indicator.binoculars)},
        {"camera", EquipmentAt(profile_, "camera", indicator.camera)},
        {"eyepiece", EquipmentAt(profile_, "eyepiece", indicator.eyepiece)},
        {"telescope", EquipmentAt(profile_, "telescope", indicator.telescope)},
        {"barlowReducer", EquipmentAt(profile_, "barlowReducer", indicator.barlowReducer)},
    };
    // A position that led to no equipment leaves its key unset instead of storing a null link
    // under it.
    for (const auto& [key, item] : links)
        if (item) record->setPointer(key, item);
    record->setObject("fovOn", indicator.fovOn);
    record->setObject("useCustomFOV", indicator.useCustomFOV);
    record->setCustomFOV(static_cast<float>(indicator.customFOV));
    record->setCustomFOVHeight(static_cast<float>(indicator.customFOVHeight));
    profile_.addFOVIndicator_withBlock(record, Reporting(std::move(failed)));
}

void ProfileLegacyImportSink::addObservingSite(const LegacySite& site, AddFailed failed)
{
    RegisterObservingRecordClasses();
    std::shared_ptr<UserObservingSite> record = UserObservingSite::create();
    record->initWithLatitudeDegrees_longitudeDegrees_andName(site.latitude, site.longitude, site.name);
    record->setElevation(static_cast<float>(site.elevation));
    record->setTimezone(static_cast<float>(site.timeZone));
    profile_.addObservingSite_withBlock(record, Reporting(std::move(failed)));
}

// The line is an argument of a fixed format, so a percent sign in a name is printed as it is and
// not read as a conversion.
void ProfileLegacyImportSink::log(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

}  // namespace app
