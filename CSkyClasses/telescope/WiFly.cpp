/*
 * Speaks the AUX bus commands of the motors, focuser, camera, guider, power, lights and Wi-Fi
 * module, turning values into payload bytes and replies into values. Methods send through
 * sendCommand, which adds retries around exchangeOnce; the string transfers call exchangeOnce
 * directly with retries of their own. Each exchange replaces reply_, so a method checks it with
 * replied and copies its values out before the next command. Multi-byte fields go high byte first,
 * except the camera's centre coordinates, which go low byte first.
 */
#include "WiFly.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "AuxReplyReader.h"
#include "AuxSend.h"
#include "CTelescope.h"
#include "SkyConstants.h"
#include "TelescopeResults.h"

namespace {

// 2 to the 24th: a full turn fills the three position bytes exactly, so wrapping a position is the
// same as keeping its low 24 bits.
constexpr double kCountsPerRevolution = 16777216.0;
constexpr uint32_t kTextTimeoutMs = 3000;
// Brightness bytes of the lighting levels 0 to 10.
constexpr uint8_t kLightBrightness[11] = {0, 8, 12, 17, 25, 37, 55, 80, 119, 174, 255};

// Takes up to four bytes, the first being the highest: 01 02 03 gives 0x010203, or 66051.
uint32_t BigEndian(const uint8_t* p, int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; i++) value = value << 8 | p[i];
    return value;
}

// The top byte is widened to unsigned before the shift, so a set high bit does not run into an
// int's sign.
uint32_t LittleEndian32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// Sends the float's IEEE bit pattern, high byte first: 1.0 becomes 3F 80 00 00. GetFloat is the
// inverse.
void PutFloat(uint8_t* p, float value)
{
    uint32_t bits;
    memcpy(&bits, &value, 4);
    for (int i = 0; i < 4; i++) p[i] = static_cast<uint8_t>(bits >> (24 - 8 * i));
}

float GetFloat(const uint8_t* p)
{
    const uint32_t bits = BigEndian(p, 4);
    float value;
    memcpy(&value, &bits, 4);
    return value;
}

void PutLittle32(uint8_t* p, int32_t value)
{
    // Shifting the unsigned form gives the two's complement bytes of negative values: -2 becomes
    // FE FF FF FF.
    for (int i = 0; i < 4; i++) p[i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
}

}  // namespace

// One buffer serves all WiFly objects and is handed to each exchange, so block data must be copied
// out before the next command.
uint8_t* AuxBlockBuffer()
{
    static uint8_t buffer[AuxReplyReader::kBulkSize];
    return buffer;
}

// Using floor brings negative angles into 0 to 16777215 as well: a quarter turn backwards is
// -4194304 counts and becomes 12582912. An angle that rounds up to a full turn becomes 0.
uint32_t AuxAngleToCounts(double radians)
{
    const double counts = std::round(radians * kCountsPerRevolution / kTwoPiFull);
    const double wrapped = counts - std::floor(counts / kCountsPerRevolution) * kCountsPerRevolution;
    return static_cast<uint32_t>(wrapped) & 0xFFFFFF;
}

// Bits above the low 24 are ignored; 0x400000 is a quarter turn.
double AuxCountsToAngle(uint32_t counts) { return (counts & 0xFFFFFF) * kTwoPiFull / kCountsPerRevolution; }

int WiFly::exchangeOnce(uint8_t destination, uint8_t command, const uint8_t* data, size_t count, uint32_t timeoutMs)
{
    const AuxSend request(command, count, data, AuxApplication, destination);
    // Cleared before the exchange and again on failure, so that replied cannot accept an answer to
    // an earlier command.
    reply_.reset();
    const int result = telescope_.auxTransact(request, reply_, AuxBlockBuffer(), timeoutMs);
    if (result != ScopeSuccess) reply_.reset();
    return result;
}

// Only a failed exchange is repeated; a valid reply of unexpected length is left for the caller to
// refuse. A command may reach the device more than once when its reply is lost. In the worst case
// a camera command blocks for three times 6.5 s, or 19.5 s.
int WiFly::sendCommand(uint8_t destination, uint8_t command, const uint8_t* data, size_t count)
{
    uint32_t timeout = telescope_.wifiModuleType == 2 ? 150 : 3000;
    // Camera commands get the longest wait, except 254, the version query, which keeps the
    // ordinary one.
    if (destination == AuxCamera && command != 254) timeout = 6500;
    // Command 1 gets a single try whatever the destination: it reads a motor's position but starts
    // a solve on the guider.
    const int tries = command == 1 ? 1 : 3;
    int result = ScopeTimedOut;
    for (int i = 0; i < tries; i++) {
        result = exchangeOnce(destination, command, data, count, timeout);
        if (result == ScopeSuccess) break;
    }
    return result;
}

// A negative count accepts a valid reply of any length. Callers read reply bytes only after this
// has returned true.
bool WiFly::replied(int count) const { return reply_ && reply_->valid && (count < 0 || reply_->dataCount == count); }

bool WiFly::send(uint8_t destination, uint8_t command, std::initializer_list<uint8_t> data)
{
    // The result code can be ignored here because a failed exchange leaves reply_ empty, which
    // replied reports as false.
    sendCommand(destination, command, data.begin(), data.size());
    return replied();
}

// Sends the low 24 bits, high byte first: 0x123456 goes as 12 34 56. Rates use the same layout.
bool WiFly::sendPosition(uint8_t axis, uint8_t command, uint32_t position)
{
    return send(
        axis, command,
        {static_cast<uint8_t>(position >> 16), static_cast<uint8_t>(position >> 8), static_cast<uint8_t>(position)});
}

bool WiFly::getPosition(uint8_t axis, uint32_t& position)
{
    sendCommand(axis, 1, nullptr, 0);
    if (!replied(3)) return false;
    position = BigEndian(reply_->data(), 3);
    return true;
}

// True means that the command was answered, not that the axis has arrived; slewDone asks for that.
bool WiFly::gotoFast(uint8_t axis, uint32_t position) { return sendPosition(axis, 2, position); }
bool WiFly::setPosition(uint8_t axis, uint32_t position) { return sendPosition(axis, 4, position); }
bool WiFly::gotoSlow(uint8_t axis, uint32_t position) { return sendPosition(axis, 23, position); }
bool WiFly::setCordWrapPosition(uint8_t axis, uint32_t position) { return sendPosition(axis, 58, position); }

bool WiFly::getModel(int& model)
{
    sendCommand(AuxAzmMotor, 5, nullptr, 0);
    if (!replied(2)) return false;
    model = reply_->data()[0];
    return true;
}

bool WiFly::setTrackingRate(uint8_t axis, double arcsecPerSecond)
{
    // The rate goes as a magnitude in 1/1024 arcsecond per second, with the direction in the
    // command number: 15.041 becomes 15402 under command 6, and -15.041 the same under 7. The cap
    // keeps it within 24 bits, about 16384 arcseconds per second.
    const double scaled = std::min(std::round(std::fabs(arcsecPerSecond) * 1024.0), 16777215.0);
    return sendPosition(axis, arcsecPerSecond < 0 ? 7 : 6, static_cast<uint32_t>(scaled));
}

// Uses the same two commands as setTrackingRate, but with two data bytes in place of three. Code 0
// goes as FF FF, code 1 as FF FE.
bool WiFly::setTrackingRateCode(uint8_t axis, bool negative, int code)
{
    return send(axis, negative ? 7 : 6, {0xFF, static_cast<uint8_t>(0xFF - code)});
}

bool WiFly::levelStart(uint8_t axis) { return send(axis, 11); }

bool WiFly::setBacklash(uint8_t axis, bool positive, int value)
{
    // Values outside 0 to 99 are refused before anything is sent.
    if (value < 0 || value >= 100) return false;
    return send(axis, positive ? 16 : 17, {static_cast<uint8_t>(value)});
}

// The result tells whether the device answered and done what it said; done is not touched when the
// result is false.
bool WiFly::levelDone(uint8_t axis, bool& done)
{
    sendCommand(axis, 18, nullptr, 0);
    if (!replied(1)) return false;
    done = reply_->data()[0] != 0;
    return true;
}

bool WiFly::slewDone(uint8_t axis, bool& done)
{
    sendCommand(axis, 19, nullptr, 0);
    if (!replied(1)) return false;
    done = reply_->data()[0] != 0;
    return true;
}

bool WiFly::getRaLimit(bool maximum, int& degrees)
{
    sendCommand(AuxAzmMotor, maximum ? 29 : 28, nullptr, 0);
    int value;
    // The reply comes in two forms. Four bytes give the limit and the count that stands for 90
    // degrees: 0x2000 over 0x4000 is 45 degrees. A single byte counts steps of 2 degrees.
    if (replied(4)) {
        const uint8_t* d = reply_->data();
        const int scale = d[2] * 256 + d[3];
        // A zero scale would divide by zero, so the reply is refused.
        if (scale == 0) return false;
        value = static_cast<int>(std::lround((d[0] * 256 + d[1]) * 90.0 / scale));
    } else if (replied(1)) {
        value = reply_->data()[0] * 2;
    } else {
        return false;
    }
    // The maximum is stored as its distance from 180, so a raw 45 means 135 degrees. The minimum
    // is stored as 0 to 360, and readings above 270 are the negative ones: 350 means -10.
    if (maximum)
        value = 180 - value;
    else if (value > 270)
        value -= 360;
    degrees = value;
    return true;
}

// Asks for the current limit first, because the form of that reply tells which scale the motor
// uses.
bool WiFly::setRaLimit(bool maximum, int degrees)
{
    sendCommand(AuxAzmMotor, maximum ? 29 : 28, nullptr, 0);
    int scale = 0;
    // In the one-byte form 128 units make a degree, so the high byte counts 2-degree steps: 100
    // degrees is 12800, or 0x3200, whose high byte 50 reads back as 100.
    if (replied(1))
        scale = 128;
    else if (replied(4))
        scale = (reply_->data()[2] * 256 + reply_->data()[3]) / 90;
    // The inverse of the mapping in getRaLimit. A minimum of -10 becomes 350; with a four-byte
    // scale of 0x4000 per 90 degrees, 182 units a degree, it goes as 63700, which still fits 16
    // bits.
    const int angle = maximum ? 180 - degrees : (degrees < 0 ? degrees + 360 : degrees);
    const auto value = static_cast<uint16_t>(scale * angle);
    return send(AuxAzmMotor, maximum ? 27 : 26, {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)});
}

bool WiFly::getRaLimitsEnabled(bool& enabled)
{
    sendCommand(AuxAzmMotor, 30, nullptr, 0);
    if (!replied(1)) return false;
    enabled = reply_->data()[0] != 0;
    return true;
}

bool WiFly::setRaLimitsEnabled(bool enabled) { return send(AuxAzmMotor, 31, {static_cast<uint8_t>(enabled)}); }

bool WiFly::setCustomRate9(uint8_t axis, int value)
{
    return send(axis, 32, {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)});
}

bool WiFly::getCustomRate9(int& value, int& maximum)
{
    sendCommand(AuxAzmMotor, 33, nullptr, 0);
    if (!replied(4)) return false;
    // Two 16-bit numbers in one reply, the current value before the largest allowed.
    value = static_cast<int>(BigEndian(reply_->data(), 2));
    maximum = static_cast<int>(BigEndian(reply_->data() + 2, 2));
    return true;
}

bool WiFly::setCustomRate9Enabled(uint8_t axis, bool enabled)
{
    return send(axis, 34, {static_cast<uint8_t>(enabled)});
}

bool WiFly::getCustomRate9Enabled(bool& enabled)
{
    sendCommand(AuxAzmMotor, 35, nullptr, 0);
    if (!replied(1)) return false;
    enabled = reply_->data()[0] != 0;
    return true;
}

bool WiFly::move(uint8_t axis, bool positive, int rate)
{
    // The direction is in the command number and the rate is a magnitude, so a negative rate
    // becomes 0 and does not reverse the axis; 12 becomes 9.
    return send(axis, positive ? 36 : 37, {static_cast<uint8_t>(std::clamp(rate, 0, 9))});
}

bool WiFly::enableCordWrap(uint8_t axis, bool enable) { return send(axis, enable ? 56 : 57); }

bool WiFly::getBacklash(uint8_t axis, bool positive, int& value)
{
    sendCommand(axis, positive ? 64 : 65, nullptr, 0);
    if (!replied(1)) return false;
    value = reply_->data()[0];
    return true;
}

bool WiFly::setGuideRate(uint8_t axis, int percent)
{
    // Maps 0 to 99 percent onto the full byte: 50 percent becomes 129, and getGuideRate turns 129
    // back into 50. The byte steps are finer than one percent, so percentages in this range
    // survive the round trip.
    return send(axis, 70, {static_cast<uint8_t>(std::clamp<long>(std::lround(percent * 255.0 / 99.0), 0, 255))});
}

bool WiFly::getGuideRate(uint8_t axis, int& percent)
{
    sendCommand(axis, 71, nullptr, 0);
    if (!replied(1)) return false;
    percent = static_cast<int>(std::lround(reply_->data()[0] * 99.0 / 255.0));
    return true;
}

bool WiFly::getApproach(uint8_t axis, bool& reverse)
{
    sendCommand(axis, 252, nullptr, 0);
    if (!replied(1)) return false;
    reverse = reply_->data()[0] != 0;
    return true;
}

bool WiFly::setApproach(uint8_t axis, bool reverse) { return send(axis, 253, {static_cast<uint8_t>(reverse)}); }

bool WiFly::getVersion(uint8_t device, int& major, int& minor, int& build)
{
    sendCommand(device, 254, nullptr, 0);
    // Devices answer with two or four bytes; the short form carries no build number, and build is
    // then 0.
    if (!replied(2) && !replied(4)) return false;
    major = reply_->data()[0];
    minor = reply_->data()[1];
    build = reply_->dataCount == 4 ? static_cast<int>(BigEndian(reply_->data() + 2, 2)) : 0;
    return true;
}

bool WiFly::focuserCalibrate(bool start) { return send(AuxFocusMotor, 42, {static_cast<uint8_t>(start)}); }

bool WiFly::focuserGetCalibration(int& percent)
{
    sendCommand(AuxFocusMotor, 43, nullptr, 0);
    if (!replied() || reply_->dataCount < 1) return false;
    const uint8_t* d = reply_->data();
    // A single byte, or a nonzero first byte, says only finished or not, hence 100 or 0. Otherwise
    // the second byte counts steps of which twelve make 100 percent: the multiplication and shift
    // scale it by about 8.3336, so 6 gives 50 and 12 gives 100. The factor lies just above 100/12
    // so that truncation does not yield 99.
    if (reply_->dataCount == 1 || d[0] != 0)
        percent = d[0] != 0 ? 100 : 0;
    else
        percent = static_cast<int>((d[1] * 1092300u) >> 17);
    return true;
}

bool WiFly::focuserGetLimits(int32_t& minimum, int32_t& maximum)
{
    sendCommand(AuxFocusMotor, 44, nullptr, 0);
    if (!replied() || reply_->dataCount < 8) {
        // Unlike the getters that leave their outputs alone, a failure here sets both limits to 0.
        minimum = maximum = 0;
        return false;
    }
    minimum = static_cast<int32_t>(BigEndian(reply_->data(), 4));
    maximum = static_cast<int32_t>(BigEndian(reply_->data() + 4, 4));
    return true;
}

bool WiFly::cameraSetCenter(int32_t x, int32_t y)
{
    // The ninth byte stays zero after the two 4-byte coordinates.
    uint8_t data[9] = {};
    PutLittle32(data, x);
    PutLittle32(data + 4, y);
    sendCommand(AuxCamera, 62, data, sizeof data);
    return replied();
}

bool WiFly::cameraGetCenter(int32_t& x, int32_t& y)
{
    // reply_ may be read after a true send, because send has already checked that it holds a valid
    // reply.
    if (!send(AuxCamera, 63, {0}) || reply_->dataCount != 8) return false;
    x = static_cast<int32_t>(LittleEndian32(reply_->data()));
    y = static_cast<int32_t>(LittleEndian32(reply_->data() + 4));
    return true;
}

bool WiFly::cameraCapture(int n)
{
    // Only n varies, clamped to 0 to 6; the two bytes before it are fixed.
    return send(AuxCamera, 144, {0x03, 0xE8, static_cast<uint8_t>(std::clamp(n, 0, 6))});
}

bool WiFly::cameraGetStars(int& count, uint8_t* stars, size_t capacity)
{
    sendCommand(AuxCamera, 146, nullptr, 0);
    if (!replied(2)) return false;
    const uint8_t flags = reply_->data()[0];
    // Both flag bits must be set before the star data is used; one of them alone is not enough.
    if ((flags & 0x09) != 0x09) return false;
    // The count comes from the wire: its records must lie inside the block and the caller's buffer.
    const size_t bytes = static_cast<size_t>(reply_->data()[1]) * 8;
    if (bytes > AuxReplyReader::kBulkSize || bytes > capacity) return false;
    count = reply_->data()[1];
    // The reply itself holds only flags and count, while the 8-byte star records arrive in the
    // shared block. They are copied now because the next exchange reuses it.
    if (bytes > 0) memcpy(stars, AuxBlockBuffer(), bytes);
    return true;
}

bool WiFly::cameraProcess(int n) { return send(AuxCamera, 148, {static_cast<uint8_t>(std::clamp(n, 0, 6))}); }
bool WiFly::cameraStop() { return send(AuxCamera, 159); }
bool WiFly::guiderStartSolve() { return send(AuxGuider, 1); }

bool WiFly::guiderGetSolution(int& status, float& ra, float& dec)
{
    sendCommand(AuxGuider, 2, nullptr, 0);
    if (!replied(9)) return false;
    // Status codes above 7 are folded into 0. A true result means only that a reply came, so
    // callers must look at status before using the coordinates.
    status = reply_->data()[0] > 7 ? 0 : reply_->data()[0];
    ra = GetFloat(reply_->data() + 1);
    dec = GetFloat(reply_->data() + 5);
    return true;
}

bool WiFly::guiderSolveNear(float ra, float dec)
{
    uint8_t data[8];
    PutFloat(data, ra);
    PutFloat(data + 4, dec);
    sendCommand(AuxGuider, 3, data, sizeof data);
    return replied();
}

bool WiFly::guiderGetSolveStatus(int& status)
{
    sendCommand(AuxGuider, 4, nullptr, 0);
    if (!replied(5)) return false;
    status = reply_->data()[0] > 7 ? 0 : reply_->data()[0];
    return true;
}

bool WiFly::guiderGetState(uint32_t& state)
{
    sendCommand(AuxGuider, 5, nullptr, 0);
    if (!replied(4)) return false;
    state = BigEndian(reply_->data(), 4);
    return true;
}

bool WiFly::guiderConvert(float a, float b, double angleDegrees, float& outA, float& outB)
{
    uint8_t data[10];
    PutFloat(data, a);
    PutFloat(data + 4, b);
    // The angle goes as a signed 16-bit number in 1/91 degree, cut toward zero: 45 degrees is
    // 4095, or 0F FF, and -90 is -8190, or E0 02. Angles up to 360 either way fit, since 360 gives
    // 32760.
    const auto angle = static_cast<int16_t>(std::trunc(angleDegrees * 91.0));
    data[8] = static_cast<uint8_t>(static_cast<uint16_t>(angle) >> 8);
    data[9] = static_cast<uint8_t>(angle);
    sendCommand(AuxGuider, 6, data, sizeof data);
    if (!replied(8)) return false;
    outA = GetFloat(reply_->data());
    outB = GetFloat(reply_->data() + 4);
    return true;
}

bool WiFly::guiderIsCalibrated(bool& calibrated)
{
    sendCommand(AuxGuider, 7, nullptr, 0);
    if (!replied(1)) return false;
    calibrated = reply_->data()[0] != 0;
    return true;
}

bool WiFly::guiderSetTracking(int mode, bool sign, bool equatorial)
{
    // Bit 0x08 is set in each request, and exactly one of 0x10 and 0x20 carries the sign. Mode 1
    // with sign and equatorial set gives 0x19; mode 0 with both clear gives 0x68.
    const int value = (mode & 1) | 0x08 | (sign ? 0x10 : 0x20) | (equatorial ? 0 : 0x40);
    return send(AuxGuider, 32, {static_cast<uint8_t>(value)});
}

bool WiFly::guiderGetStatus(AuxGuiderStatus& status)
{
    sendCommand(AuxGuider, 35, nullptr, 0);
    if (!replied(10)) return false;
    const uint8_t* b = reply_->data();
    status.level = b[2] / 100.0;
    const auto b5 = static_cast<int8_t>(b[5]);
    int ra = b5 * 64 | b[6] >> 2;
    if (b5 < 0) ra = -ra;
    status.raError = (ra % 256) / 100.0;
    int dec = b[7] << 4 | b[8] >> 4;
    if (b[7] & 0x02) dec = -dec;
    status.decError = (dec % 256) / 100.0;
    status.calibrating = (b[4] & 0x0F) == 1 ? 1 : 2;
    // This count straddles two bytes: the low four bits of byte 8 and the top bit of byte 9. 0x03
    // and 0x80 give 7; the remaining seven bits of byte 9 are the quality.
    status.guideStars = (b[8] & 0x0F) << 1 | b[9] >> 7;
    status.quality = b[9] & 0x7F;
    // The bit is inverted: guiding is reported while it is clear.
    status.guiding = (b[4] & 0x10) == 0;
    return true;
}

bool WiFly::guiderSetLocation(float latitude, float longitude)
{
    uint8_t data[8];
    PutFloat(data, latitude);
    PutFloat(data + 4, longitude);
    sendCommand(AuxGuider, 49, data, sizeof data);
    return replied();
}

bool WiFly::guiderSetTime(double wallClockMs)
{
    // Milliseconds are cut to whole seconds before the epoch is shifted: 946771201500 gives 1,
    // sent as 00 00 00 01.
    const auto seconds = static_cast<uint32_t>(static_cast<int64_t>(wallClockMs / 1000.0) - 946771200LL);
    return send(AuxGuider, 50,
                {static_cast<uint8_t>(seconds >> 24), static_cast<uint8_t>(seconds >> 16),
                 static_cast<uint8_t>(seconds >> 8), static_cast<uint8_t>(seconds)});
}

bool WiFly::guiderGetRoll(float& roll)
{
    sendCommand(AuxGuider, 69, nullptr, 0);
    if (!replied(4)) return false;
    roll = GetFloat(reply_->data());
    return true;
}

bool WiFly::guiderGetMode(int& mode)
{
    sendCommand(AuxGuider, 73, nullptr, 0);
    if (!replied(1)) return false;
    // Modes above 5 are reported as 5.
    mode = std::min<int>(reply_->data()[0], 5);
    return true;
}

bool WiFly::getBatteryStatus(int& charger, int& level, double& volts)
{
    sendCommand(AuxPower, 16, nullptr, 0);
    if (!replied(6)) return false;
    charger = reply_->data()[0];
    level = reply_->data()[1];
    // The voltage arrives in millionths of a volt: 12500000 is 12.5.
    volts = static_cast<int32_t>(BigEndian(reply_->data() + 2, 4)) / 1e6;
    return true;
}

bool WiFly::getMaxCurrent(double& amperes)
{
    sendCommand(AuxPower, 24, nullptr, 0);
    if (!replied(2)) return false;
    amperes = BigEndian(reply_->data(), 2) / 1000.0;
    return true;
}

bool WiFly::setMaxCurrent(double amperes)
{
    // Sent in thousandths of an ampere after clamping to 2 to 5: a request for 6 goes as 5000, or
    // 13 88. Command 24 without data reads the value, with data it sets it.
    const auto milli = static_cast<uint16_t>(std::clamp(amperes, 2.0, 5.0) * 1000.0);
    return send(AuxPower, 24, {static_cast<uint8_t>(milli >> 8), static_cast<uint8_t>(milli)});
}

bool WiFly::getChargePortMode(bool& on)
{
    sendCommand(AuxChargePort, 16, nullptr, 0);
    if (!replied(1)) return false;
    on = reply_->data()[0] != 0;
    return true;
}

bool WiFly::setChargePortMode(bool on) { return send(AuxChargePort, 16, {static_cast<uint8_t>(on)}); }

bool WiFly::getLightLevel(int channel, int& level)
{
    if (channel < 0 || channel > 3) return false;
    if (!send(AuxLights, 16, {static_cast<uint8_t>(channel)}) || reply_->dataCount != 1) return false;
    const uint8_t b = reply_->data()[0];
    // Looks for the highest level whose brightness does not exceed the byte, so values between
    // table entries round down: 100 lies between 80 and 119 and gives level 7. Only 255 leaves the
    // loop with level 10.
    level = 10;
    for (int i = 0; i < 10; i++)
        if (b < kLightBrightness[i + 1]) {
            level = i;
            break;
        }
    return true;
}

bool WiFly::setLightLevel(int channel, int level)
{
    if (channel < 0 || channel > 3 || level < 0 || level > 10) return false;
    // Command 16 with the channel alone reads the brightness; the second byte makes it a write.
    return send(AuxLights, 16, {static_cast<uint8_t>(channel), kLightBrightness[level]});
}

// Fetches the text piece by piece, naming the offset wanted each time, until a zero byte, an empty
// reply or a full buffer. The buffer is terminated after each character, so on failure it holds
// the part read so far.
bool WiFly::readString(uint8_t device, uint8_t command, char* buffer, size_t size)
{
    if (!buffer || size == 0) return false;
    size_t stored = 0;
    buffer[0] = '\0';
    uint8_t offset = 0;
    while (stored + 1 < size) {
        bool got = false;
        // Each retry asks for the same offset, so a lost reply neither skips nor doubles text.
        for (int i = 0; i < 3 && !got; i++)
            got = exchangeOnce(device, command, &offset, 1, kTextTimeoutMs) == 0 && replied();
        if (!got) return false;
        const uint8_t count = reply_->dataCount;
        if (count == 0) return true;
        for (uint8_t i = 0; i < count; i++) {
            const char c = static_cast<char>(reply_->data()[i]);
            if (c == '\0') return true;
            buffer[stored++] = c;
            buffer[stored] = '\0';
            if (stored + 1 >= size) return true;
        }
        offset = static_cast<uint8_t>(offset + count);
        if (offset == 0) return true;  // the 8-bit offset cannot address more
    }
    return true;
}

// maxSize counts the terminating zero, so longer text is cut to maxSize - 1 bytes. The text goes
// in pieces of up to nine bytes behind their offset: 12 characters make 13 bytes with the zero,
// sent as 9 at offset 0 and 4 at offset 9. On failure the earlier pieces have already been sent.
bool WiFly::writeString(uint8_t device, uint8_t command, const char* text, size_t maxSize)
{
    if (!text || maxSize == 0) return false;
    const size_t length = strnlen(text, maxSize - 1);
    const size_t total = length + 1;  // with the terminating zero
    size_t sent = 0;
    uint8_t offset = 0;
    while (sent < total) {
        uint8_t chunk[10];
        const size_t n = std::min<size_t>(9, total - sent);
        chunk[0] = offset;
        // Past the end of the text a zero is sent. A text of exactly 9 characters therefore needs
        // a second piece holding just that zero.
        for (size_t i = 0; i < n; i++) chunk[1 + i] = sent + i < length ? static_cast<uint8_t>(text[sent + i]) : 0;
        bool ok = false;
        for (int i = 0; i < 3 && !ok; i++)
            ok = exchangeOnce(device, command, chunk, n + 1, kTextTimeoutMs) == 0 && replied();
        if (!ok) return false;
        sent += n;
        offset = static_cast<uint8_t>(offset + n);
        if (offset == 0 && sent < total) return false;
    }
    return true;
}

bool WiFly::readModuleConfig(CorvantaWiFiModuleConfig& config)
{
    // The reads stop at the first failure, and fields read before it keep their new contents.
    return readString(AuxWiFiModule, 26, config.ssid, sizeof config.ssid) &&
           readString(AuxWiFiModule, 27, config.pass, sizeof config.pass) &&
           readString(AuxWiFiModule, 28, config.dcpass, sizeof config.dcpass);
}

bool WiFly::writeModuleConfig(const CorvantaWiFiModuleConfig& config)
{
    // The sizes include the terminating zero: 32 characters for the network name and 64 for each
    // passphrase. Each string is written on its own, so a failure leaves the earlier ones already
    // sent.
    return writeString(AuxWiFiModule, 23, config.ssid, 33) && writeString(AuxWiFiModule, 24, config.pass, 65) &&
           writeString(AuxWiFiModule, 25, config.dcpass, 65);
}
