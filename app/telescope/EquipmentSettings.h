// One telescope or camera connection preset of the user (cloud class "EquipmentSettings"): which
// device and protocol it is, how the device is reached, and the mount and hand-control options
// the telescope session applies when it connects and while it runs. Every field lives in the
// cloud object under the key of its property's name; a key the object lacks reads as absent
// text, 0 or false. The preset also has a settings-tree form, from which the defaults come.
#pragma once

#include <ZNPFObject.h>

#include <cstdint>
#include <optional>
#include <string>

class CSettings;
struct CDeviceConfig;
struct sTelescopeConfigTg;
struct sUserSettingsTg;
struct AuxMountOptions;

namespace app {

class EquipmentSettings : public ZNPFObject {
public:
    using Ptr = std::shared_ptr<EquipmentSettings>;
    static constexpr const char* kClassName = "EquipmentSettings";
    static constexpr const char* kVersionKey = "ZenitharaEquipmentSettingsVersion";
    // Protocol identifiers the session and the classification name.
    enum Protocol : int32_t {
        kAstroPhysics = 5,
        kTemma2 = 70,
        kSiTech = 80,
        kSynScanLink = 90,
        kCorvantaAux = 91,
        kHalcyon = 92,
        kLumisight = 93,
        kZwoAm = 96,
        kDemo = 100,
        kAlpaca = 1000,
        kIndi = 1001,
        kGlimmera = 2000,
    };
    // deviceConnectionType bits.
    enum ConnectionType : int32_t { kSerial = 1, kNetwork = 2, kAlpacaLink = 4, kIndiLink = 8, kWirlo = 16 };

    EquipmentSettings() : ZNPFObject(kClassName) {}
    // Registers the record class with the cloud record layer (once).
    static void registerRecordClass();
    // A new, unsaved preset holding every default (read from a tree of the version key alone).
    static Ptr createDefaultEquipmentSettings();
    bool userObject() const { return true; }

    // Settings-tree form. Reading never fails: a missing or unreadable key gives its default.
    // Writing puts the version key first and includes the URL and the connection type, so that
    // what is written reads back as the same preset.
    void readFromCSettings(const CSettings* tree);
    void writeToCSettings(CSettings* tree) const;
    // Exchanges with a discovered device's description.
    void setWithCDeviceConfig(const CDeviceConfig& config);
    void getCDeviceConfig(CDeviceConfig* config) const;

    std::string titleString() const;
    std::optional<std::string> defaultNameString() const;
    std::string commDescriptionString() const;
    static std::string labelForQVTrackingRate(int32_t rate);
    std::string labelForQVTrackingRate() const { return labelForQVTrackingRate(scopeQVTrackingRate()); }

    // Preset kinds: each sets only its own fields and returns the same preset.
    EquipmentSettings& initForAlpaca();
    EquipmentSettings& initForINDI();
    EquipmentSettings& initForWirlo();
    EquipmentSettings& initForCorvantaAux();
    EquipmentSettings& initForLumisightExplorer();
    EquipmentSettings& initForCorvantaHalcyon();
    EquipmentSettings& initForGlimmera();
    EquipmentSettings& initForReginatoEncoder();
    EquipmentSettings& initForZWOAM5();
    EquipmentSettings& initForOther();
    // The multicast-DNS host names the smart telescope and the camera announce themselves under.
    static constexpr const char* kHalcyonHostName = "halcyon.local";
    static constexpr const char* kGlimmeraHostName = "glimmera.local";

    bool isAlpacaSettings() const;
    bool isINDISettings() const;
    bool isWirloSettings() const { return deviceConnectionType() == kWirlo; }
    bool isCorvantaAuxSettings() const { return deviceProtocolType() == kCorvantaAux; }
    bool isLumisightExplorerSettings() const { return deviceProtocolType() == kLumisight; }
    bool isCorvantaHalcyonSettings() const { return deviceProtocolType() == kHalcyon; }
    bool isGlimmeraCameraSettings() const { return deviceProtocolType() == kGlimmera; }
    bool isImagerSettings() const;
    bool isEncoderSettings() const;
    bool isACorvantaScope() const;
    bool canBeSerial() const;
    bool canBeNetwork() const;

    // Adapts the hand-control fields to the Wi-Fi AUX mount whose configuration was just read.
    void adjustSettingsForCorvantaAuxConfig(const sTelescopeConfigTg& config, const sUserSettingsTg& settings);
    // The preset's hand-control options as a Wi-Fi AUX mount takes them; the wedge option is the
    // camera alignment's when the mount has a camera or autoguider.
    AuxMountOptions auxMountOptions(const sTelescopeConfigTg& config) const;

    // --- Fields -------------------------------------------------------------------------------
    std::optional<std::string> name() const { return optionalText("name"); }
    void setName(const std::string& v) { setObject("name", v); }
    std::optional<std::string> deviceType() const { return optionalText("deviceType"); }
    void setDeviceType(const std::string& v) { setObject("deviceType", v); }
    std::optional<std::string> deviceAdHocSSID() const { return optionalText("deviceAdHocSSID"); }
    void setDeviceAdHocSSID(const std::string& v) { setObject("deviceAdHocSSID", v); }
    uint64_t sortOrder() const;
    void setSortOrder(uint64_t v) { setObject("sortOrder", v); }

#define EQUIPMENT_TEXT(get, set)                                        \
    std::string get() const { return optionalText(#get).value_or(""); } \
    void set(const std::string& v) { setObject(#get, v); }
#define EQUIPMENT_INT(get, set)                   \
    int32_t get() const { return integer(#get); } \
    void set(int32_t v) { setObject(#get, v); }
#define EQUIPMENT_BOOL(get, set)                    \
    bool get() const { return integer(#get) != 0; } \
    void set(bool v) { setObject(#get, v); }
#define EQUIPMENT_REAL(type, get, set)                         \
    type get() const { return static_cast<type>(real(#get)); } \
    void set(type v) { setObject(#get, static_cast<double>(v)); }
    EQUIPMENT_INT(deviceProtocolType, setDeviceProtocolType)
    EQUIPMENT_INT(deviceConnectionType, setDeviceConnectionType)
    EQUIPMENT_INT(deviceAutoDetectType, setDeviceAutoDetectType)
    EQUIPMENT_TEXT(deviceCommURL, setDeviceCommURL)
    EQUIPMENT_TEXT(deviceCommIPAddress, setDeviceCommIPAddress)
    EQUIPMENT_INT(deviceCommPortNum, setDeviceCommPortNum)
    EQUIPMENT_TEXT(deviceNameAlpacaINDI, setDeviceNameAlpacaINDI)
    EQUIPMENT_TEXT(deviceUUIDAlpacaINDI, setDeviceUUIDAlpacaINDI)
    EQUIPMENT_TEXT(scopeWirloName, setScopeWirloName)
    EQUIPMENT_INT(scopeMountType, setScopeMountType)
    EQUIPMENT_BOOL(scopeSendTimeAndLocation, setScopeSendTimeAndLocation)
    EQUIPMENT_INT(scopeReadoutRate, setScopeReadoutRate)
    EQUIPMENT_REAL(double, scopeTimeoutSecs, setScopeTimeoutSecs)
    EQUIPMENT_INT(scopeRAEncoderTicksPerRev, setScopeRAEncoderTicksPerRev)
    EQUIPMENT_INT(scopeDecEncoderTicksPerRev, setScopeDecEncoderTicksPerRev)
    EQUIPMENT_BOOL(scopeQueryEncoderTicks, setScopeQueryEncoderTicks)
    EQUIPMENT_INT(scopeFocusMotorRate, setScopeFocusMotorRate)
    EQUIPMENT_INT(scopeFocusMotorPosition, setScopeFocusMotorPosition)
    EQUIPMENT_INT(scopeFocusMotorPositionMin, setScopeFocusMotorPositionMin)
    EQUIPMENT_INT(scopeFocusMotorPositionMax, setScopeFocusMotorPositionMax)
    EQUIPMENT_INT(scopeMotionRate, setScopeMotionRate)
    EQUIPMENT_BOOL(scopeReverseNS, setScopeReverseNS)
    EQUIPMENT_BOOL(scopeReverseEW, setScopeReverseEW)
    EQUIPMENT_BOOL(scopeParked, setScopeParked)
    EQUIPMENT_REAL(double, scopeParkAzm, setScopeParkAzm)
    EQUIPMENT_REAL(double, scopeParkAlt, setScopeParkAlt)
    EQUIPMENT_BOOL(scopeVexoUseAccessPoint, setScopeVexoUseAccessPoint)
    EQUIPMENT_INT(scopeQVTelescopeModel, setScopeQVTelescopeModel)
    EQUIPMENT_INT(scopeQVTrackingRate, setScopeQVTrackingRate)
    EQUIPMENT_BOOL(scopeQVTrackRAOnly, setScopeQVTrackRAOnly)
    EQUIPMENT_INT(scopeQVSlewLimitMin, setScopeQVSlewLimitMin)
    EQUIPMENT_INT(scopeQVSlewLimitMax, setScopeQVSlewLimitMax)
    EQUIPMENT_INT(scopeQVAlignmentType, setScopeQVAlignmentType)
    EQUIPMENT_BOOL(scopeQVWedgeAlignment, setScopeQVWedgeAlignment)
    EQUIPMENT_BOOL(scopeQVCordWrapEnabled, setScopeQVCordWrapEnabled)
    EQUIPMENT_BOOL(scopeQVHibernateEnabled, setScopeQVHibernateEnabled)
    EQUIPMENT_REAL(float, scopeQVHomePositionRA, setScopeQVHomePositionRA)
    EQUIPMENT_REAL(float, scopeQVHomePositionDec, setScopeQVHomePositionDec)
    EQUIPMENT_BOOL(scopeQVLumisightCalRequired, setScopeQVLumisightCalRequired)
    EQUIPMENT_BOOL(scopeQVLumisightWedgeEnabled, setScopeQVLumisightWedgeEnabled)
    EQUIPMENT_BOOL(scopeQVLumisightUsePreciseGoto, setScopeQVLumisightUsePreciseGoto)
#undef EQUIPMENT_TEXT
#undef EQUIPMENT_INT
#undef EQUIPMENT_BOOL
#undef EQUIPMENT_REAL

private:
    std::optional<std::string> optionalText(const char* key) const;
    int32_t integer(const char* key) const;
    double real(const char* key) const;
};

class EquipmentSettingsClass : public ZNPFObjectClass {
public:
    EquipmentSettingsClass();
    std::string keyForUserProfile() const override { return "equipmentSettings"; }
    List& arrayForUserProfile(UserProfile& profile) const override;
};

}  // namespace app
