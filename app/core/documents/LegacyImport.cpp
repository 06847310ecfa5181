/*
 * Reads two settings files of the Documents folder, walks the numbered occurrences of each object
 * name, hands one record per occurrence to the sink and then removes the file. Equipment has to go
 * in before the field-of-view indicators, because an indicator's stored positions are checked
 * against the sink's current counts. A record that the sink fails to store is reported through a
 * callback that only writes a log line, so it neither stops the walk nor keeps the file.
 */
#include "LegacyImport.h"

#include "CSettings.h"
#include "Paths.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace app {

namespace {

double Real(const CSettings* object, const char* key, double fallback = 0)
{
    return CSettings::getDouble(object, key, 0, fallback);
}

std::string Text(const CSettings* object, const char* key) { return CSettings::getString(object, key, 0, ""); }

// The keys of the occurrence of an object (null for an object without keys), or false when the
// list has no such occurrence.
bool FindObject(const CSettings* list, const char* name, int occurrence, const CSettings** keys)
{
    // The result tells whether the object exists, and *keys only where its keys begin, so an
    // object without keys does not end a caller's loop. With three "UserLocation" objects,
    // occurrences 0, 1 and 2 are found and 3 ends the loop.
    const CSettings* node = CSettings::findNode(list, name, occurrence);
    *keys = node ? node->firstChild : nullptr;
    return node != nullptr;
}

// One equipment kind of the file: its object name, record type and log name.
struct Kind {
    const char* object;
    const char* type;
    const char* logName;
    // A plain function pointer, so the lambdas of the table cannot capture anything. Each sets the
    // fields its kind has and leaves the others at the defaults of LegacyEquipment.
    void (*fill)(const CSettings* object, LegacyEquipment* record);
};

// The record types here must be spelled as in createFOVIndicatorForSettings(), which asks the sink
// for its count by the same strings.
const Kind kKinds[] = {
    {"EquipmentScope", "telescope", "Telescope",
     [](const CSettings* o, LegacyEquipment* r) {
         r->name = Text(o, "EquipmentScopeName");
         r->aperture = Real(o, "EquipmentScopeAperture");
         r->focalLength = Real(o, "EquipmentScopeFocalLength");
     }},
    {"EquipmentEyepiece", "eyepiece", "Eyepiece",
     [](const CSettings* o, LegacyEquipment* r) {
         r->name = Text(o, "EquipmentEyepieceName");
         r->focalLength = Real(o, "EquipmentEyepieceFocalLength");
         r->apparentFOV = Real(o, "EquipmentEyepieceAFOV");
     }},
    {"EquipmentBinocular", "binoculars", "Binoculars",
     [](const CSettings* o, LegacyEquipment* r) {
         r->name = Text(o, "EquipmentBinocularName");
         r->aperture = Real(o, "EquipmentBinocularAperture");
         r->magnification = Real(o, "EquipmentBinocularMag");
         r->fieldOfView = Real(o, "EquipmentBinocularFOV");
     }},
    // Sizes in millimetres become pixels of an assumed 5-micrometre pixel.
    {"EquipmentCamera", "camera", "Camera",
     [](const CSettings* o, LegacyEquipment* r) {
         r->name = Text(o, "EquipmentCameraName");
         r->pixelWidth = r->pixelHeight = 5;
         // One millimetre holds 200 pixels of 5 micrometres, so a width of 22.3 becomes 4460.
         // Rounding is needed because the product may fall just below the whole number, and a bare
         // cast would then lose a pixel.
         r->sensorWidth = static_cast<int>(std::lround(Real(o, "EquipmentCameraWidth") * 200));
         r->sensorHeight = static_cast<int>(std::lround(Real(o, "EquipmentCameraHeight") * 200));
         r->offsetX = Real(o, "EquipmentCameraOffsetX");
         r->offsetY = Real(o, "EquipmentCameraOffsetY");
     }},
    {"EquipmentBarlowReducer", "barlowReducer", "Barlow or reducer",
     [](const CSettings* o, LegacyEquipment* r) {
         r->name = Text(o, "EquipmentBarlowReducerName");
         r->magnification = Real(o, "EquipmentBarlowReducerMag");
     }},
};

}  // namespace

void LegacyImport::importLegacyEquipmentFromFile(LegacyImportSink& sink)
{
    const std::string path = fnd::Paths::join(fnd::Paths::documentsDirectory(), "Equipment.txt");
    std::error_code error;
    // With the error_code overload a failing check does not throw; it counts as no file.
    if (!std::filesystem::exists(path, error)) return;
    if (CSettings* tree = ReadCSettingsFile(path.c_str())) {
        // The tree is owned here and can be deleted right after the reading, since the records
        // hold their own copies of the texts.
        readLegacyEquipmentAndFOVsFromCSettings(tree, sink);
        DeleteCSettingsTree(tree);
    }
    // remove() also returns false without an error when the file is already gone, so both results
    // are tested.
    if (!std::filesystem::remove(path, error) || error)
        sink.log("Couldn't delete legacy equipment file at path: " + path + ".");
}

void LegacyImport::readLegacyEquipmentAndFOVsFromCSettings(const CSettings* list, LegacyImportSink& sink)
{
    for (const Kind& kind : kKinds) {
        const CSettings* object = nullptr;
        // The index starts again at 0 for each kind, so the position in a log line counts within
        // that kind.
        for (int index = 0; FindObject(list, kind.object, index, &object); index++) {
            LegacyEquipment record;
            record.type = kind.type;
            kind.fill(object, &record);
            const std::string logName = kind.logName;
            // The name and index are captured by value because the callback may run after this
            // loop has moved on; the sink is captured by reference and must still exist then.
            sink.addEquipment(record, [&sink, logName, index](const std::string& error) {
                sink.log("Unable to import " + logName + " at index " + std::to_string(index) +
                         " from settings file with error " + error);
            });
        }
    }
    // Runs after all kinds are added, so that equipmentCount() includes the records just read.
    for (int index = 0; index < 5; index++) createFOVIndicatorForSettings(list, index, sink);
}

void LegacyImport::createFOVIndicatorForSettings(const CSettings* list, int index, LegacyImportSink& sink)
{
    // Guards direct callers; the loop above stays within 0 to 4.
    if (index > 4) return;
    const CSettings* object = nullptr;
    if (!FindObject(list, "ScopeFOV", index, &object)) return;
    LegacyFOVIndicator indicator;
    // The last argument is the fallback: an indicator without this key is on.
    indicator.fovOn = CSettings::getInt(object, "ScopeFOVOn", 0, 1) != 0;
    // A position inside the user's collection of the kind names that record; any other, none.
    auto position = [&](const char* key, const char* type) {
        // With three telescopes in the collection the positions 0 to 2 are kept and 3 becomes -1.
        // A missing key gives -1 as well.
        const int value = CSettings::getInt(object, key, 0, -1);
        return value >= 0 && value < sink.equipmentCount(type) ? value : -1;
    };
    indicator.binoculars = position("ScopeFOVBinoIndex", "binoculars");
    indicator.camera = position("ScopeFOVCameraIndex", "camera");
    indicator.eyepiece = position("ScopeFOVEyepieceIndex", "eyepiece");
    indicator.telescope = position("ScopeFOVScopeIndex", "telescope");
    indicator.barlowReducer = position("ScopeFOVBarlowsReducersIndex", "barlowReducer");
    indicator.useCustomFOV = CSettings::getInt(object, "ScopeFOVUseCustomKey", 0, 1) != 0;
    indicator.customFOV = Real(object, "ScopeFOVCustomValueKey", 1);
    indicator.customFOVHeight = 0;
    sink.addFOVIndicator(indicator, [&sink, index](const std::string& error) {
        sink.log("Unable to create FOV Indicator at index " + std::to_string(index) +
                 " from settings file with error " + error);
    });
}

void LegacyImport::readUserLocations(LegacyImportSink& sink)
{
    const std::string path = fnd::Paths::join(fnd::Paths::documentsDirectory(), "Locations.txt");
    // A file that is absent or cannot be read is left as it is, without a log line.
    if (access(path.c_str(), R_OK) != 0) return;
    CSettings* tree = ReadCSettingsFile(path.c_str());
    const CSettings* object = nullptr;
    for (int index = 0; FindObject(tree, "UserLocation", index, &object); index++) {
        LegacySite site;
        site.name = Text(object, "UserLocationName");
        site.longitude = Real(object, "UserLocationLongitude");
        site.latitude = Real(object, "UserLocationLatitude");
        site.elevation = Real(object, "UserLocationAltitude");
        site.timeZone = Real(object, "UserLocationTimezone");
        sink.addObservingSite(site, [&sink, index](const std::string& error) {
            sink.log("Unable to import User Location at index " + std::to_string(index) +
                     " from settings file with error " + error);
        });
    }
    // Only after the loop, because object points into the tree.
    DeleteCSettingsTree(tree);
    std::error_code ignored;
    // Unlike for the equipment file, a failed removal is not logged.
    std::filesystem::remove(path, ignored);
}

}  // namespace app
