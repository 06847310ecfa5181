/*
 * Keeps one connection preset as a record of keyed values and converts it to and from the other
 * shapes the program uses: a CSettings tree for storage, a CDeviceConfig for a network device, and
 * the option block of an AUX mount. Two tables drive the tree form: kTreeFields gives each field's
 * key, kind and default for reading, and kWriteOrder gives the order for writing. The record class
 * has to be registered before a preset can be made by class name, and a new preset gets its
 * defaults by reading a tree that holds only a version. The initFor methods then overlay the
 * values of one kind of device, and the predicates and descriptions are worked out afresh from the
 * stored fields on each call.
 */
#include "EquipmentSettings.h"
#include "SkyConstants.h"
#include "UserProfile.h"

#include <AuxMountConfig.h>
#include <AuxMountDriver.h>
#include <CDeviceConfig.h>
#include <CSettings.h>
#include <ScopeData.h>

#include <QCoreApplication>

#include <cmath>
#include <cstring>

namespace app {

namespace {

// The English text is itself the lookup key, under the context "EquipmentSettings". Rewording a
// literal passed here, or changing the context, detaches it from its existing translations.
QString Localized(const char* text) { return QCoreApplication::translate("EquipmentSettings", text); }
std::string LocalizedText(const char* text) { return Localized(text).toStdString(); }

// Fields that the tree form carries under a key of its own, in the order they are read after the
// identity fields. Tracking rates are text in the tree; the two home positions are floats.
enum class Kind { Text, Int, Bool, Double, Float, TrackingRate };
// Joins a record key to its tree key and says how the value is converted between them. The two
// names can differ by more than the first letter: scopeFocusMotorRate is ScopeFocuserRate in the
// tree.
struct TreeField {
    const char* property;
    const char* treeKey;
    Kind kind;
    // Default for the numeric and boolean kinds, held as a double so that one column serves them;
    // the reader casts it to int for Int and Bool, where any value but 0 means true.
    double number;
    // Default for the Text kind; the other kinds carry a null pointer here, so it must not be read
    // for them.
    const char* text;
};

// The tree keys are a stored format, so spellings such as ScopeReversNS have to stay as they are
// or existing trees lose that value. A new field needs a row here and its key in kWriteOrder: with
// the row alone it is read but never written, and with the key alone writing aborts.
constexpr TreeField kTreeFields[] = {
    {"deviceCommURL", "DeviceCommURL", Kind::Text, 0, ""},
    {"deviceNameAlpacaINDI", "DeviceNameAlpacaINDI", Kind::Text, 0, ""},
    {"deviceUUIDAlpacaINDI", "DeviceUUIDAlpacaINDI", Kind::Text, 0, ""},
    {"deviceConnectionType", "DeviceConnectionType", Kind::Int, 1, nullptr},
    {"scopeMountType", "ScopeMountType", Kind::Int, 5, nullptr},
    {"scopeMotionRate", "ScopeMotionRate", Kind::Int, 4, nullptr},
    {"scopeReadoutRate", "ScopeReadoutRate", Kind::Int, 4, nullptr},
    {"scopeFocusMotorRate", "ScopeFocuserRate", Kind::Int, 3, nullptr},
    {"scopeFocusMotorPosition", "ScopeFocuserPosition", Kind::Int, -1, nullptr},
    {"scopeFocusMotorPositionMin", "ScopeFocuserPositionMin", Kind::Int, 0, nullptr},
    {"scopeFocusMotorPositionMax", "ScopeFocuserPositionMax", Kind::Int, 60000, nullptr},
    {"scopeReverseNS", "ScopeReversNS", Kind::Bool, 0, nullptr},
    {"scopeReverseEW", "ScopeReverseEW", Kind::Bool, 0, nullptr},
    {"scopeRAEncoderTicksPerRev", "ScopeRAEncoderTickPerRev", Kind::Int, 8192, nullptr},
    {"scopeDecEncoderTicksPerRev", "ScopeDecEncoderTickPerRev", Kind::Int, 8192, nullptr},
    {"scopeQueryEncoderTicks", "ScopeQueryEncoderTicks", Kind::Bool, 1, nullptr},
    {"scopeSendTimeAndLocation", "ScopeSendTimeAndLocation", Kind::Bool, 0, nullptr},
    {"scopeParked", "ScopeParked", Kind::Bool, 0, nullptr},
    {"scopeParkAzm", "ScopeParkAzimuth", Kind::Double, 0, nullptr},
    {"scopeParkAlt", "ScopeParkAltitude", Kind::Double, 0, nullptr},
    {"scopeTimeoutSecs", "ScopeTimeoutSecs", Kind::Double, 3, nullptr},
    {"scopeWirloName", "ScopeWirloName", Kind::Text, 0, "Wirlo"},
    {"scopeVexoUseAccessPoint", "ScopeVexoUseAccessPoint", Kind::Bool, 0, nullptr},
    {"scopeQVTrackingRate", "ScopeQVTrackingRate", Kind::TrackingRate, 1, nullptr},
    {"scopeQVTrackRAOnly", "ScopeQVTrackRAOnly", Kind::Bool, 1, nullptr},
    {"scopeQVSlewLimitMin", "ScopeQVSlewLimitMin", Kind::Int, 10, nullptr},
    {"scopeQVSlewLimitMax", "ScopeQVSlewLimitMax", Kind::Int, 90, nullptr},
    {"scopeQVTelescopeModel", "ScopeQVTelescopeModel", Kind::Int, -1, nullptr},
    {"scopeQVAlignmentType", "ScopeQVAlignmentType", Kind::Int, 0, nullptr},
    {"scopeQVWedgeAlignment", "ScopeQVWedgeAlignment", Kind::Bool, 0, nullptr},
    {"scopeQVCordWrapEnabled", "ScopeQVCordWrapEnabled", Kind::Bool, 1, nullptr},
    {"scopeQVHibernateEnabled", "ScopeQVHibernateEnabled", Kind::Bool, 0, nullptr},
    {"scopeQVHomePositionRA", "ScopeQVHomePositionRA", Kind::Float, kHalfPiFull, nullptr},
    {"scopeQVHomePositionDec", "ScopeQVHomePositionDec", Kind::Float, kHalfPiFull, nullptr},
    {"scopeQVLumisightCalRequired", "ScopeQVCalRequired", Kind::Bool, 1, nullptr},
    {"scopeQVLumisightWedgeEnabled", "ScopeQVLumisightWedgeEnabled", Kind::Bool, 0, nullptr},
    {"scopeQVLumisightUsePreciseGoto", "ScopeQVLumisightUsePreciseGoto", Kind::Bool, 1, nullptr},
};

// The keys after the identity fields, in the order the tree form is written.
constexpr const char* kWriteOrder[] = {
    "DeviceCommURL",
    "DeviceConnectionType",
    "DeviceNameAlpacaINDI",
    "DeviceUUIDAlpacaINDI",
    "ScopeWirloName",
    "ScopeMountType",
    "ScopeReadoutRate",
    "ScopeTimeoutSecs",
    "ScopeSendTimeAndLocation",
    "ScopeRAEncoderTickPerRev",
    "ScopeDecEncoderTickPerRev",
    "ScopeQueryEncoderTicks",
    "ScopeFocuserRate",
    "ScopeFocuserPosition",
    "ScopeFocuserPositionMin",
    "ScopeFocuserPositionMax",
    "ScopeReversNS",
    "ScopeReverseEW",
    "ScopeParked",
    "ScopeParkAzimuth",
    "ScopeParkAltitude",
    "ScopeMotionRate",
    "ScopeVexoUseAccessPoint",
    "ScopeQVTrackingRate",
    "ScopeQVTrackRAOnly",
    "ScopeQVSlewLimitMin",
    "ScopeQVSlewLimitMax",
    "ScopeQVTelescopeModel",
    "ScopeQVAlignmentType",
    "ScopeQVWedgeAlignment",
    "ScopeQVCordWrapEnabled",
    "ScopeQVHibernateEnabled",
    "ScopeQVHomePositionRA",
    "ScopeQVHomePositionDec",
    "ScopeQVCalRequired",
    "ScopeQVLumisightWedgeEnabled",
    "ScopeQVLumisightUsePreciseGoto",
};

// Maps a key of kWriteOrder back to its row. The comparison is exact, so a difference in letter
// case between the tables counts as a missing row and ends the program.
const TreeField& FieldForTreeKey(const char* key)
{
    for (const TreeField& f : kTreeFields)
        if (std::strcmp(f.treeKey, key) == 0) return f;
    std::abort();  // the two tables name the same keys
}

// Any text other than these three exact words, "Off" included, gives 0, which is tracking off.
// Inverse of TrackingRateText for the rates 0 to 3.
int TrackingRateFromText(const char* text)
{
    if (std::strcmp(text, "Sidereal") == 0) return 1;
    if (std::strcmp(text, "Solar") == 0) return 2;
    if (std::strcmp(text, "Lunar") == 0) return 3;
    return 0;
}

const char* TrackingRateText(int rate)
{
    switch (rate) {
    case 1: return "Sidereal";
    case 2: return "Solar";
    case 3: return "Lunar";
    default: return "Off";
    }
}

// The first value of a key under its current name, else under its older one.
const char* ValueOf(const CSettings* tree, const char* key, const char* olderKey, bool current)
{
    // The older name is tried only for a tree without a version; in a current tree a stray older
    // key is ignored.
    const char* value = CSettings::getValue(tree, key, 0);
    if (!value && !current && olderKey) value = CSettings::getValue(tree, olderKey, 0);
    return value;
}

int IntOf(const CSettings* tree, const char* key, const char* olderKey, bool current, int defaultValue)
{
    // Only the choice of key is made here: the older one when the tree has no version, the current
    // key has no value and an older key was given. The conversion and the default are left to
    // getInt, so with neither key present the caller's default is used.
    const char* name = CSettings::getValue(tree, key, 0) || current || !olderKey ? key : olderKey;
    return CSettings::getInt(tree, name, 0, defaultValue);
}

}  // namespace

// The factory passed to the base class makes an EquipmentSettings rather than a plain record,
// which is what lets code that receives a generic record cast it to this type.
EquipmentSettingsClass::EquipmentSettingsClass()
    : ZNPFObjectClass(EquipmentSettings::kClassName, [] { return std::make_shared<EquipmentSettings>(); })
{}

// Hands out a reference to the profile's own list, not a copy, so whatever a caller adds or
// reorders changes the profile's collection.
ZNPFObjectClass::List& EquipmentSettingsClass::arrayForUserProfile(UserProfile& profile) const
{
    return profile.collectionForKey(keyForUserProfile());
}

// May be called any number of times: once the class name is registered, later calls return at once
// and the synchronised class is not added again.
void EquipmentSettings::registerRecordClass()
{
    if (ZNPFObjectClass::isRegistered(kClassName)) return;
    ZNPFObjectClass::registerClass(std::make_shared<EquipmentSettingsClass>());
    // The presets are loaded from the local store and synchronised with the user's other records.
    UserProfile::addSynchronizedClasses({kClassName});
}

EquipmentSettings::Ptr EquipmentSettings::createDefaultEquipmentSettings()
{
    registerRecordClass();
    auto preset = std::dynamic_pointer_cast<EquipmentSettings>(object(kClassName));
    CSettings version(kVersionKey, "4.0");
    preset->readFromCSettings(&version);
    return preset;
}

// Keeps a missing value apart from an empty one: nothing is returned when the field holds anything
// but a string, while "" comes back as a string. The conversions below rely on this to leave out
// what was never set.
std::optional<std::string> EquipmentSettings::optionalText(const char* key) const
{
    const nlohmann::json value = objectForKey(key);
    if (!value.is_string()) return std::nullopt;
    return value.get<std::string>();
}

namespace {

// A field's value as an integer: a boolean as 0 or 1, a number cut to an integer, else (and for
// a number beyond the integers) 0.
int32_t IntegerOf(const nlohmann::json& value)
{
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    if (!value.is_number()) return 0;
    const double number = std::trunc(value.get<double>());
    return number >= INT32_MIN && number <= INT32_MAX ? static_cast<int32_t>(number) : 0;
}

}  // namespace

int32_t EquipmentSettings::integer(const char* key) const { return IntegerOf(objectForKey(key)); }

double EquipmentSettings::real(const char* key) const
{
    const nlohmann::json value = objectForKey(key);
    return value.is_number() ? value.get<double>() : 0.0;
}

// A record whose sortOrder is missing or not a number reads as place 0.
uint64_t EquipmentSettings::sortOrder() const
{
    const nlohmann::json value = objectForKey("sortOrder");
    return value.is_number() ? value.get<uint64_t>() : 0;
}

void EquipmentSettings::readFromCSettings(const CSettings* tree)
{
    // The presence of the version node alone decides between current and older key names; its
    // value is not looked at.
    const bool current = CSettings::countNodes(tree, kVersionKey) > 0;
    setDeviceType(CSettings::getString(tree, "DeviceType", 0, "telescope"));
    // Without a DeviceName the preset keeps the name it had, unlike the device type above, which
    // is then set to "telescope".
    if (const char* n = CSettings::getValue(tree, "DeviceName", 0)) setName(n);
    setDeviceProtocolType(IntOf(tree, "DeviceProtocolType", "ScopeType", current, kDemo));
    // Older trees hold a yes/no flag whose sense has to be turned round: ScopeAutoDetectWirlo 1
    // becomes type 0, automatic discovery, and 0 or a missing flag becomes type 1, the stored
    // address or a direct connection. Type 2, connecting by URL, can come only from a current
    // tree.
    if (current)
        setDeviceAutoDetectType(CSettings::getInt(tree, "DeviceAutoDetectType", 0, 0));
    else
        setDeviceAutoDetectType(CSettings::getInt(tree, "ScopeAutoDetectWirlo", 0, 0) != 0 ? 0 : 1);
    const char* address = ValueOf(tree, "DeviceCommIPAddress", "ScopeCommIPAddress", current);
    setDeviceCommIPAddress(address ? address : "10.0.0.1");
    setDeviceCommPortNum(IntOf(tree, "DeviceCommPortNum", "ScopeCommPortNum", current, 4030));

    // Every field in the table is set, from the tree or from its default, so reading replaces
    // these values in a preset that already had some. No older key names are tried for them.
    for (const TreeField& f : kTreeFields) {
        switch (f.kind) {
        case Kind::Text: setObject(f.property, CSettings::getString(tree, f.treeKey, 0, f.text)); break;
        case Kind::Int: setObject(f.property, CSettings::getInt(tree, f.treeKey, 0, static_cast<int>(f.number))); break;
        case Kind::Bool:
            setObject(f.property, CSettings::getInt(tree, f.treeKey, 0, static_cast<int>(f.number)) != 0);
            break;
        case Kind::Double: setObject(f.property, CSettings::getDouble(tree, f.treeKey, 0, f.number)); break;
        // The value is narrowed to float and widened again, so the record holds exactly what a
        // float can carry. adjustSettingsForCorvantaAuxConfig casts its home positions the same
        // way, which keeps the two sources equal.
        case Kind::Float:
            setObject(f.property,
                      static_cast<double>(static_cast<float>(CSettings::getDouble(tree, f.treeKey, 0, f.number))));
            break;
        case Kind::TrackingRate:
            // A missing key and the text "Off" differ: the missing key is read as "Sidereal" and
            // gives 1, while "Off" gives 0.
            setObject(f.property, TrackingRateFromText(CSettings::getString(tree, f.treeKey, 0, "Sidereal")));
            break;
        }
    }
    // A time-out of 0 s or less (or no number at all) would make every exchange fail at once.
    if (!(scopeTimeoutSecs() > 0)) setScopeTimeoutSecs(3);
}

// Writes the version so that readFromCSettings takes the current key names when the tree is read
// again. A device type or name that was never set is left out; the remaining fields are written
// even when unset, as 0 or empty text.
void EquipmentSettings::writeToCSettings(CSettings* tree) const
{
    CSettings::appendString(tree, kVersionKey, "4.0");
    if (auto type = deviceType()) CSettings::appendString(tree, "DeviceType", type->c_str());
    if (auto n = name()) CSettings::appendString(tree, "DeviceName", n->c_str());
    CSettings::appendInt(tree, "DeviceProtocolType", deviceProtocolType());
    CSettings::appendString(tree, "DeviceCommIPAddress", deviceCommIPAddress().c_str());
    CSettings::appendInt(tree, "DeviceCommPortNum", deviceCommPortNum());
    CSettings::appendInt(tree, "DeviceAutoDetectType", deviceAutoDetectType());
    for (const char* key : kWriteOrder) {
        const TreeField& f = FieldForTreeKey(key);
        switch (f.kind) {
        case Kind::Text: CSettings::appendString(tree, key, optionalText(f.property).value_or("").c_str()); break;
        case Kind::Int:
        // Booleans go out as 0 or 1, since integer() turns a boolean into a number and the reader
        // tests for a value other than 0.
        case Kind::Bool: CSettings::appendInt(tree, key, integer(f.property)); break;
        case Kind::Double:
        case Kind::Float: CSettings::appendDouble(tree, key, real(f.property)); break;
        case Kind::TrackingRate: CSettings::appendString(tree, key, TrackingRateText(integer(f.property))); break;
        }
    }
}

// Takes over a device's connection data. Empty type, device name and unique id in the
// configuration mean "not known" here and leave the preset's own values in place.
void EquipmentSettings::setWithCDeviceConfig(const CDeviceConfig& config)
{
    if (!config.deviceType.empty()) setDeviceType(config.deviceType);
    setDeviceProtocolType(config.protocolId);
    setDeviceAutoDetectType(config.autoDetectType);
    // Type 2 is reached by URL and the other types by host and port. Only the matching half is
    // stored, so the preset's other address survives a change of type.
    if (config.autoDetectType == 2) {
        setDeviceCommURL(config.url);
    } else {
        setDeviceCommIPAddress(config.host);
        // A port above 32767 is stored as a negative number: 40000 becomes -25536.
        // getCDeviceConfig casts it back to an unsigned 16-bit value and gets 40000 again, so the
        // two casts have to be kept together.
        setDeviceCommPortNum(static_cast<int16_t>(config.port));
    }
    if (!config.deviceName.empty()) setDeviceNameAlpacaINDI(config.deviceName);
    if (!config.uniqueId.empty()) setDeviceUUIDAlpacaINDI(config.uniqueId);
}

// The reverse of setWithCDeviceConfig. Texts the preset does not have leave the caller's members
// untouched, so a configuration that is reused can keep values from before.
void EquipmentSettings::getCDeviceConfig(CDeviceConfig* config) const
{
    if (auto type = deviceType()) config->deviceType = *type;
    config->protocolId = deviceProtocolType();
    config->autoDetectType = deviceAutoDetectType();
    if (deviceAutoDetectType() == 2) {
        if (auto u = optionalText("deviceCommURL")) config->url = *u;
    } else {
        if (auto h = optionalText("deviceCommIPAddress")) config->host = *h;
        config->port = static_cast<uint16_t>(deviceCommPortNum());
    }
    if (auto n = optionalText("deviceNameAlpacaINDI")) config->deviceName = *n;
    if (auto u = optionalText("deviceUUIDAlpacaINDI")) config->uniqueId = *u;
}

std::string EquipmentSettings::titleString() const
{
    if (auto n = name(); n && !n->empty()) return *n;
    return defaultNameString().value_or("");
}

// The sources are tried in order: the configuration's display name for Alpaca and INDI, then the
// stored device name, then the protocol's name for telescopes. A camera with no device name yields
// nothing, which titleString shows as empty text.
std::optional<std::string> EquipmentSettings::defaultNameString() const
{
    if (isAlpacaSettings() || isINDISettings()) {
        CDeviceConfig config;
        getCDeviceConfig(&config);
        return config.displayName();
    }
    if (!deviceNameAlpacaINDI().empty()) return deviceNameAlpacaINDI();
    if (deviceType() == "telescope") return ScopeData::getScopeName(deviceProtocolType());
    return std::nullopt;
}

// The protocols with a fixed way of connecting are answered first, because for them the detection
// type does not matter. The rest go by that type, and an empty result means there is nothing to
// show.
std::string EquipmentSettings::commDescriptionString() const
{
    const int32_t protocol = deviceProtocolType();
    if (protocol == kCorvantaAux) return LocalizedText(scopeVexoUseAccessPoint() ? "Access Point" : "Direct Connect");
    if (protocol == kSynScanLink || protocol == kLumisight) return "";
    switch (deviceAutoDetectType()) {
    case 2: return deviceCommURL();
    case 1:
        // The address wins when a preset can use both network and serial; "Direct connection"
        // appears only when there is no usable address and serial is possible.
        if (!deviceCommIPAddress().empty() && canBeNetwork()) return deviceCommIPAddress();
        return canBeSerial() ? LocalizedText("Direct connection") : "";
    case 0:
        if (isGlimmeraCameraSettings() && !deviceUUIDAlpacaINDI().empty())
            return Localized("Auto discovery, sn# %1")
                .arg(QString::fromStdString(deviceUUIDAlpacaINDI()))
                .toStdString();
        return LocalizedText("Auto discovery");
    default: return "";
    }
}

std::string EquipmentSettings::labelForQVTrackingRate(int32_t rate)
{
    switch (rate) {
    case 0: return LocalizedText("Tracking Off");
    case 1: return LocalizedText("Sidereal");
    case 2: return LocalizedText("Solar");
    case 3: return LocalizedText("Lunar");
    default: return "";
    }
}

// Like the other initFor methods, this changes only the fields it names and returns the preset
// itself so that calls can be chained. Anything not named keeps its earlier value, so the result
// depends on the preset it is applied to.
EquipmentSettings& EquipmentSettings::initForAlpaca()
{
    setDeviceProtocolType(kAlpaca);
    setDeviceConnectionType(kAlpacaLink);
    setDeviceAutoDetectType(0);
    setScopeReadoutRate(1);
    setScopeSendTimeAndLocation(true);
    return *this;
}

EquipmentSettings& EquipmentSettings::initForINDI()
{
    setDeviceProtocolType(kIndi);
    setDeviceConnectionType(kIndiLink);
    setDeviceAutoDetectType(1);
    return *this;
}

// The protocol is left alone, so the caller chooses it separately; the same holds for
// initForOther.
EquipmentSettings& EquipmentSettings::initForWirlo()
{
    setDeviceConnectionType(kWirlo);
    setDeviceAutoDetectType(0);
    setDeviceCommIPAddress("10.0.0.1");
    setDeviceCommPortNum(4030);
    return *this;
}

EquipmentSettings& EquipmentSettings::initForCorvantaAux()
{
    setDeviceProtocolType(kCorvantaAux);
    setDeviceAdHocSSID("Corvanta-");
    return *this;
}

EquipmentSettings& EquipmentSettings::initForLumisightExplorer()
{
    setDeviceProtocolType(kLumisight);
    setScopeMountType(4);
    return *this;
}

// The device type is not changed to "camera" here; isImagerSettings recognises this preset by its
// protocol instead.
EquipmentSettings& EquipmentSettings::initForCorvantaHalcyon()
{
    setDeviceProtocolType(kHalcyon);
    setDeviceAutoDetectType(0);
    setDeviceCommIPAddress(kHalcyonHostName);
    setDeviceCommPortNum(80);
    setScopeMountType(5);
    setDeviceAdHocSSID("Halcyon-");
    return *this;
}

EquipmentSettings& EquipmentSettings::initForGlimmera()
{
    setDeviceProtocolType(kGlimmera);
    setDeviceConnectionType(kNetwork);
    setDeviceAutoDetectType(0);
    setDeviceCommIPAddress(kGlimmeraHostName);
    setDeviceCommPortNum(80);
    // With this type canBeNetwork answers true and canBeSerial false without looking at the
    // connection types.
    setDeviceType("camera");
    setScopeTimeoutSecs(5);
    setDeviceNameAlpacaINDI("Glimmera");
    setName("Glimmera");
    return *this;
}

EquipmentSettings& EquipmentSettings::initForReginatoEncoder()
{
    // 59 lies in the range 50 to 59 that isEncoderSettings tests, so this preset counts as an
    // encoder system.
    setDeviceProtocolType(59);
    setDeviceConnectionType(kNetwork);
    setDeviceAutoDetectType(1);
    setDeviceCommIPAddress("192.168.4.1");
    setDeviceCommPortNum(4030);
    setScopeMountType(4);
    setScopeTimeoutSecs(3);
    setName("Reginato Encoder System");
    setScopeRAEncoderTicksPerRev(10000);
    setScopeDecEncoderTicksPerRev(10000);
    setScopeQueryEncoderTicks(false);
    return *this;
}

EquipmentSettings& EquipmentSettings::initForZWOAM5()
{
    setDeviceProtocolType(kZwoAm);
    setDeviceConnectionType(kNetwork);
    setDeviceAutoDetectType(1);
    setDeviceCommIPAddress("192.168.4.1");
    setDeviceCommPortNum(4030);
    setScopeMountType(5);
    setScopeTimeoutSecs(3);
    setName("ZWO AM3/AM5");
    return *this;
}

// Offers both serial and network; canBeSerial and canBeNetwork later narrow this to what the
// chosen protocol supports.
EquipmentSettings& EquipmentSettings::initForOther()
{
    setDeviceConnectionType(kSerial | kNetwork);
    setDeviceAutoDetectType(1);
    setDeviceCommIPAddress("10.0.0.1");
    setDeviceCommPortNum(4030);
    return *this;
}

// Either mark is enough, so a preset is recognised even when only its connection type or only its
// protocol has been set.
bool EquipmentSettings::isAlpacaSettings() const
{
    return deviceConnectionType() == kAlpacaLink || deviceProtocolType() == kAlpaca;
}

bool EquipmentSettings::isINDISettings() const
{
    return deviceConnectionType() == kIndiLink || deviceProtocolType() == kIndi;
}

bool EquipmentSettings::isImagerSettings() const
{
    // The keys are made once and the kind compared in place: a list of many presets asks this of
    // each of them.
    static const std::string protocolKey = "deviceProtocolType";
    static const std::string typeKey = "deviceType";
    // The two protocols are checked before the device type, so a preset using one of them counts
    // as an imager even while its type says "telescope".
    const int32_t p = IntegerOf(objectForKey(protocolKey));
    if (p == kHalcyon || p == kGlimmera) return true;
    const nlohmann::json type = objectForKey(typeKey);
    return type.is_string() && type.get_ref<const std::string&>() == "camera";
}

bool EquipmentSettings::isEncoderSettings() const
{
    const int32_t p = deviceProtocolType();
    return (p >= 50 && p <= 59) || p == kSiTech || p == kSynScanLink;
}

bool EquipmentSettings::isACorvantaScope() const
{
    // The ranges overlap with those of isEncoderSettings: protocol 51 satisfies both, so the two
    // answers must not be treated as exclusive.
    const int32_t p = deviceProtocolType();
    return (p >= 22 && p <= 26) || p == 51 || p == kCorvantaAux || p == kHalcyon || p == kLumisight;
}

// A bit survives only if the preset allows it and the protocol supports it, so neither side can
// permit serial alone. Anything but a telescope is refused outright.
bool EquipmentSettings::canBeSerial() const
{
    if (deviceType() != "telescope") return false;
    return (deviceConnectionType() & ScopeData::getScopeConnectionType(deviceProtocolType()) & kSerial) != 0;
}

bool EquipmentSettings::canBeNetwork() const
{
    if (deviceType() != "telescope") return deviceType() == "camera";
    // The mask 0x1e keeps the bits 2, 4, 8 and 16, and one of them shared by preset and protocol
    // is enough. A telescope preset with the table's default connection type 1 gives 1 & 0x1e = 0
    // and so is not a network one.
    return (deviceConnectionType() & ScopeData::getScopeConnectionType(deviceProtocolType()) & 0x1e) != 0;
}

AuxMountOptions EquipmentSettings::auxMountOptions(const sTelescopeConfigTg& config) const
{
    AuxMountOptions o;
    const int rate = scopeQVTrackingRate();
    o.trackingOn = rate != 0;
    // The mount options split the preset's single rate into an on/off flag and a kind counted from
    // 0: sidereal 1 becomes kind 0, solar 2 becomes 1, lunar 3 becomes 2. Off also gives kind 0,
    // so the kind means something only while trackingOn is set.
    o.rateKind = rate == 2 ? 1 : rate == 3 ? 2 : 0;
    o.alignmentType = scopeQVAlignmentType();
    o.cordWrap = scopeQVCordWrapEnabled();
    o.slewLimitMin = scopeQVSlewLimitMin();
    o.slewLimitMax = scopeQVSlewLimitMax();
    o.trackRaOnly = scopeQVTrackRAOnly();
    // The preset holds two wedge settings, and the mount's capabilities decide which one applies:
    // either Lumisight capability selects the Lumisight flag, otherwise the ordinary one is used.
    const bool camera = config.telCanDoLumisightB || config.telCanDoLumisightAutoGuiderB;
    const bool wedge = camera ? scopeQVLumisightWedgeEnabled() : scopeQVWedgeAlignment();
    // Two flags packed in one number: precise goto adds 256 and the wedge adds 1, so both together
    // give 257.
    o.preciseGotoAndWedge = (scopeQVLumisightUsePreciseGoto() ? 256 : 0) + (wedge ? 1 : 0);
    return o;
}

// Fits the preset to the mount that answered. Model-dependent settings are reset only when the
// reported model differs from the remembered one, so the user's choices survive reconnecting to
// the same mount; the alignment type is checked on every call.
void EquipmentSettings::adjustSettingsForCorvantaAuxConfig(const sTelescopeConfigTg& config,
                                                           const sUserSettingsTg& settings)
{
    const bool gem = config.telIsGemB != 0;
    // The new model is stored first in the block, so the next call with the same mount skips the
    // reset. A default preset carries model -1, so any other reported model triggers it.
    if (scopeQVTelescopeModel() != settings.telescopeModel) {
        setScopeQVTelescopeModel(settings.telescopeModel);
        setScopeQVTrackingRate(1);
        setScopeQVTrackRAOnly(false);
        setScopeQVAlignmentType(gem ? 1 : 0);
        setScopeQVWedgeAlignment(false);
        setScopeQVHibernateEnabled(false);
        setScopeQVSlewLimitMin(10);
        setScopeQVSlewLimitMax(gem ? 90 : 70);
        setScopeQVCordWrapEnabled(config.telIsDravB == 0);
        setScopeQVHomePositionRA(static_cast<float>(kHalfPiFull));
        setScopeQVHomePositionDec(static_cast<float>(kHalfPiFull));
        setScopeQVLumisightCalRequired(true);
        setScopeQVLumisightWedgeEnabled(false);
        setScopeQVLumisightUsePreciseGoto(false);
        setScopeFocusMotorRate(3);
        setScopeFocusMotorPosition(-1);
        setScopeFocusMotorPositionMin(0);
        setScopeFocusMotorPositionMax(60000);
    }
    // Read after the reset, so the checks below see the type it may just have set. Types 3 to 5
    // are kept only on mounts with a Lumisight capability: there any other type becomes 3, and
    // elsewhere a leftover 4 becomes 2 on a GEM mount and 0 on others.
    const int32_t type = scopeQVAlignmentType();
    const bool lumisightType = type >= 3 && type <= 5;
    if (config.telCanDoLumisightB || config.telCanDoLumisightAutoGuiderB) {
        if (!lumisightType) setScopeQVAlignmentType(3);
        // Has to follow the reset, which turns precise goto off; with the auto-guider capability
        // it ends up on after every call.
        if (config.telCanDoLumisightAutoGuiderB) setScopeQVLumisightUsePreciseGoto(true);
    } else if (lumisightType) {
        setScopeQVAlignmentType(gem ? 2 : 0);
    } else if (config.telIsGemB == 1) {
        setScopeQVAlignmentType(2);
    }
}

}  // namespace app
