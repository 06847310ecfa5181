// The constant tables of scope types (protocol identifier, connection mask, name), position
// readout rates and mount types that the telescope screens and the equipment presets use.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct _ScopeType {
    int32_t identifier;
    uint32_t connectionMask;  // 1 serial, 2 network, 4 ASCOM Alpaca, 8 INDI, 16 Wirlo adapter
    std::string name;
};

struct _ReadoutRate {
    int32_t pollsPerSecond;
    std::string label;
};

struct _MountType {
    int32_t mountType;
    std::string name;
};

class ScopeData {
public:
    static const _ScopeType* getScopeTypes();
    static int numScopeTypes();
    static const _ReadoutRate* getReadoutRates();
    static int numReadoutRates();
    static const _MountType* getMountTypes();
    static int numMountTypes();

    static std::optional<std::string> getScopeName(int32_t identifier);
    static uint32_t getScopeConnectionType(int32_t identifier);
    static std::optional<std::string> getMountName(int32_t mountType);
    static std::vector<_ScopeType> getScopeTypesForConnectionType(uint32_t mask);
    static std::vector<_ScopeType> getScopeTypesForManufacturerName(const std::string& text);
};
