#include "TelescopeDispatch.h"

#include <cmath>
#include <limits>

#include "AlpacaDriver.h"
#include "AuxMountDriver.h"
#include "CTelescope.h"
#include "DemoTelescope.h"
#include "EncoderDriver.h"
#include "HalcyonDriver.h"
#include "HttpMountDriver.h"
#include "IndiDriver.h"
#include "Lx200Driver.h"
#include "SiTechDriver.h"
#include "SkyConstants.h"
#include "StarBookDriver.h"
#include "TelescopeResults.h"
#include "TemmaDriver.h"
#include "TheSkyXDriver.h"
#include "TrekonDriver.h"

namespace {

template <typename... Args>
int NotSupported(CTelescope&, Args...)
{
    return ScopeCommandNotSupported;
}

template <typename... Args>
int Succeed(CTelescope&, Args...)
{
    return ScopeSuccess;
}

int CloseDeviceLink(CTelescope& t) { return t.closeLink(); }

int DeviceSiteAndTime(CTelescope& t, bool, double jd, double zone, double longitude, double latitude)
{
    return t.setSiteAndTime(jd, zone, longitude, latitude);
}

// The phone dock reports no position of its own: it keeps what it was last synced on.
int DockOpen(CTelescope& t)
{
    t.lastRA = t.lastDec = std::numeric_limits<double>::infinity();
    return ScopeSuccess;
}
int DockGetRaDec(CTelescope& t, double* ra, double* dec)
{
    *ra = t.lastRA;
    *dec = t.lastDec;
    return ScopeSuccess;
}
int DockSync(CTelescope& t, double ra, double dec)
{
    t.lastRA = ra;
    t.lastDec = dec;
    return ScopeSuccess;
}

int Lx200Stop(CTelescope& t) { return Lx200Move(t, 0, false); }
int Lx200TimeAndLocation(CTelescope& t, bool dst, double jd, double zone, double longitude, double latitude)
{
    if (dst) zone += kDaysPerHour;
    int result = Lx200SetSite(t, longitude, latitude, zone);
    if (result == ScopeSuccess) result = Lx200SetDateTime(t, jd, zone);
    return result;
}
int Lx200Tracking(CTelescope& t, bool on) { return t.scopeId == 4 ? Lx200SetTracking(t, on) : ScopeSuccess; }

using A = ScopeAbility;
constexpr A Y = A::Yes, N = A::No, C = A::ByCapability;

// Families whose drivers are not part of this build answer their driver operations with "not
// supported"; their rows already carry the routines that need no driver and their abilities.
// Sky Tracker (63) stores no rate: its slew-rate routine is "not supported" too.
#define NS NotSupported
#define OK Succeed
const ScopeDriverRoutines kUnknown = {NS, NS, NS, NS, NS, NS, NS, OK, OK, CloseDeviceLink};
const ScopeDriverRoutines kLx200 = {
    Lx200Open,        Lx200GetRaDec, Lx200GotoRaDec,       Lx200Stop,      Lx200SyncRaDec, Lx200Move,
    Lx200SetSlewRate, Lx200Tracking, Lx200TimeAndLocation, CloseDeviceLink};
const ScopeDriverRoutines kMagellan = {Lx200Open, Lx200GetRaDec, NS, NS, NS, NS, NS, OK, OK, CloseDeviceLink};
// Hand controls: the stop is a motion stop without directions; the time goes first with the
// plain zone and the daylight-saving flag, then the site. The model-driven variant (29) has no
// time and site of its own.
int TrekonStop(CTelescope& t) { return TrekonMove(t, 0, false); }
int TrekonModelStop(CTelescope& t) { return TrekonModelMove(t, 0, false); }
int TrekonTimeAndLocation(CTelescope& t, bool dst, double jd, double zone, double longitude, double latitude)
{
    const int result = TrekonSetDateTime(t, dst, jd, zone);
    return result == ScopeSuccess ? TrekonSetSite(t, longitude, latitude) : result;
}
const ScopeDriverRoutines kTrekon = {
    TrekonOpen, TrekonGetRaDec,        TrekonGotoRaDec, TrekonStop, TrekonSyncRaDec, TrekonMove, TrekonSetSlewRate,
    OK,         TrekonTimeAndLocation, CloseDeviceLink};
const ScopeDriverRoutines kTrekonModel = {
    TrekonModelOpen,      TrekonModelGetRaDec, TrekonModelGotoRaDec,   TrekonModelStop,
    TrekonModelSyncRaDec, TrekonModelMove,     TrekonModelSetSlewRate, OK,
    DeviceSiteAndTime,    CloseDeviceLink};
// Setting circles: encoder boxes (50-59), setting-circle computers (60, 61), ServoCAT (62, which
// only stores the slew rate) and the Sky Tracker (63, whose stop is a motion stop).
int SkyTrackerStop(CTelescope& t) { return SkyTrackerMove(t, 0, false); }
const ScopeDriverRoutines kEncoders = {
    EncoderBoxOpen, EncoderBoxGetRaDec, NS, NS, EncoderAddAlignmentReference, NS, NS, OK, OK, CloseDeviceLink};
const ScopeDriverRoutines kSettingCircles = {DscOpen, DscGetRaDec, NS, NS, DscSyncRaDec,
                                             NS,      NS,          OK, OK, CloseDeviceLink};
const ScopeDriverRoutines kServoCat = {
    DscOpen, DscGetRaDec, ServoCatGotoRaDec, ServoCatStop, DscSyncRaDec, ServoCatMove, OK, OK, OK, CloseDeviceLink};
const ScopeDriverRoutines kSkyTracker = {SkyTrackerOpen,
                                         SkyTrackerGetRaDec,
                                         SkyTrackerGotoRaDec,
                                         SkyTrackerStop,
                                         SkyTrackerSyncRaDec,
                                         SkyTrackerMove,
                                         NS,
                                         OK,
                                         OK,
                                         CloseDeviceLink};
// The Wi-Fi AUX mount keeps the slew rate on the telescope's side and the time and site in its
// own pointing model.
const ScopeDriverRoutines kWiFiAux = {AuxOpen, AuxGetRaDec, PreciseGoto,    AuxStop, AuxSyncRaDec,
                                      AuxMove, OK,          AuxSetTracking, OK,      CloseDeviceLink};
const ScopeDriverRoutines kTemma = {TemmaOpen,
                                    TemmaGetRaDec,
                                    TemmaGotoRaDec,
                                    TemmaStop,
                                    TemmaSyncRaDec,
                                    TemmaMove,
                                    OK,
                                    OK,
                                    TemmaSendTimeAndLocation,
                                    CloseDeviceLink};
// StarBook keeps no connection: opening succeeds without asking the controller.
const ScopeDriverRoutines kStarBook = {OK,
                                       StarBookGetRaDec,
                                       StarBookGotoRaDec,
                                       StarBookStop,
                                       StarBookAlign,
                                       StarBookMove,
                                       StarBookSetSpeed,
                                       OK,
                                       StarBookSendTimeAndLocation,
                                       CloseDeviceLink};
const ScopeDriverRoutines kSkyX = {SkyXOpen, SkyXGetRaDec, SkyXGotoRaDec,  SkyXStop, SkyXSyncRaDec, SkyXMove, OK,
                                   OK,       OK,           CloseDeviceLink};
const ScopeDriverRoutines kHttpMount = {
    HttpMountOpen,  HttpMountGetRaDec, HttpMountGotoRaDec, HttpMountStop, NS, HttpMountMove, OK, OK, OK,
    CloseDeviceLink};
// SiTech: the telescope keeps the slew rate; of the site and time only the latitude is sent.
int SiTechTimeAndLocation(CTelescope& t, bool, double, double, double, double latitude)
{
    return SiTechSetLatitude(t, latitude);
}
const ScopeDriverRoutines kSiTech = {
    SiTechOpen, SiTechGetRaDec,    SiTechGotoRaDec,       SiTechStop,     SiTechSyncRaDec, SiTechMove,
    OK,         SiTechSetTracking, SiTechTimeAndLocation, CloseDeviceLink};
// The smart telescope cannot be synced; it keeps the slew rate on the telescope's side.
const ScopeDriverRoutines kHalcyon = {
    HalcyonOpen, HalcyonGetRaDec, HalcyonGotoRaDec, HalcyonStop, NS, HalcyonMove, OK, OK, OK, CloseDeviceLink};
const ScopeDriverRoutines kSynScanLink = {NS, NS, NS, NS, NS, NS, OK, OK, OK, OK};
const ScopeDriverRoutines kDock = {DockOpen, DockGetRaDec, OK, OK, DockSync, OK, OK, OK, OK, OK};
const ScopeDriverRoutines kDemo = {DemoOpen, DemoGetRaDec, DemoGotoRaDec, OK, DemoSyncRaDec, OK, OK, OK, OK, DemoClose};
const ScopeDriverRoutines kAlpaca = {AlpacaOpen,        AlpacaGetRaDec, AlpacaGotoRaDec,   AlpacaStop,
                                     AlpacaSyncRaDec,   AlpacaMoveAxis, AlpacaSetSlewRate, AlpacaSetTracking,
                                     DeviceSiteAndTime, CloseDeviceLink};
// INDI: the server's mount keeps its own tracking.
const ScopeDriverRoutines kIndi = {IndiOpen,          IndiGetRaDec,   IndiGotoRaDec,   IndiStop,
                                   IndiSyncRaDec,     IndiMove,       IndiSetSlewRate, OK,
                                   DeviceSiteAndTime, CloseDeviceLink};
#undef NS
#undef OK

// Columns: identifiers, name, routines, GoTo, sync, axis motion, time and site. The abilities of
// unknown identifiers follow the identifier thresholds the screens have always used.
const ScopeFamily kFamilies[] = {
    {0, 0, "unknown", kUnknown, Y, Y, C, Y},
    {1, 20, "LX200", kLx200, Y, Y, Y, Y},
    {21, 21, "unknown", kUnknown, Y, Y, C, C},
    {22, 28, "Trekon", kTrekon, Y, Y, Y, Y},
    {29, 29, "Trekon model", kTrekonModel, Y, Y, Y, Y},
    {30, 35, "Trekon", kTrekon, Y, Y, Y, Y},
    {36, 39, "unknown", kUnknown, C, Y, C, C},
    {40, 41, "Magellan", kMagellan, C, Y, C, C},
    {42, 49, "unknown", kUnknown, C, Y, C, C},
    {50, 59, "encoder box", kEncoders, C, Y, C, C},
    {60, 61, "setting circles", kSettingCircles, C, Y, C, C},
    {62, 62, "ServoCAT", kServoCat, Y, Y, A::ByFirmware, C},
    {63, 63, "Sky Tracker", kSkyTracker, Y, Y, Y, C},
    {64, 69, "unknown", kUnknown, C, C, C, C},
    {70, 70, "Temma", kTemma, Y, Y, Y, Y},
    {71, 74, "unknown", kUnknown, C, C, C, C},
    {75, 76, "StarBook", kStarBook, Y, Y, Y, Y},
    {77, 79, "unknown", kUnknown, C, C, C, C},
    {80, 80, "SiTech", kSiTech, Y, Y, Y, Y},
    {81, 84, "unknown", kUnknown, C, C, C, C},
    {85, 85, "TheSkyX", kSkyX, Y, Y, Y, C},
    {86, 86, "unknown", kUnknown, C, C, C, C},
    {87, 87, "HTTP mount", kHttpMount, Y, C, Y, C},
    {88, 89, "unknown", kUnknown, C, C, C, C},
    {90, 90, "SynScanLink", kSynScanLink, Y, Y, Y, C},
    {91, 91, "Wi-Fi AUX", kWiFiAux, Y, Y, Y, C},
    {92, 92, "Halcyon", kHalcyon, Y, N, Y, C},
    {93, 93, "phone dock", kDock, C, C, C, C},
    {94, 95, "unknown", kUnknown, C, C, C, C},
    {96, 96, "LX200", kLx200, Y, Y, Y, Y},
    {97, 99, "unknown", kUnknown, C, C, C, C},
    {100, 100, "demo", kDemo, Y, Y, Y, Y},
    {101, 999, "unknown", kUnknown, C, C, C, C},
    {1000, 1000, "ASCOM Alpaca", kAlpaca, C, C, Y, Y},
    {1001, 1001, "INDI", kIndi, C, C, Y, Y},
    {1002, 65535, "unknown", kUnknown, C, C, C, C},
};

}  // namespace

const ScopeFamily& FindScopeFamily(uint16_t protocolId)
{
    // Binary search over the contiguous rows.
    size_t low = 0, high = std::size(kFamilies) - 1;
    while (low < high) {
        const size_t middle = (low + high + 1) / 2;
        if (kFamilies[middle].firstId <= protocolId)
            low = middle;
        else
            high = middle - 1;
    }
    return kFamilies[low];
}

const ScopeFamily* ScopeFamilies(int* count)
{
    *count = static_cast<int>(std::size(kFamilies));
    return kFamilies;
}
