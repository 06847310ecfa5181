// The one telescope of the application: the observing site and time with the matrices that turn
// J2000 positions into the equator of date, the horizon and the mount's axes; the last position
// read; the GoTo target; the motion state; and every mount operation, dispatched on the scope
// protocol identifier through one table of protocol families (TelescopeDispatch.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "AlignmentReferences.h"
#include "CDevice.h"
#include "SkyMath.h"
#include "WebSocketClient.h"

struct TelescopeField {
    float width = 0, height = 0, offsetX = 0, offsetY = 0;  // radians
    char label[256] = {};
    float red = 0, green = 0, blue = 0;
    double rotationAngle = 0;
    int32_t rotationCoords = 0;
};

class CTelescope : public CDevice {
public:
    CTelescope();
    ~CTelescope() override;

    // Site and time.
    void setSite(double longitude, double latitude, double timeZoneDays);
    void setJulianDate(double jd);

    // Conversions: right ascension or azimuth first, radians.
    void dateToJ2000(double ra, double dec, double* outRa, double* outDec) const;
    void j2000ToDate(double ra, double dec, double* outRa, double* outDec) const;
    void horizonToJ2000(double azimuth, double altitude, double* outRa, double* outDec) const;
    void j2000ToHorizon(double ra, double dec, double* outAzimuth, double* outAltitude) const;
    void horizonToDate(double azimuth, double altitude, double* outRa, double* outDec) const;
    void dateToHorizon(double ra, double dec, double* outAzimuth, double* outAltitude) const;
    void j2000ToMountAxes(double ra, double dec, double* outAxis1, double* outAxis2) const;
    void mountAxesToJ2000(double axis1, double axis2, double* outRa, double* outDec) const;

    // Mount operations: 0 or a telescope result code (TelescopeResults.h).
    int open(const char* logPath, const void* handshake);
    int close();
    int getRaDec(double* ra, double* dec);
    int gotoRaDec(double ra, double dec);
    int stop();
    int syncRaDec(double ra, double dec);
    int move(int directions, bool on);
    int setSlewRate(int rate);
    int setTracking(bool on);
    int sendTimeAndLocation(bool daylightSaving, double jd, double timeZoneDays, double longitude, double latitude);

    void getLastRaDec(double* ra, double* dec) const;
    void setGotoTarget(double ra, double dec);
    void setGotoTargetAhead(double ra, double dec);
    int alignmentPointCount() const { return alignmentCount; }
    void resetAlignment();
    int32_t raEncoderTicksPerRev() const;
    void setRaEncoderTicksPerRev(int32_t ticks);
    int32_t decEncoderTicksPerRev() const;
    void setDecEncoderTicksPerRev(int32_t ticks);

    // Capabilities for the screens.
    bool canGoto() const;
    bool canSync() const;
    bool canMoveAxes() const;
    bool canSetTimeAndLocation() const;
    bool canSetAxisRate() const;
    bool hasFocuser() const;

    // Direction bits of manual motion.
    enum : int { North = 1, South = 2, East = 4, West = 8 };

    double longitude = 0, latitude = 0;
    double timeZone = 0;
    uint16_t scopeId = 0;
    uint16_t mountType = 1;
    uint16_t readoutRate = 4;
    double alpacaAxisRates[2][5] = {};
    uint32_t alpacaOfDate = 1;
    TelescopeField telescopeFields[10];
    // Telescope on the chart: the field drawn around the GoTo target (width 0 or less: none).
    TelescopeField targetField;
    bool drawCrosshairs = true, drawCardinalDirections = true;
    bool markerExtra = false;
    uint16_t slewRate = 4;
    uint16_t motionFlags = 0;
    double julianDate = 2451545.0;
    double siderealTime = 0;
    Matrix3 precessionMatrix{};
    Matrix3 horizonMatrix{};
    double lastReadTime = 0, previousReadTime = 0;
    double lastRA = 0, lastDec = 0;
    double targetAheadRA = 0, targetAheadDec = 0;
    double targetRA = 0, targetDec = 0;
    double syncRA = 0, syncDec = 0;
    bool aligned = false;
    bool isSlewing = false;
    bool tracking = false;
    int32_t raEncoderTicks = 0, decEncoderTicks = 0;
    int32_t raEncoderTicksGoto = 0, decEncoderTicksGoto = 0;
    int32_t alignmentCount = 0;
    int32_t wifiModuleType = -1;

    // LX200 family: coordinate precision of the mount and the software sync offset (radians of
    // date) of the mounts that cannot sync themselves.
    bool lx200HighPrecision = false;
    double syncOffsetRA = 0, syncOffsetDec = 0;

    // Pointing model of the mounts that report raw axis counts (encoder boxes, push-to SiTech
    // controllers, the model-driven hand control): the model, its alignment references, the raw
    // readings (axis 2 longitude-like, axis 1 latitude-like) of the last position read, and the
    // sync that adds a reference. resetAlignment empties the references and zeroes the model.
    PointingModel pointingModel{};
    AlignmentReferences alignmentReferences{};
    int32_t rawAxis2Reading = 0, rawAxis1Reading = 0;
    // Adds the J2000 target as a reference at the current raw readings and refits the model:
    // 0, -206, -207 or -208.
    int addAlignmentReference(PointingSyncDriver driver, double ra, double dec);
    // While no reference exists: a model of the encoder ticks alone (scales only).
    void initPointingModelFromTicks();
    // The J2000 position of the current raw readings through the model.
    void rawReadingsToJ2000(double* ra, double* dec) const;

    // SiTech controller: equatorial flag (set at open), the motor targets of the last GoTo, and
    // the J2000 target of a long GoTo that is repeated once the motors come within 1 degree.
    bool siTechEquatorial = false;
    int32_t siTechTargetX = 0, siTechTargetY = 0;
    bool siTechRefinePending = false;
    double siTechRefineRA = 0, siTechRefineDec = 0;

    // Hand-control driver: the fixed rate of the direction buttons (0 to 9), the tracking mode
    // read with "t" (-1 while not read); the model-driven variant's axis rates last sent
    // (arcseconds per second, axis 0 azimuth or right ascension) and its last rate update (ms).
    int32_t trekonFixedRate = 9;
    int32_t trekonTrackingMode = -1;
    double trekonAxisRates[2] = {0, 0};
    double trekonRateUpdateMs = 0;

    // Focus motor of the Wi-Fi AUX mount (AuxFocuser.h): the target of the last move (counts),
    // the calibration and move state, and the earliest time of the next poll (wall-clock ms).
    int32_t auxFocuserTarget = 0;
    uint8_t auxFocuserCalibrating = 0, auxFocuserMoving = 0, auxFocuserSlewDone = 0, auxFocuserSecondLeg = 0;
    double auxFocuserNextPollMs = 0;

    // Temma: the side of the pier the mount works from, 'W' or 'E' ('W' after open).
    char temmaSide = 'W';

    // Smart-telescope WebSocket link (CTelescopeWebSocket.cpp). The listeners run on the
    // socket's own thread; set them before OpenTelescopeWebSocket.
    int OpenTelescopeWebSocket();
    int closeTelescopeWebSocket();
    int closeLink();  // the WebSocket when one exists, else the device link
    std::unique_ptr<net::WebSocketClient> webSocket;
    std::string webSocketURL;
    bool halcyonReadOnly = false;
    std::string timeZoneName;
    std::function<void(const net::WebSocketOpenInfo&)> onOpen;
    std::function<void(const net::WebSocketCloseInfo&)> onClose;
    std::function<void(int result, const net::WebSocketErrorInfo&)> onError;
    std::function<void(const std::string&)> onMessage;
    // Each parsed smart-telescope message (HalcyonClient.h), on the socket's thread: message type,
    // device number, command id, error code, the error's text and the message's JSON text.
    std::function<void(int type, int source, int command, int errorCode, const std::string& errorText,
                       const std::string& json)>
        onHalcyonMessage;

private:
    bool usesGotoEncoderPair() const;
};
