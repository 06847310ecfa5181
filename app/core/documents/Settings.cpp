/*
 * Moves the application's settings between their fields, the sky chart and a settings tree. One
 * table of keys drives both directions: saving walks it from top to bottom, while reading follows
 * two separate order lists, with the chart's time-flow step computed between them. Around this
 * stand the exchange of view values for orbit mode, the length of a time-flow step, and the
 * default names and descriptions of saved copies. The chart may be absent; the fields are then
 * still read and written.
 */
#include "Settings.h"

#include "AngleFormats.h"
#include "AppTheme.h"
#include "Calendars.h"
#include "CatalogNumbers.h"
#include "CConstellation.h"
#include "Constellations.h"
#include "CSettings.h"
#include "CSkyChart.h"
#include "CSkyDatabase.h"
#include "CTelescope.h"
#include "EngineStrings.h"
#include "LegacyImport.h"
#include "ListMgr.h"
#include "Paths.h"
#include "ProfileLegacyImportSink.h"
#include "SkyConstants.h"
#include "SkyObjects.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace app {

namespace {

constexpr const char* kDocumentsPrefix = "${Documents}/";

// Holds the replacement clock, empty until setClockForTesting fills it. As a static inside the
// function it is built on first use and does not depend on the initialization order of other
// files.
std::function<double()>& Clock()
{
    static std::function<double()> clock;
    return clock;
}

// Seconds since the Unix epoch with their fraction, so that differences shorter than a second are
// not lost to timeFlowAmt.
double NowSeconds()
{
    if (Clock()) return Clock()();
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

using S = Settings;

// The user-visible texts of saved copies; the main string table has no other languages yet.
std::string LocalizedString(const char* text) { return text; }

// One application key: its field, its read default, and the setter that applies it (null for
// a field that only stores). A sort key names the list whose default sort type is its default.
struct AppKey {
    // The form decides which member pointer and which setter of the entry are used. A kSort key is
    // a number in memory but a name in the document, and kConstantOne is written as 1 and has no
    // field to read into.
    enum class Form { kBool, kInt, kFloat, kDouble, kText, kSort, kConstantOne };
    const char* name;
    Form form;
    // Only the pointer that fits the form is set and the others stay null. ApplyKey and AppendKey
    // follow it without a test, so a form paired with the wrong pointer would be undefined
    // behaviour.
    bool S::*flag = nullptr;
    int32_t S::*integer = nullptr;
    float S::*real = nullptr;
    double S::*dbl = nullptr;
    std::string S::*text = nullptr;
    // Serves the bool, int, float and double forms alike: a flag is held as 1 or 0, and ApplyKey
    // casts the value back to int where needed.
    double numberDefault = 0;
    const char* textDefault = "";
    void (S::*setFlag)(bool) = nullptr;
    void (S::*setInteger)(int32_t) = nullptr;
    void (S::*setReal)(float) = nullptr;
    void (S::*setText)(const std::string&) = nullptr;
    const char* listTitle = nullptr;
    const char* field = nullptr;  // a sort key's field name ("messierSort")
    // False keeps a sort key readable but leaves it out of saved documents, as for NGCSort and
    // ICSort.
    bool written = true;
};

using Form = AppKey::Form;

// This helper and those below fill an entry by member name, so whatever they leave out keeps its
// null or zero default. Without a setter the value is merely stored when read.
constexpr AppKey Bool(const char* name, bool S::*field, bool value, void (S::*setter)(bool) = nullptr)
{
    return {.name = name, .form = Form::kBool, .flag = field, .numberDefault = value ? 1.0 : 0.0, .setFlag = setter};
}
constexpr AppKey Int(const char* name, int32_t S::*field, int value, void (S::*setter)(int32_t) = nullptr)
{
    return {.name = name, .form = Form::kInt, .integer = field, .numberDefault = double(value), .setInteger = setter};
}
constexpr AppKey Real(const char* name, float S::*field, double value, void (S::*setter)(float) = nullptr)
{
    return {.name = name, .form = Form::kFloat, .real = field, .numberDefault = value, .setReal = setter};
}
// Has no setter and no default argument, so an absent key reads as 0.
constexpr AppKey Date(const char* name, double S::*field)
{
    return {.name = name, .form = Form::kDouble, .dbl = field};
}
constexpr AppKey Text(const char* name, std::string S::*field, const char* value,
                      void (S::*setter)(const std::string&) = nullptr)
{
    return {.name = name, .form = Form::kText, .text = field, .textDefault = value, .setText = setter};
}
// The title is what ListMgr is asked with for the default sort type, so it must match the title of
// the list. The field name is what sortTypeForField looks for.
constexpr AppKey Sort(const char* name, int32_t S::*field, const char* fieldName, const char* title,
                      bool written = true)
{
    return {.name = name,
            .form = Form::kSort,
            .integer = field,
            .listTitle = title,
            .field = fieldName,
            .written = written};
}

// The application keys in the order they are written, with their first read defaults.
const AppKey kAppKeys[] = {
    Text("SavedSettingsName", &S::savedSettingsName, ""),
    Text("SavedSettingsDescription", &S::savedSettingsDescription, ""),
    Text("LocationName", &S::locationName, S::kCurrentLocation),
    Bool("ShowHUDAlways", &S::showHUDAlways, true, &S::setShowHUDAlways),
    Bool("SoundEffects", &S::soundEffects, true),
    Text("AmbientSound", &S::ambientSound, "Pluto.mp3", &S::setAmbientSound),
    Bool("ShowAnimation", &S::showAnimation, true),
    Bool("ShowFPS", &S::showFPS, false),
    Bool("PreventSleep", &S::preventAutoLock, false, &S::setPreventAutoLock),
    Int("ColorStyle", &S::colorStyle, 0, &S::setColorStyle),
    Real("ScreenBrightness", &S::screenBrightness, 1, &S::setScreenBrightness),
    Int("FontScaleIndex", &S::fontScale, 1, &S::setFontScale),
    Bool("AllowRotation", &S::allowRotation, true),
    Bool("TiltToUseCompass", &S::tiltToUseCompass, true),
    Bool("RealTime", &S::realTime, true, &S::setRealTime),
    Bool("TimeFlowVisible", &S::timeFlowVisible, false),
    Int("TimeFlowIndex", &S::timeFlowIndex, 4),
    Real("TimeFlowMultiplier", &S::timeFlowMultiplier, 1),
    Int("TimeFlowSignStartup", &S::timeFlowSignStartup, 0),
    Date("TimeFlowLoopAt", &S::timeFlowLoopAtJD),
    Date("TimeFlowLoopTo", &S::timeFlowLoopToJD),
    Bool("ScopeTiltToSlew", &S::scopeTiltToSlew, false),
    Bool("ScopeSaveLog", &S::scopeSaveLog, false),
    Bool("ScopeDrawTelrad", &S::scopeDrawTelrad, false, &S::setScopeDrawTelrad),
    Bool("ScopeDrawCrosshairs", &S::scopeDrawCrosshairs, true, &S::setScopeDrawCrosshairs),
    Bool("ScopeDrawCardinalDirections", &S::scopeDrawCardinalDirections, false, &S::setScopeDrawCardinalDirections),
    Bool("ScopeLabelFOVs", &S::scopeLabelFOVs, false, &S::setScopeLabelFOVs),
    Bool("ScopeDrawWhenDisconnected", &S::scopeDrawWhenDisconnected, false, &S::setScopeDrawWhenDisconnected),
    Real("ScopeFieldRotation", &S::scopeFieldRotation, 0),
    Int("ScopeCoordSystem", &S::scopeCoordSystem, 1),
    Int("SettingsSection", &S::selectedSettingsSection, 0),
    Int("SettingsRow", &S::selectedSettingsRow, 0),
    Bool("ScopeControlVisible", &S::scopeControlVisible, false),
    {.name = "ZNSaveSwapped", .form = Form::kConstantOne},
    Int("ZNSaveDisplayCoordSystem", &S::znSaveDisplayCoordSystem, 3),
    Real("ZNSaveDisplayFOV", &S::znSaveDisplayFOV, 90),
    Real("ZNSaveDisplayCenterLat", &S::znSaveDisplayCenterLat, 45),
    Real("ZNSaveDisplayCenterLon", &S::znSaveDisplayCenterLon, 0),
    Bool("ZNSaveShowPlanetOrbits", &S::znSaveShowPlanetOrbits, true),
    Bool("ZNSaveShowSelectedObjectPath", &S::znSaveShowSelectedObjectPath, false),
    Bool("ZNSaveShowMoonOrbits", &S::znSaveShowMoonOrbits, true),
    Real("ZNSavePlanetMagLimitKey", &S::znSavePlanetMagnitudeLimit, 20),
    Bool("ZNSaveShowConstellations", &S::znSaveShowConstellations, false),
    Bool("ZNSaveShowConstellationNames", &S::znSaveShowConstellationNames, false),
    Bool("ZNSaveShowDeepSkyObjects", &S::znSaveShowDeepSkyObjects, false),
    Bool("ZNSaveShowDeepSkyImages", &S::znSaveShowDeepSkyImages, false),
    Bool("ZNSaveShowStarNames", &S::znSaveShowStarNames, false),
    Bool("ZNSaveShowZenith", &S::znSaveShowZenith, false),
    Bool("ZNSaveShowMeridian", &S::znSaveShowMeridian, false),
    Sort("TonightsBestSort", &S::tonightsBestSort, "tonightsBestSort", "Tonight's Best"),
    Sort("PlanetsSort", &S::planetsSort, "planetsSort", "Sun & Planets"),
    Sort("MoonsSort", &S::moonsSort, "moonsSort", "Moons"),
    Sort("AsteroidsSort", &S::asteroidsSort, "asteroidsSort", "Brightest Asteroids"),
    Sort("CometsSort", &S::cometsSort, "cometsSort", "Brightest Comets"),
    Sort("SatellitesSort", &S::satellitesSort, "satellitesSort", "Current Satellites"),
    Sort("NamedStarsSort", &S::namedStarsSort, "namedStarsSort", "Named Stars"),
    Sort("BrightestStarsSort", &S::brightestStarsSort, "brightestStarsSort", "Brightest Stars"),
    Sort("NearestStarsSort", &S::nearestStarsSort, "nearestStarsSort", "Nearest Stars"),
    Sort("DoubleStarsSort", &S::doubleStarsSort, "doubleStarsSort", "Best Double Stars"),
    Sort("VariableStarsSort", &S::variableStarsSort, "variableStarsSort", "Best Variable Stars"),
    Sort("DeepSkySort", &S::deepSkySort, "deepSkySort", "Best Deep Sky Objects"),
    Sort("MessierSort", &S::messierSort, "messierSort", "Messier Objects"),
    Sort("CaldwellSort", &S::caldwellSort, "caldwellSort", "Caldwell Objects"),
    Sort("NGCICSort", &S::ngcICSort, "ngcICSort", "NGC-IC Objects"),
    Sort("ConstellationsSort", &S::constellationsSort, "constellationsSort", "Constellations"),
    Sort("AsterismsSort", &S::asterismsSort, "asterismsSort", "Asterisms"),
    Sort("MeteorShowersSort", &S::meteorShowersSort, "meteorShowersSort", "Meteor Showers"),
    Sort("NGCSort", &S::ngcSort, "ngcSort", "NGC Objects", false),
    Sort("ICSort", &S::icSort, "icSort", "IC Objects", false),
};

// The order in which a document's application keys are applied, in three runs: before the
// chart takes the time-flow step, then the telescope panel and the orbit-mode store, then the
// sort types.
const char* const kReadOrder[] = {"SavedSettingsName",
                                  "SavedSettingsDescription",
                                  "LocationName",
                                  "RealTime",
                                  "AmbientSound",
                                  "SoundEffects",
                                  "ShowAnimation",
                                  "ShowFPS",
                                  "PreventSleep",
                                  "ColorStyle",
                                  "ScreenBrightness",
                                  "FontScaleIndex",
                                  "AllowRotation",
                                  "ShowHUDAlways",
                                  "TiltToUseCompass",
                                  "ScopeTiltToSlew",
                                  "ScopeSaveLog",
                                  "ScopeDrawCrosshairs",
                                  "ScopeDrawCardinalDirections",
                                  "ScopeDrawTelrad",
                                  "ScopeLabelFOVs",
                                  "ScopeDrawWhenDisconnected",
                                  "ScopeFieldRotation",
                                  "ScopeCoordSystem",
                                  "SettingsSection",
                                  "SettingsRow",
                                  "TimeFlowVisible",
                                  "TimeFlowIndex",
                                  "TimeFlowSignStartup",
                                  "TimeFlowMultiplier",
                                  "TimeFlowLoopAt",
                                  "TimeFlowLoopTo"};
// Names here and in kReadOrder must exist in kAppKeys, because the result of FindKey is
// dereferenced unchecked. A new key in the table is saved at once but read only when it is also
// put into one of the two lists.
const char* const kReadOrderAfterTimeFlow[] = {"ScopeControlVisible",
                                               "ZNSaveDisplayCoordSystem",
                                               "ZNSaveDisplayFOV",
                                               "ZNSaveShowPlanetOrbits",
                                               "ZNSaveShowSelectedObjectPath",
                                               "ZNSaveShowMoonOrbits",
                                               "ZNSavePlanetMagLimitKey",
                                               "ZNSaveShowConstellations",
                                               "ZNSaveShowConstellationNames",
                                               "ZNSaveShowDeepSkyObjects",
                                               "ZNSaveShowDeepSkyImages",
                                               "ZNSaveShowStarNames",
                                               "ZNSaveShowZenith",
                                               "ZNSaveShowMeridian",
                                               "ZNSaveDisplayCenterLat",
                                               "ZNSaveDisplayCenterLon",
                                               "TonightsBestSort",
                                               "PlanetsSort",
                                               "MoonsSort",
                                               "AsteroidsSort",
                                               "CometsSort",
                                               "SatellitesSort",
                                               "NamedStarsSort",
                                               "BrightestStarsSort",
                                               "NearestStarsSort",
                                               "DoubleStarsSort",
                                               "VariableStarsSort",
                                               "DeepSkySort",
                                               "MessierSort",
                                               "CaldwellSort",
                                               "NGCICSort",
                                               "NGCSort",
                                               "ICSort",
                                               "ConstellationsSort",
                                               "AsterismsSort",
                                               "MeteorShowersSort"};

// Compares exactly, with upper and lower case distinct, and returns null for an unknown name.
const AppKey* FindKey(const char* name)
{
    for (const AppKey& key : kAppKeys)
        if (std::strcmp(key.name, name) == 0) return &key;
    return nullptr;
}

// A real of the document: its default when absent, not a number, or outside what a float holds
// (a hostile document must not turn a field into infinity).
double ReadReal(const CSettings* list, const char* name, double fallback, bool floatField)
{
    const double value = CSettings::getDouble(list, name, 0, fallback);
    // The range is tested while the value is still a double, because converting one beyond the
    // float range is undefined. 1e39 is finite as a double, yet gives the fallback for a float
    // field; the limit lies a little under the largest float.
    if (!std::isfinite(value) || (floatField && std::fabs(value) > 3.0e38)) return fallback;
    return value;
}

// Reads one key of the document and applies it: through its setter when it has one.
void ApplyKey(Settings& settings, const AppKey& key, const CSettings* list)
{
    switch (key.form) {
    case Form::kBool: {
        // Any number other than zero counts as on. An absent key still goes through the setter,
        // with the table's default, so the effects of the setter take place either way.
        const bool on = CSettings::getInt(list, key.name, 0, int(key.numberDefault)) != 0;
        if (key.setFlag)
            (settings.*key.setFlag)(on);
        else
            settings.*key.flag = on;
        break;
    }
    case Form::kInt: {
        const int value = CSettings::getInt(list, key.name, 0, int(key.numberDefault));
        if (key.setInteger)
            (settings.*key.setInteger)(value);
        else
            settings.*key.integer = value;
        break;
    }
    case Form::kFloat: {
        const float value = float(ReadReal(list, key.name, key.numberDefault, true));
        if (key.setReal)
            (settings.*key.setReal)(value);
        else
            settings.*key.real = value;
        break;
    }
    case Form::kDouble: settings.*key.dbl = ReadReal(list, key.name, key.numberDefault, false); break;
    case Form::kText: {
        // The text is copied into a string first, so neither the setter nor the field depends on
        // the tree's lifetime.
        const std::string value = CSettings::getString(list, key.name, 0, key.textDefault);
        if (key.setText)
            (settings.*key.setText)(value);
        else
            settings.*key.text = value;
        break;
    }
    case Form::kSort: {
        // The default takes the same way as a stored value: the list's default type is turned into
        // its name, and that name is turned back into a type. A type without a name gives an empty
        // string here instead of a null pointer.
        const char* fallback = ListMgr::cStringForSortType(ListMgr::defaultSortTypeForList(key.listTitle));
        const char* name = CSettings::getString(list, key.name, 0, fallback ? fallback : "");
        settings.*key.integer = ListMgr::sortTypeForCString(name);
        break;
    }
    case Form::kConstantOne: break;
    }
}

// The counterpart of ApplyKey. It reads the fields directly and calls no setter, so saving changes
// nothing in the settings.
void AppendKey(const Settings& settings, const AppKey& key, CSettings* list)
{
    switch (key.form) {
    case Form::kBool: CSettings::appendInt(list, key.name, settings.*key.flag ? 1 : 0); break;
    case Form::kInt: CSettings::appendInt(list, key.name, settings.*key.integer); break;
    case Form::kFloat: CSettings::appendDouble(list, key.name, settings.*key.real); break;
    case Form::kDouble: CSettings::appendDouble(list, key.name, settings.*key.dbl); break;
    case Form::kText: CSettings::appendString(list, key.name, (settings.*key.text).c_str()); break;
    case Form::kSort:
        // The type is stored by name and not by number, so a document stays valid if the numbering
        // of sort types changes. An unnamed type is written as an empty string.
        if (key.written) {
            const char* name = ListMgr::cStringForSortType(settings.*key.integer);
            CSettings::appendString(list, key.name, name ? name : "");
        }
        break;
    case Form::kConstantOne: CSettings::appendInt(list, key.name, 1); break;
    }
}

bool ReadFlag(const CSettings* list, const char* name, int fallback)
{
    return CSettings::getInt(list, name, 0, fallback) != 0;
}

}  // namespace

Settings::Settings(ChartViewController* controller) : chartViewController_(controller) {}

Settings::~Settings() = default;

CTelescope* Settings::telescope() const
{
    if (CSkyChart* c = chart()) return c->telescopeState().device;
    return nullptr;
}

// Guide settings have a file of their own, so saving them does not overwrite the current settings.
std::string Settings::defaultsPath() const
{
    return fnd::Paths::join(fnd::Paths::documentsDirectory(),
                            isGuideSettings_ ? "[GuideSettings].skyset" : "[CurrentSettings].skyset");
}

CSettings* Settings::saveToCSettings() const
{
    CSkyChart* c = chart();
    // The missing chart is reported but does not stop the save: the tree then holds the version
    // and the application keys without the chart's part.
    if (!c) std::fprintf(stderr, "pSkyChart was NULL when writting settings\n");
    return saveToCSettings(c);
}

// The tree is allocated here and handed over, so the caller has to release it, as
// RewriteDescription does with DeleteCSettingsTree.
CSettings* Settings::saveToCSettings(CSkyChart* sky) const
{
    CSettings* list = new CSettings("ZenitharaSettingsVersion", kVersion);
    if (sky) sky->writeToCSettings(list, false, false);
    for (const AppKey& key : kAppKeys) AppendKey(*this, key, list);
    return list;
}

void Settings::readFromCSettings(const CSettings* list)
{
    const char* version = CSettings::getValue(list, "ZenitharaSettingsVersion", 0);
    // Only the leading whole numbers are compared: 4.1 is newer than 3.9, but 3.9 is not newer
    // than 3.0. A document without a version passes without a report, and reading goes on in
    // either case.
    if (version && std::atoi(version) > std::atoi(kVersion))
        reportReadProblem(std::string("The settings were written by a newer version (") + version +
                          "): what this version knows is read, and the rest is kept.");
    CSkyChart* c = chart();
    // The document sets the time, the place and the view one after another: what follows the
    // chart hears of them once, when the document has been read.
    const std::shared_ptr<void> hold = holdChartAnnouncements();
    if (c) {
        // The chart reads the document first; the lines that follow set single values again, with
        // defaults chosen here for keys the document lacks.
        c->readFromCSettings(list, false, viewSettingsMode());
        c->editableMechanics().setTimeFormat(CSettings::getString(list, "TimeFmtStr", 0, "%H:%M"));
        // One stored number serves both formats of a coordinate pair, the second with an extra bit
        // set. With the default 2, right ascension gets 2 and declination 2 | 4 = 6; for latitude
        // below the bit is 8, which gives 10.
        int v = CSettings::getInt(list, "RADecFmt", 0, 2);
        c->editableMechanics().setRADecFormat(v);
        c->editableMechanics().setDecFormat(v | 4);
        v = CSettings::getInt(list, "AltAzFmt", 0, 2);
        c->editableMechanics().setAzFormat(v);
        c->editableMechanics().setAltFormat(v | 4);
        v = CSettings::getInt(list, "LatLonFmt", 0, 2);
        c->editableMechanics().setLonFormat(v);
        c->editableMechanics().setLatFormat(v | 8);
        v = CSettings::getInt(list, "EclipticLatLonFmt", 0, 2);
        c->editableMechanics().setEclipticLonFormat(v);
        c->editableMechanics().setEclipticLatFormat(v | 4);
        v = CSettings::getInt(list, "GalacticLatLonFmt", 0, 2);
        c->editableMechanics().setGalacticLonFormat(v);
        c->editableMechanics().setGalacticLatFormat(v | 4);
        // Set for every document read here, whatever it contains.
        c->editableMechanics().setLightTimeOn(true);
        c->setHorizonTexture(CSettings::getString(list, "HorizonTexture", 0, "Cartoon.png"));
        // The document holds degrees while the chart works in radians.
        c->setFieldOfView(ReadReal(list, "DisplayFOV", 60, false) * kDegToRadFull);
        c->setStarMagLimit(float(ReadReal(list, "StarMagLimit", 5.4, true)));
        const float scale = float(ReadReal(list, "StarScale", 0.5, true));
        // The comparison needs the chart's old scale, so it has to stand before changeDocument
        // stores the new one. An unchanged scale spares the rebuild of the star symbols.
        if (scale != c->document().starScale) c->setStarSymbolsNeedRebuild();
        c->changeDocument([&](ChartDocument& document) {
            document.starNameDensity = float(ReadReal(list, "StarNameDensity", 0.2, true));
            document.starScale = scale;
        });
        c->setDeepSkyMagLimit(float(ReadReal(list, "DeepSkyMagLimit", 7.2, true)));
        c->changeDocument([&](ChartDocument& document) {
            document.showConstellationsTraditional = ReadFlag(list, "ShowConstellationsTraditional", 1);
            document.showConstellationsModern = ReadFlag(list, "ShowConstellationsModern", 0);
            document.showConstellationsMythical = ReadFlag(list, "ShowConstellationsMythical", 1);
            document.showConstellationsBoundary = ReadFlag(list, "ShowConstellationsBoundary", 0);
            document.showConstellationNames = ReadFlag(list, "ShowConstellationNames", 1);
        });
    }

    for (const char* name : kReadOrder) {
        // The ambient sound belongs to the current document only.
        if (std::strcmp(name, "AmbientSound") == 0 && !readingFromDefaults()) continue;
        ApplyKey(*this, *FindKey(name), list);
    }
    // Has to wait for the first run, which reads the index and the multiplier the step is made of.
    // With the defaults, index 4 and multiplier 1, the step is 1/1440 day, or one minute.
    if (c) c->setTimeFlowAmount(timeFlowAmt());
    for (const char* name : kReadOrderAfterTimeFlow) ApplyKey(*this, *FindKey(name), list);

    // Second pass: a key the document holds reads the same; one it lacks ends at these defaults.
    if (c) {
        c->setFieldOfView(ReadReal(list, "DisplayFOV", 60, false) * kDegToRadFull);
        c->changeDocument([&](ChartDocument& document) {
            // A document without StarNameDensity therefore ends at 0.05, not at the 0.2 of the
            // first pass.
            document.starNameDensity = float(ReadReal(list, "StarNameDensity", 0.05, true));
            document.constellationIntensity = float(ReadReal(list, "ConstellationIntensity", 0.3, true));
            document.milkyWayIntensity = float(ReadReal(list, "MilkyWayIntensity", 0.5, true));
            document.showDeepSkyNames = ReadFlag(list, "ShowDeepSkyNames", 1);
            document.deepSkyNameDensity = float(ReadReal(list, "DeepSkyNameDensity", 0.07, true));
        });
    }
    // An absent FontScaleIndex was read as 1 from the table and ends at 3 here, which
    // FontSizeForScale turns into 18 points.
    setFontScale(CSettings::getInt(list, "FontScaleIndex", 0, 3));
    // An absent ShowHUDAlways ends switched off, although the table's default is on.
    setShowHUDAlways(ReadFlag(list, "ShowHUDAlways", 0));
}

// Expects the field name, such as "messierSort", not the document key "MessierSort", and returns
// -1 for any other text. The form is tested first because keys of other forms have a null field,
// which must not be compared with a string.
int Settings::sortTypeForField(const std::string& field) const
{
    for (const AppKey& key : kAppKeys)
        if (key.form == Form::kSort && field == key.field) return this->*key.integer;
    return -1;
}

void Settings::readUserLocations(UserProfile& profile)
{
    // Stores can finish after this call has returned, so the sink is the long-lived one of the
    // profile and not a local object.
    LegacyImport::readUserLocations(ProfileLegacyImportSink::of(profile));
}

void Settings::importLegacyEquipmentFromFile(UserProfile& profile)
{
    LegacyImport::importLegacyEquipmentFromFile(ProfileLegacyImportSink::of(profile));
}

// Setters with effects.

std::string Settings::AmbientSoundPath(const std::string& name)
{
    // A name without the prefix is returned unchanged, and so is one shorter than the prefix, as
    // compare then looks only at the characters that exist.
    if (name.compare(0, std::strlen(kDocumentsPrefix), kDocumentsPrefix) != 0) return name;
    // The prefix ends in a slash, so rfind always finds one: "${Documents}/rain.mp3" leaves
    // "rain.mp3". If childPath gives no path for the file, the result is an empty string.
    const std::string file = name.substr(name.rfind('/') + 1);
    // Only a plain file name of the Documents folder: "${Documents}/../x" names nothing.
    return fnd::Paths::childPath(fnd::Paths::documentsDirectory(), file).value_or("");
}

// Only 2 and 3 have sizes of their own; every other index, including 0 and negative ones, gives
// 14.
float Settings::FontSizeForScale(int32_t index) { return index == 2 ? 16.0f : index == 3 ? 18.0f : 14.0f; }

// The field is what gets saved and the chart's screen holds a copy for drawing, so both are set
// together. Without a chart the value is still kept.
void Settings::setScopeDrawTelrad(bool on)
{
    scopeDrawTelrad = on;
    if (CSkyChart* c = chart()) c->screen().scopeDrawTelrad = on;
}

void Settings::setScopeDrawWhenDisconnected(bool on)
{
    scopeDrawWhenDisconnected = on;
    if (CSkyChart* c = chart()) c->screen().scopeDrawWhenDisconnected = on;
}

void Settings::setScopeLabelFOVs(bool on)
{
    // An unchanged value returns early and spares applying the fields of view again. ApplyKey
    // comes through here for each document read.
    if (on == scopeLabelFOVs) return;
    scopeLabelFOVs = on;
    if (chartViewController_) applyFOVs();
}

// Orbit mode.

void Settings::saveZNLocationAndHorizon()
{
    CSkyChart* c = chart();
    if (!c) return;
    znSaveEarthLongitude = c->mechanics().longitude();
    znSaveEarthLatitude = c->mechanics().latitude();
    // The explicit class name selects the altitude of CSkyCoordinates even if a class derived from
    // it declares the same name.
    znSaveEarthElevation = c->mechanics().CSkyCoordinates::altitude();
    znSaveEarthHorizonPanorama = c->horizonTexture();
}

void Settings::restoreZNLocationAndHorizon()
{
    CSkyChart* c = chart();
    if (!c) return;
    // A stored place is one with a longitude: the store is all zero until a place is kept.
    if (znSaveEarthLongitude != 0) c->setLocation(znSaveEarthLongitude, znSaveEarthLatitude, znSaveEarthElevation);
    // A new name marks the horizon's textures for reloading.
    c->setHorizonTexture(znSaveEarthHorizonPanorama.empty() ? "Cartoon.png" : znSaveEarthHorizonPanorama.c_str());
}

// Exchanges the chart's view with the stored one: what the chart showed goes into the znSave
// fields and their content goes to the chart. A second call puts both back, so the calls have to
// come in pairs.
void Settings::swapZNSettings()
{
    CSkyChart* c = chart();
    if (!c) return;
    // Each chart value is read before its replacement is set; the other way round the old value
    // would be lost and could not be stored.
    const int system = c->mechanics().getDisplayCoordSystem();
    c->setDisplayCoordSystem(znSaveDisplayCoordSystem);
    znSaveDisplayCoordSystem = system;
    const double fov = c->mechanics().getDisplayFOV();
    // The store holds degrees and the chart radians, so the value is converted in both directions.
    // The default of 90 degrees is set as about 1.571 radians, and the chart's former field is
    // divided back into degrees.
    c->setFieldOfView(znSaveDisplayFOV * kDegToRadFull);
    znSaveDisplayFOV = float(fov / kDegToRadFull);
    const float limit = c->getPlanetMagLimit();
    c->setPlanetMagLimit(znSavePlanetMagnitudeLimit);
    znSavePlanetMagnitudeLimit = limit;
    // All flags are exchanged within one change of the document, so the chart does not pass
    // through a mixture of both views between separate changes.
    c->changeDocument([this](ChartDocument& d) {
        std::swap(d.showPlanetOrbits, znSaveShowPlanetOrbits);
        std::swap(d.showSelectedObjectPath, znSaveShowSelectedObjectPath);
        std::swap(d.showMoonOrbits, znSaveShowMoonOrbits);
        std::swap(d.showStarNames, znSaveShowStarNames);
        std::swap(d.showConstellations, znSaveShowConstellations);
        std::swap(d.showConstellationNames, znSaveShowConstellationNames);
        std::swap(d.showDeepSkyObjects, znSaveShowDeepSkyObjects);
        std::swap(d.showDeepSkyImages, znSaveShowDeepSkyImages);
        std::swap(d.showZenith, znSaveShowZenith);
        std::swap(d.showMeridian, znSaveShowMeridian);
    });
}

// Keeps the place and horizon first, then exchanges the view. The stored view now holds the one
// shown before, so restoreSettingsForEarthsSurface has to come before the next call here.
void Settings::cacheSettingsForEarthsSurface()
{
    saveZNLocationAndHorizon();
    swapZNSettings();
}

// Undoes cacheSettingsForEarthsSurface in reverse order. The view exchange is its own inverse, so
// calling this without a preceding cache would bring in the wrong view instead of the former one.
void Settings::restoreSettingsForEarthsSurface()
{
    swapZNSettings();
    restoreZNLocationAndHorizon();
}

// Without a chart the answer is false.
bool Settings::savedInOrbitMode() const
{
    CSkyChart* c = chart();
    return c && c->isInOrbitMode();
}

// Time flow.

double Settings::TimeFlowUnitDays(int32_t index)
{
    // Step lengths in days: index 3, for instance, is an hour as 1/24. The index itself is saved
    // in documents as TimeFlowIndex, so new lengths belong at the end; reordering the entries
    // would change the meaning of stored settings.
    static const double kDays[] = {365,
                                   30,
                                   1,
                                   1.0 / 24,
                                   1.0 / 1440,
                                   1.0 / 86400,
                                   0.99726957,
                                   27.321661,
                                   29.53058770576,
                                   354.36705246912,
                                   365.25,
                                   365.256363004,
                                   6585.322};
    // Indexes outside 0 to 12 give zero, so an odd number in a document makes time stand still and
    // does not read past the table.
    return index >= 0 && index < int32_t(std::size(kDays)) ? kDays[index] : 0.0;
}

// An empty function brings the system clock back, since NowSeconds uses the replacement only when
// there is one.
void Settings::setClockForTesting(std::function<double()> clock) { Clock() = std::move(clock); }

// Index 100 makes the step the time passed since the previous call, scaled by the multiplier;
// other indexes take a fixed unit. That is why the method is not const: each call with index 100
// starts a new interval, so an additional call shortens the step the next caller receives.
double Settings::timeFlowAmt()
{
    double unit = 0;
    if (timeFlowIndex == 100) {
        const double now = NowSeconds();
        // The first call has no earlier time and gives zero. Two seconds later it gives 2/86400
        // day, and a multiplier of 60 turns that into two minutes of chart time.
        unit = lastTimeFlowTime > 0 ? (now - lastTimeFlowTime) / 86400.0 : 0.0;
        lastTimeFlowTime = now;
    } else {
        unit = TimeFlowUnitDays(timeFlowIndex);
    }
    return unit * timeFlowMultiplier;
}

// Saved copies.

std::string Settings::generateDefaultName(const std::function<bool(const std::string&)>& takenName) const
{
    std::string base = LocalizedString("Current Settings");
    // Only a fixed time appears in the name; in real time the name is the plain text above. The
    // date buffer starts empty, so without a chart it adds nothing.
    if (!realTime) {
        char date[256] = "";
        if (CSkyChart* c = chart())
            c->mechanics().formatCurrentDateTime(date, sizeof date, c->mechanics().dateFormat());
        char text[512];
        std::snprintf(text, sizeof text, LocalizedString("%s Settings").c_str(), date);
        base = text;
    }
    // Tries the plain name first and then numbered ones: "Current Settings", "Current Settings 1",
    // "Current Settings 2". The loop ends at the first name takenName rejects as taken no longer,
    // so that function must return false for some candidate. An empty function accepts the plain
    // name.
    std::string candidate = base;
    for (int counter = 1; takenName && takenName(candidate); counter++)
        candidate = base + " " + std::to_string(counter);
    return candidate;
}

std::string Settings::generateDefaultDescription() const
{
    // Results are cut at 511 characters. The arguments are not checked against the pattern, so any
    // translated pattern must keep the same conversions in the same order.
    auto format = [](const char* pattern, auto... values) {
        char text[512];
        std::snprintf(text, sizeof text, LocalizedString(pattern).c_str(), values...);
        return std::string(text);
    };
    std::string text = LocalizedString("This Saved Settings shows the sky from ");
    text += locationName == kCurrentLocation ? LocalizedString("your current location,") : locationName;
    CSkyChart* c = chart();
    // The rest of the sentence comes from the chart, so without one the description ends after the
    // place.
    if (!c) return text;
    if (realTime) {
        text += LocalizedString(" at the current date and time, ");
    } else {
        char date[256] = "", time[256] = "";
        c->mechanics().formatCurrentDateTime(date, sizeof date, c->mechanics().dateFormat());
        c->mechanics().formatCurrentDateTime(time, sizeof time, c->mechanics().timeFormat());
        text += format(" on %s at %s, ", date, time);
    }
    if (c->selectedObjectLocked()) {
        const SkyObjectID& selected = c->selectedObjectID();
        std::string name = selected.name;
        // An object without a name is described by its formatted catalog number.
        if (name.empty()) {
            char designation[32] = "";
            FormatCatalogNumber(selected.catalogNumber, designation, sizeof designation, false);
            name = designation;
        }
        text += format("centered on %s, ", name.c_str());
    } else {
        text += LocalizedString("looking ");
        const double lon = c->mechanics().getDisplayCenterLon(), lat = c->mechanics().getDisplayCenterLat();
        if (c->mechanics().getDisplayCoordSystem() == 2) {
            // The returned text belongs to the caller and has to be freed. The format call copies
            // it into the description first; a null is printed as an empty string, and freeing
            // null does nothing.
            char* point = CompassPointName(false, lon);
            text += format("%s toward azimuth %.1lf°, ", point ? point : "", lon / kDegToRadFull);
            std::free(point);
            // Below the horizon the sign is turned and the wording carries the direction: -10
            // degrees becomes "altitude 10.0° below the horizon".
            text += lat >= 0 ? format("altitude %.1lf° above the horizon, ", lat / kDegToRadFull)
                             : format("altitude %.1lf° below the horizon, ", -lat / kDegToRadFull);
        } else if (c->mechanics().getDisplayCoordSystem() == 1) {
            char ra[64] = "", dec[64] = "";
            c->mechanics().formatRA(ra, sizeof ra, lon);
            c->mechanics().formatDec(dec, sizeof dec, lat);
            Vector3 direction;
            c->mechanics().getDisplayCenterVector(&direction);
            const int number = GetConstellationAtPosition(&direction);
            CSkyDatabase* database = this->database();
            // The constellation is optional: without a database, or when the number is not found,
            // the text gives the right ascension alone.
            CConstellation* constellation = database ? database->findConstellationByNumber(number) : nullptr;
            if (constellation)
                text += format("toward %s at R.A. %s, ", constellation->getLocalizedName(), ra);
            else
                text += format("toward R.A. %s, ", ra);
            text += format("Dec. %s, ", dec);
        }
    }
    const float width = float(c->mechanics().getFieldWidth() / kDegToRadFull),
                height = float(c->mechanics().getFieldHeight() / kDegToRadFull);
    // One side of at least a degree is enough for both to be given in degrees. Otherwise both are
    // multiplied by 60 into arcminutes, so 0.5 by 0.4 degrees reads as 30.0' x 24.0'.
    if (width >= 1 || height >= 1)
        text += format("with a %.1f° x %.1f° field of view.", width, height);
    else
        text += format("with a %.1f' x %.1f' field of view.", width * 60, height * 60);
    return text;
}

// Description-only rewrites of a document file.

namespace {

// Loads the document at path, changes its description and writes it back, which leaves the chart
// and the fields of the running settings out of it. startEmpty decides what happens when the file
// cannot be read, and depth is passed on to the writer unchanged.
void RewriteDescription(const std::string& description, const std::string& path, bool startEmpty, int depth)
{
    CSettings* tree = ReadCSettingsFile(path.c_str());
    if (!tree) {
        // Returning here leaves the disk as it is; with startEmpty a new tree is begun and a
        // document is written that holds little more than the description.
        if (!startEmpty) return;
        tree = new CSettings("", "");
    }
    // An existing node is changed in place, so the key does not appear twice and the other nodes
    // of the tree stay as they were read.
    if (CSettings* node = CSettings::findFirstNode(tree, "SavedSettingsDescription"))
        CSettings::setValue(node, description.c_str());
    else
        CSettings::appendString(tree, "SavedSettingsDescription", description.c_str());
    WriteCSettingsFile(tree, path.c_str(), depth);
    DeleteCSettingsTree(tree);
}

}  // namespace

// For documents that already exist: when nothing can be read at path, no file is created.
void Settings::updateDescription(const std::string& description, const std::string& path)
{
    RewriteDescription(description, path, false, 0);
}

// Also works for a path with no readable document yet, where it writes a new one.
void Settings::saveDescription(const std::string& description, const std::string& path)
{
    RewriteDescription(description, path, true, 1);
}

}  // namespace app
