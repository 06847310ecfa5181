// The AUX command object: one AUX command at a time through the telescope's device link, with the
// time-out and tries each command needs, and one wrapper per command of the bus's devices (the
// two axis motors, the focus motor, the camera and autoguider, power, charge port, lights and the
// Wi-Fi module's own settings). A wrapper returns true when a valid reply with the expected data
// count came back. Made on the stack for one operation; it keeps the last reply.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "AuxRecv.h"

class CTelescope;

// AUX device identifiers.
enum : uint8_t {
    AuxAzmMotor = 0x10,
    AuxAltMotor = 0x11,
    AuxFocusMotor = 0x12,
    AuxApplication = 0x20,
    AuxCamera = 0xB4,
    AuxWiFiModule = 0xB5,
    AuxPower = 0xB6,
    AuxChargePort = 0xB7,
    AuxGuider = 0xB9,
    AuxLights = 0xBF,
};

// The module's station settings as the Wi-Fi module screens exchange them; zero-terminated.
struct CorvantaWiFiModuleConfig {
    char ssid[100];
    char pass[100];
    char dcpass[100];
};

// The one block buffer that receives the camera's star list (1024 bytes).
uint8_t* AuxBlockBuffer();

// Axis angles and the motors' 24-bit counts (2^24 per revolution).
uint32_t AuxAngleToCounts(double radians);  // rounded, wrapped into 0 .. 2^24 - 1
double AuxCountsToAngle(uint32_t counts);

// The autoguider's status (command 35).
struct AuxGuiderStatus {
    double level = 0;  // byte 2 / 100, not used by the callers
    double raError = 0, decError = 0;
    int calibrating = 2;  // 1 calibrating, else 2
    int guideStars = 0;
    int quality = 0;
    bool guiding = false;
};

class WiFly {
public:
    explicit WiFly(CTelescope& telescope) : telescope_(telescope) {}
    virtual ~WiFly() = default;
    WiFly(const WiFly&) = delete;
    WiFly& operator=(const WiFly&) = delete;

    // One command with its time-out and tries; the last exchange's result. The kept reply is the
    // one of the last try (none when it failed).
    int sendCommand(uint8_t destination, uint8_t command, const uint8_t* data, size_t count);
    const AuxRecv* reply() const { return reply_.get(); }

    // Motors (device 16 or 17).
    bool getPosition(uint8_t axis, uint32_t& position);
    bool gotoFast(uint8_t axis, uint32_t position);
    bool setPosition(uint8_t axis, uint32_t position);
    bool getModel(int& model);
    bool setTrackingRate(uint8_t axis, double arcsecPerSecond);
    bool setTrackingRateCode(uint8_t axis, bool negative, int code);
    bool levelStart(uint8_t axis);
    bool setBacklash(uint8_t axis, bool positive, int value);
    bool levelDone(uint8_t axis, bool& done);
    bool slewDone(uint8_t axis, bool& done);
    bool gotoSlow(uint8_t axis, uint32_t position);
    bool getRaLimit(bool maximum, int& degrees);
    bool setRaLimit(bool maximum, int degrees);
    bool getRaLimitsEnabled(bool& enabled);
    bool setRaLimitsEnabled(bool enabled);
    bool setCustomRate9(uint8_t axis, int value);
    bool getCustomRate9(int& value, int& maximum);
    bool setCustomRate9Enabled(uint8_t axis, bool enabled);
    bool getCustomRate9Enabled(bool& enabled);
    bool move(uint8_t axis, bool positive, int rate);
    bool enableCordWrap(uint8_t axis, bool enable);
    bool setCordWrapPosition(uint8_t axis, uint32_t position);
    bool getBacklash(uint8_t axis, bool positive, int& value);
    bool setGuideRate(uint8_t axis, int percent);
    bool getGuideRate(uint8_t axis, int& percent);
    bool getApproach(uint8_t axis, bool& reverse);
    bool setApproach(uint8_t axis, bool reverse);
    bool getVersion(uint8_t device, int& major, int& minor, int& build);

    // Focus motor (device 18).
    bool focuserCalibrate(bool start);
    bool focuserGetCalibration(int& percent);
    bool focuserGetLimits(int32_t& minimum, int32_t& maximum);

    // Camera (180) and autoguider (185).
    bool cameraSetCenter(int32_t x, int32_t y);
    bool cameraGetCenter(int32_t& x, int32_t& y);
    bool cameraCapture(int n);
    // stars receives count x 8 bytes from the block buffer (at most capacity bytes).
    bool cameraGetStars(int& count, uint8_t* stars, size_t capacity);
    bool cameraProcess(int n);
    bool cameraStop();
    bool guiderStartSolve();
    bool guiderGetSolution(int& status, float& ra, float& dec);
    bool guiderSolveNear(float ra, float dec);
    bool guiderGetSolveStatus(int& status);
    bool guiderGetState(uint32_t& state);
    bool guiderConvert(float a, float b, double angleDegrees, float& outA, float& outB);
    bool guiderIsCalibrated(bool& calibrated);
    bool guiderSetTracking(int mode, bool sign, bool equatorial);
    bool guiderGetStatus(AuxGuiderStatus& status);
    bool guiderSetLocation(float latitude, float longitude);
    bool guiderSetTime(double wallClockMs);
    bool guiderGetRoll(float& roll);
    bool guiderGetMode(int& mode);

    // Power, charge port and lighting.
    bool getBatteryStatus(int& charger, int& level, double& volts);
    bool getMaxCurrent(double& amperes);
    bool setMaxCurrent(double amperes);
    bool getChargePortMode(bool& on);
    bool setChargePortMode(bool on);
    bool getLightLevel(int channel, int& level);
    bool setLightLevel(int channel, int level);

    // Text settings in chunks (3000 ms, three tries per chunk).
    bool readString(uint8_t device, uint8_t command, char* buffer, size_t size);
    bool writeString(uint8_t device, uint8_t command, const char* text, size_t maxSize);
    bool readModuleConfig(CorvantaWiFiModuleConfig& config);
    bool writeModuleConfig(const CorvantaWiFiModuleConfig& config);

private:
    // True when the kept reply is valid and (count >= 0) carries exactly count data bytes.
    bool replied(int count = -1) const;
    bool send(uint8_t destination, uint8_t command, std::initializer_list<uint8_t> data = {});
    bool sendPosition(uint8_t axis, uint8_t command, uint32_t position);
    int exchangeOnce(uint8_t destination, uint8_t command, const uint8_t* data, size_t count, uint32_t timeoutMs);

    CTelescope& telescope_;
    std::unique_ptr<AuxRecv> reply_;
};
