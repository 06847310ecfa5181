// The conversion of the user's equipment, field-of-view indicators and observing places that
// earlier versions kept in "Equipment.txt" and "Locations.txt" of the Documents folder into
// records of the user profile. Each file is deleted after its conversion, so it happens once.
// The records are handed to a sink: the user profile's collections of equipment, indicators and
// sites, or a test's.
#pragma once

#include <functional>
#include <string>

class CSettings;

namespace app {

struct LegacyEquipment {
    std::string type;  // "telescope", "eyepiece", "binoculars", "camera", "barlowReducer"
    std::string name;
    std::string make;  // always empty
    double aperture = 0, focalLength = 0, apparentFOV = 0, magnification = 0, fieldOfView = 0;
    // Cameras: pixel size (micrometres), sensor size in pixels and the offsets, as the file has them.
    double pixelWidth = 0, pixelHeight = 0;
    int sensorWidth = 0, sensorHeight = 0;
    double offsetX = 0, offsetY = 0;
};

struct LegacyFOVIndicator {
    bool fovOn = true;
    // Positions in the user's collection of each kind; -1 for none.
    int binoculars = -1, camera = -1, eyepiece = -1, telescope = -1, barlowReducer = -1;
    bool useCustomFOV = true;
    double customFOV = 1, customFOVHeight = 0;
};

struct LegacySite {
    std::string name;
    double latitude = 0, longitude = 0;  // degrees
    double elevation = 0, timeZone = 0;
};

class LegacyImportSink {
public:
    virtual ~LegacyImportSink() = default;
    // Each add puts the record in the user's collection at once and stores it later; when that
    // fails, failed is called (possibly after the add returned) with the error's description.
    // The sink must outlive its adds.
    using AddFailed = std::function<void(const std::string& error)>;
    virtual void addEquipment(const LegacyEquipment& equipment, AddFailed failed) = 0;
    // The number of the user's records of an equipment type, the new ones included.
    virtual int equipmentCount(const std::string& type) const = 0;
    virtual void addFOVIndicator(const LegacyFOVIndicator& indicator, AddFailed failed) = 0;
    virtual void addObservingSite(const LegacySite& site, AddFailed failed) = 0;
    // A log line ("Unable to import ...").
    virtual void log(const std::string& line) = 0;
};

class LegacyImport {
public:
    // "Equipment.txt" of the Documents folder, when it exists: converted, then deleted.
    static void importLegacyEquipmentFromFile(LegacyImportSink& sink);
    // The five equipment kinds in order, then the first five indicators.
    static void readLegacyEquipmentAndFOVsFromCSettings(const CSettings* list, LegacyImportSink& sink);
    static void createFOVIndicatorForSettings(const CSettings* list, int index, LegacyImportSink& sink);
    // "Locations.txt" of the Documents folder, when it is readable: converted, then deleted.
    static void readUserLocations(LegacyImportSink& sink);
};

}  // namespace app
