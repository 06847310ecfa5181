// The library's models, known by name to the response deserializer.

#include <GlimmeraApi/GlimmeraAstrometryData.h>
#include <GlimmeraApi/GlimmeraDeviceState.h>
#include <GlimmeraApi/GlimmeraDiscovery.h>
#include <GlimmeraApi/GlimmeraDisplayMode.h>
#include <GlimmeraApi/GlimmeraErrorCode.h>
#include <GlimmeraApi/GlimmeraGain.h>
#include <GlimmeraApi/GlimmeraImageMetadata.h>
#include <GlimmeraApi/GlimmeraResponse500ErrorInfo.h>
#include <GlimmeraApi/GlimmeraResponse500SystemErrorInfo.h>
#include <GlimmeraApi/GlimmeraStatus.h>
#include <GlimmeraApi/GlimmeraStatusAstrometry.h>
#include <GlimmeraApi/GlimmeraStatusCalibration.h>
#include <GlimmeraApi/GlimmeraStatusCamera.h>
#include <GlimmeraApi/GlimmeraStatusDisplay.h>
#include <GlimmeraApi/GlimmeraStatusLocale.h>
#include <GlimmeraApi/GlimmeraStatusSdCard.h>
#include <GlimmeraApi/GlimmeraSystemStatus.h>
#include <GlimmeraApi/GlimmeraSystemStatusSystem.h>
#include <GlimmeraApi/GlimmeraSystemStatusWifi.h>
#include <GlimmeraApi/GlimmeraSystemUpdateInfo.h>
#include <GlimmeraApi/GlimmeraSystemUpdateState.h>
#include <GlimmeraApi/GlimmeraSystemUpdateStatus.h>
#include <GlimmeraApi/GlimmeraVisibleNetwork.h>
#include <GlimmeraApi/GlimmeraWifiBand.h>
#include <GlimmeraApi/GlimmeraWifiSecurity.h>

#include <map>

void GlimmeraRegisterLibraryModels(std::map<std::string, GlimmeraObject::Factory>& registry)
{
    registry["GlimmeraAstrometryData"] = [] { return std::make_shared<GlimmeraAstrometryData>(); };
    registry["GlimmeraDeviceState"] = [] { return std::make_shared<GlimmeraDeviceState>(); };
    registry["GlimmeraDiscovery"] = [] { return std::make_shared<GlimmeraDiscovery>(); };
    registry["GlimmeraDisplayMode"] = [] { return std::make_shared<GlimmeraDisplayMode>(); };
    registry["GlimmeraErrorCode"] = [] { return std::make_shared<GlimmeraErrorCode>(); };
    registry["GlimmeraGain"] = [] { return std::make_shared<GlimmeraGain>(); };
    registry["GlimmeraImageMetadata"] = [] { return std::make_shared<GlimmeraImageMetadata>(); };
    registry["GlimmeraResponse500ErrorInfo"] = [] { return std::make_shared<GlimmeraResponse500ErrorInfo>(); };
    registry["GlimmeraResponse500SystemErrorInfo"] = [] {
        return std::make_shared<GlimmeraResponse500SystemErrorInfo>();
    };
    registry["GlimmeraStatus"] = [] { return std::make_shared<GlimmeraStatus>(); };
    registry["GlimmeraStatusAstrometry"] = [] { return std::make_shared<GlimmeraStatusAstrometry>(); };
    registry["GlimmeraStatusCalibration"] = [] { return std::make_shared<GlimmeraStatusCalibration>(); };
    registry["GlimmeraStatusCamera"] = [] { return std::make_shared<GlimmeraStatusCamera>(); };
    registry["GlimmeraStatusDisplay"] = [] { return std::make_shared<GlimmeraStatusDisplay>(); };
    registry["GlimmeraStatusLocale"] = [] { return std::make_shared<GlimmeraStatusLocale>(); };
    registry["GlimmeraStatusSdCard"] = [] { return std::make_shared<GlimmeraStatusSdCard>(); };
    registry["GlimmeraSystemStatus"] = [] { return std::make_shared<GlimmeraSystemStatus>(); };
    registry["GlimmeraSystemStatusSystem"] = [] { return std::make_shared<GlimmeraSystemStatusSystem>(); };
    registry["GlimmeraSystemStatusWifi"] = [] { return std::make_shared<GlimmeraSystemStatusWifi>(); };
    registry["GlimmeraSystemUpdateInfo"] = [] { return std::make_shared<GlimmeraSystemUpdateInfo>(); };
    registry["GlimmeraSystemUpdateState"] = [] { return std::make_shared<GlimmeraSystemUpdateState>(); };
    registry["GlimmeraSystemUpdateStatus"] = [] { return std::make_shared<GlimmeraSystemUpdateStatus>(); };
    registry["GlimmeraVisibleNetwork"] = [] { return std::make_shared<GlimmeraVisibleNetwork>(); };
    registry["GlimmeraWifiBand"] = [] { return std::make_shared<GlimmeraWifiBand>(); };
    registry["GlimmeraWifiSecurity"] = [] { return std::make_shared<GlimmeraWifiSecurity>(); };
}
