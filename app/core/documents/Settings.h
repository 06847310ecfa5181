// The application's settings document: the whole state of a chart (the chart writes and reads
// its own keys) and the application's display, time-flow and telescope preferences. One object
// per chart screen controller, which owns it; it reaches the chart only through that controller,
// borrowing it for each call, and the telescope through the application delegate.
//
// A document is the version key, the chart's keys, then the application keys below in write
// order. Reading applies the chart's keys, re-applies a group of chart keys with the
// application's own defaults, applies the application keys through their setters (so that each
// takes effect on the chart and the screen), and finally applies eight keys a second time: their
// second defaults are what a document that lacks them shows. A missing document reads as an empty
// tree, so a first start, a missing document and Revert are one path.
#pragma once

#include "SettingsBase.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class CSkyChart;
class CSkyDatabase;
class CTelescope;

namespace app {

class ChartViewController;
class ChartHost;
class UserProfile;

class Settings : public SettingsBase {
public:
    // A document object serving the controller's chart, or none (null).
    explicit Settings(ChartViewController* controller = nullptr);
    ~Settings() override;

    static constexpr const char* kVersion = "3.0";
    static constexpr const char* kCurrentLocation = "Current Location";

    // "[CurrentSettings].skyset" (or the guide document) in the Documents folder.
    std::string defaultsPath() const override;
    void readFromPath(const std::string& path) override { readFromPath(path, true); }
    // wantsLocation false: a document whose place is "Current Location" does not ask for the
    // device position.
    void readFromPath(const std::string& path, bool wantsLocation);
    void readFromCSettings(const CSettings* list) override;
    CSettings* saveToCSettings() const override;
    // The document of a chart that no chart screen shows (a build tool writing one ahead of
    // time): the version key, that chart's keys (none for null), then these application keys.
    CSettings* saveToCSettings(CSkyChart* sky) const;

    // Rewrites only "SavedSettingsDescription" of a document file (appended when absent). The
    // first leaves an unreadable file alone and writes unindented; the second starts from an
    // empty document and indents nested objects.
    static void updateDescription(const std::string& description, const std::string& path);
    static void saveDescription(const std::string& description, const std::string& path);

    ChartViewController* chartViewController() const { return chartViewController_; }
    void setChartViewController(ChartViewController* controller) { chartViewController_ = controller; }
    // The application (its delegate) around the chart screen this document belongs to; null for
    // a document of no screen, whose sounds, brightness and lock setting stay in the document.
    ChartHost* delegate() const;
    bool isGuideSettings() const { return isGuideSettings_; }
    void setIsGuideSettings(bool guide) { isGuideSettings_ = guide; }

    // Setters with effects on the chart, the telescope and the screen; every other field only
    // stores.
    void setAmbientSound(const std::string& name);
    void setFontScale(int32_t index);
    void setRealTime(bool on);
    void setShowHUDAlways(bool on);
    void setColorStyle(int32_t style);
    void setScopeDrawCrosshairs(bool on);
    void setScopeDrawCardinalDirections(bool on);
    void setScopeDrawTelrad(bool on);
    void setScopeDrawWhenDisconnected(bool on);
    void setScopeLabelFOVs(bool on);
    void setScreenBrightness(float brightness);
    void setPreventAutoLock(bool on);

    // The chart text size in points of a font-scale index: 16 for 2, 18 for 3, else 14.
    static float FontSizeForScale(int32_t index);
    // The ambient sound's file: "${Documents}/name" is that file of the Documents folder.
    static std::string AmbientSoundPath(const std::string& name);

    // Days per time-flow tick: the unit of timeFlowIndex times timeFlowMultiplier. Index 100 is
    // the wall-clock time since the previous call of that rate (0 on the first).
    double timeFlowAmt();
    // Days of a time-flow unit (0 for an index outside the table; not for 100).
    static double TimeFlowUnitDays(int32_t index);
    // The wall clock of the real-rate step, seconds; a seam for tests.
    static void setClockForTesting(std::function<double()> clock);

    // The telescope's ten field-of-view records, rebuilt from the user's indicators (none yet
    // on this platform) and the selected telescope preset (none yet): all cleared.
    void applyFOVs();
    // Orbit mode: the Earth's place and horizon are kept and the orbit-mode display set
    // exchanged with the chart on leaving the surface; the reverse on coming back.
    void cacheSettingsForEarthsSurface();
    void restoreSettingsForEarthsSurface();
    void swapZNSettings();
    bool savedInOrbitMode() const;

    // After a document was read: the place (asking for the device position for "Current
    // Location" when wanted), the clock and time flow, the screen's read-outs and a frame.
    void updateUIAfterReadingSettings(bool wantsLocation);
    // A position from the location service: the chart's place, time zone and the telescope's site.
    void useLocation(double longitudeDegrees, double latitudeDegrees, double altitudeMetres,
                     std::optional<double> timeZoneHours = std::nullopt);

    // The default name and description of a saved copy of these settings; takenName answers
    // whether a name is already used by one of the user's saved settings.
    std::string generateDefaultName(const std::function<bool(const std::string&)>& takenName) const;
    std::string generateDefaultDescription() const;

    // Fields of the document, public as the settings screens edit them.
    std::string savedSettingsName;
    std::string savedSettingsDescription;
    std::string locationName = kCurrentLocation;
    bool soundEffects = true;
    std::string ambientSound;  // empty: none
    bool tiltToUseCompass = true;
    bool showHUDAlways = false;
    bool showAnimation = true;
    bool preventAutoLock = false;
    bool showFPS = false;
    bool allowRotation = true;
    int32_t colorStyle = 0;
    float screenBrightness = 1.0f;
    int32_t fontScale = 3;
    int32_t selectedSettingsSection = 0, selectedSettingsRow = 0;
    bool realTime = true;
    bool timeFlowVisible = false;
    int32_t timeFlowIndex = 4;
    float timeFlowMultiplier = 1.0f;
    int32_t timeFlowSignStartup = 0;
    double timeFlowLoopAtJD = 0, timeFlowLoopToJD = 0;
    double lastTimeFlowTime = 0;  // never stored
    int32_t znSaveDisplayCoordSystem = 3;
    float znSaveDisplayFOV = 90.0f;
    float znSaveDisplayCenterLon = 0.0f, znSaveDisplayCenterLat = 45.0f;
    bool znSaveShowPlanetOrbits = true, znSaveShowSelectedObjectPath = false, znSaveShowMoonOrbits = true;
    float znSavePlanetMagnitudeLimit = 20.0f;
    bool znSaveShowConstellations = false, znSaveShowConstellationNames = false, znSaveShowDeepSkyObjects = false,
         znSaveShowDeepSkyImages = false, znSaveShowStarNames = false, znSaveShowZenith = false,
         znSaveShowMeridian = false;
    int32_t tonightsBestSort = 0, planetsSort = 0, moonsSort = 0, asteroidsSort = 0, cometsSort = 0, satellitesSort = 0,
            namedStarsSort = 0, brightestStarsSort = 0, nearestStarsSort = 0, doubleStarsSort = 0,
            variableStarsSort = 0, deepSkySort = 0, messierSort = 0, caldwellSort = 0, ngcICSort = 0, ngcSort = 0,
            icSort = 0, constellationsSort = 0, asterismsSort = 0, meteorShowersSort = 0;
    bool scopeControlVisible = false;
    bool scopeTiltToSlew = false;
    bool scopeSaveLog = false;
    bool scopeDrawTelrad = false;
    bool scopeDrawWhenDisconnected = false;
    bool scopeLabelFOVs = false;
    bool scopeDrawCrosshairs = true;
    bool scopeDrawCardinalDirections = false;
    float scopeFieldRotation = 0.0f;
    int32_t scopeCoordSystem = 1;
    // Orbit mode's store of the Earth's place (radians, metres) and horizon panorama.
    double znSaveEarthLongitude = 0, znSaveEarthLatitude = 0, znSaveEarthElevation = 0;
    std::string znSaveEarthHorizonPanorama;

    // The sort type of a list by the name of its field ("messierSort"); -1 for none.
    int sortTypeForField(const std::string& field) const;

    // Places and equipment of earlier versions ("Locations.txt", "Equipment.txt" of the Documents
    // folder) become records of the current user in the process's user profile; each file goes
    // after its conversion, so it happens once.
    static void readUserLocations(UserProfile& profile);
    static void importLegacyEquipmentFromFile(UserProfile& profile);

private:
    CSkyChart* chart() const;
    // Holds the chart screen's announcements of the chart's changes until the returned hold is
    // released, so that what follows the chart hears of a whole document once (nothing without a
    // screen).
    std::shared_ptr<void> holdChartAnnouncements() const;
    // Whether the chart screen shows view settings (false without one), and the sky catalogues
    // of its application (none without one).
    bool viewSettingsMode() const;
    CSkyDatabase* database() const;
    CTelescope* telescope() const;
    void saveZNLocationAndHorizon();
    void restoreZNLocationAndHorizon();

    ChartViewController* chartViewController_;
    bool isGuideSettings_ = false;
};

}  // namespace app
