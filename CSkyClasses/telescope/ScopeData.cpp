#include "ScopeData.h"

#include <algorithm>
#include <cctype>

namespace {

// Names shown as they are; the demo row, the basic encoder row, the readout labels and the
// mount names are passed through the application's string table by the screens.
const _ScopeType kScopeTypes[] = {
    {100, 1, "Demo Interface"},
    {1, 19, "Meade LX200 Classic"},
    {2, 19, "Meade LX200 GPS/ACF, LX600"},
    {3, 19, "Meade RCX, LX400"},
    {8, 19, "Meade LX850"},
    {9, 19, "Meade LS"},
    {10, 19, "Meade ETX 60-125"},
    {12, 19, "Meade LXD650, LXD750"},
    {11, 19, "Meade LXD55, LXD75, LX85"},
    {13, 19, "Meade LX65, LX80, LX90, LT"},
    {14, 19, "Meade DS2000, StarNavigator"},
    {40, 19, "Meade Magellan I"},
    {41, 19, "Meade Magellan II"},
    {22, 19, "Corvanta Trekon 6q/9q"},
    {23, 19, "Corvanta Trekon GPS/WMB/QZ"},
    {25, 19, "Corvanta Trekon/Varden KT"},
    {24, 19, "Corvanta MQJ/PTD/PTDN/PTY"},
    {26, 19, "Corvanta TDW series"},
    {91, 2, "Corvanta Wi-Fi"},
    {28, 19, "SkyWatcher SynScan"},
    {90, 2, "SkyWatcher SynScanLink"},
    {30, 19, "Orion Sirius, Sirius Pro"},
    {31, 19, "Orion Atlas, Atlas Pro"},
    {32, 19, "Orion SkyView Pro GoTo"},
    {33, 19, "Orion SkyQuest XTg, XXg"},
    {34, 19, "Orion StarSeeker"},
    {35, 19, "Orion HDX"},
    {56, 19, "Orion IntelliScope"},
    {55, 19, "Orion Sky Wizard"},
    {15, 19, "iOptron SmartStar & 8401/2"},
    {16, 19, "iOptron MiniTower & 8401/2"},
    {17, 19, "iOptron iEQ45 & 8406"},
    {18, 19, "iOptron SmartEQ/iEQ/ZEQ & 8407/8"},
    {19, 19, "iOptron CEM/iEQ Pro/AZ Mount Pro"},
    {20, 19, "iOptron CEM120/GM28"},
    {5, 19, "Astro-Physics GTO"},
    {6, 19, "Losmandy Gemini"},
    {7, 19, "Vixen SkySensor 2000"},
    {4, 19, "Pegasus NYX-101"},
    {96, 19, "ZWO AM3/AM5"},
    {75, 19, "Vixen StarBook"},
    {76, 19, "Vixen Sphinx"},
    {50, 19, "Basic Encoder System"},
    {51, 19, "Corvanta Pellimar"},
    {52, 19, "JMI NGC Max"},
    {53, 19, "Lumicon Sky Vector"},
    {57, 19, "Geoptik Nadirus"},
    {58, 19, "Takahashi Super Navigator"},
    {59, 19, "Reginato Encoder System"},
    {60, 19, "Sky Commander"},
    {61, 19, "Losmandy DSC"},
    {62, 19, "StellarCAT ServoCAT"},
    {63, 19, "Starmaster Sky Tracker"},
    {80, 19, "SiTech Controller"},
    {70, 19, "Takahashi Temma 2"},
    {85, 2, "Bisque Paramount + TheSkyX"},
    {87, 2, "Planewave + PWI4"},
    {1000, 4, "ASCOM Alpaca"},
    {1001, 8, "INDI"},
};

const _ReadoutRate kReadoutRates[] = {
    {1, "1 per second"}, {2, "2 per second"}, {3, "3 per second"},   {4, "4 per second"},
    {5, "5 per second"}, {6, "6 per second"}, {10, "10 per second"},
};

const _MountType kMountTypes[] = {
    {0, "Equatorial Push-To"},       {1, "Equatorial GoTo (Fork)"},
    {2, "Equatorial GoTo (German)"}, {3, "Alt-Az. Push-To on Equ. Platform"},
    {4, "Alt-Az. Push-To"},          {5, "Alt-Az. GoTo"},
};

std::string Lower(std::string text)
{
    for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

const _ScopeType* ScopeData::getScopeTypes() { return kScopeTypes; }
int ScopeData::numScopeTypes() { return static_cast<int>(std::size(kScopeTypes)); }
const _ReadoutRate* ScopeData::getReadoutRates() { return kReadoutRates; }
int ScopeData::numReadoutRates() { return static_cast<int>(std::size(kReadoutRates)); }
const _MountType* ScopeData::getMountTypes() { return kMountTypes; }
int ScopeData::numMountTypes() { return static_cast<int>(std::size(kMountTypes)); }

std::optional<std::string> ScopeData::getScopeName(int32_t identifier)
{
    for (const _ScopeType& row : kScopeTypes)
        if (row.identifier == identifier) return row.name;
    return std::nullopt;
}

uint32_t ScopeData::getScopeConnectionType(int32_t identifier)
{
    for (const _ScopeType& row : kScopeTypes)
        if (row.identifier == identifier) return row.connectionMask;
    return 0;
}

std::optional<std::string> ScopeData::getMountName(int32_t mountType)
{
    for (const _MountType& row : kMountTypes)
        if (row.mountType == mountType) return row.name;
    return std::nullopt;
}

std::vector<_ScopeType> ScopeData::getScopeTypesForConnectionType(uint32_t mask)
{
    std::vector<_ScopeType> rows;
    for (const _ScopeType& row : kScopeTypes)
        if (row.connectionMask & mask) rows.push_back(row);
    return rows;
}

std::vector<_ScopeType> ScopeData::getScopeTypesForManufacturerName(const std::string& text)
{
    const std::string wanted = Lower(text);
    std::vector<_ScopeType> rows;
    for (const _ScopeType& row : kScopeTypes)
        if (Lower(row.name).find(wanted) != std::string::npos) rows.push_back(row);
    return rows;
}
