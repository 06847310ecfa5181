/*
 * Aligns and calibrates a mount from pictures of the sky, one small step per call. A single shared
 * record holds two state machines: state names the task, cameraState the progress of one capture
 * (1 waiting, 2 to 7 working, 8 solved, 9 failed). A request sets both and a due time;
 * LumisightTick then advances the task, and solved captures become references of the alignment
 * model. Mounts with the autoguider take its solution, others have their star lists solved by the
 * matcher, which must be set before the star data is opened.
 */
#include "LumisightEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

#include "AlignModel.h"
#include "AuxMountConfig.h"
#include "AuxMountDriver.h"
#include "CTelescope.h"
#include "EngineBridge.h"
#include "SkyConstants.h"
#include "SocketUtilities.h"
#include "TelescopeResults.h"
#include "WiFly.h"

namespace {

constexpr double kDeg = kPiFull / 180;
constexpr double kAutoAlignRmsLimit = 20.0 * kArcminToRad;  // 20 arcminutes
constexpr double kReferenceRmsLimit = 30.0 * kArcminToRad;  // 30 arcminutes
constexpr double kSolveTimeoutMs = 15000;
constexpr int kMinimumStars = 8;

// Alignment positions (axis angles in degrees), nine per region, by mount kind.
struct Position {
    double azimuth, altitude;
};
// Each row is tried from left to right; AutoAlignNextPosition takes region - 1 as the row and the
// number of earlier tries as the column.
constexpr Position kGermanRegions[4][9] = {
    {{45, 135}, {45, 140}, {45, 145}, {70, 140}, {70, 145}, {80, 140}, {80, 145}, {95, 140}, {95, 145}},
    {{20, 150}, {45, 150}, {70, 150}, {95, 150}, {20, 160}, {45, 160}, {70, 160}, {95, 160}, {20, 140}},
    {{130, 60}, {135, 60}, {145, 50}, {115, 50}, {105, 40}, {115, 40}, {125, 30}, {135, 30}, {145, 20}},
    {{155, 50}, {165, 50}, {145, 50}, {125, 50}, {115, 50}, {105, 40}, {115, 40}, {125, 40}, {135, 40}},
};
constexpr Position kWedgeRegions[3][9] = {
    {{95, 40}, {110, 40}, {125, 40}, {110, 45}, {125, 45}, {140, 45}, {110, 50}, {125, 50}, {140, 50}},
    {{165, -15}, {155, -15}, {145, -15}, {170, -10}, {165, -5}, {165, 0}, {155, -5}, {145, -5}, {145, 0}},
    {{240, 55}, {230, 55}, {220, 55}, {230, 60}, {240, 60}, {230, 50}, {220, 45}, {230, 45}, {240, 45}},
};
constexpr Position kAltAzRegions[3][9] = {
    {{5, 28}, {5, 33}, {5, 38}, {30, 33}, {30, 38}, {40, 33}, {40, 38}, {55, 33}, {55, 38}},
    {{105, 44}, {130, 44}, {155, 44}, {180, 44}, {105, 54}, {130, 54}, {155, 54}, {180, 54}, {105, 34}},
    {{205, 62}, {235, 62}, {265, 62}, {295, 62}, {325, 62}, {295, 52}, {265, 52}, {235, 52}, {205, 52}},
};
// Top bit of a region's attempts byte; the lower seven bits count the positions tried. 0x83 is a
// region done after three tries.
constexpr uint8_t kRegionDone = 0x80;

// Returned by reference so that LumisightSetMatcher can replace the pointer. It is null until
// then, and nothing here deletes it: the matcher has to outlive its use.
LumisightMatcher*& Matcher()
{
    static LumisightMatcher* matcher = nullptr;
    return matcher;
}

bool HasGuider() { return AuxMountConfig().telCanDoLumisightAutoGuiderB != 0; }
bool HasCamera() { return AuxMountConfig().telCanDoLumisightB != 0; }
// Must agree with the number of rows in the table of the same mount kind, since regions up to this
// count are used as indexes.
int RegionCount() { return Lumisight().mountKind == 0 ? 4 : 3; }
int NeededReferences() { return AuxMountConfig().telIsGemB ? 4 : 3; }
// The states in which GuiderStep turns a solution into a model reference; calibration and precise
// GoTo only want the solution.
bool AlignmentStep(int state)
{
    return state == kLumisightAligning || state == kLumisightSingleCapture || state == kLumisightAdding;
}

// AutoAlignNextPosition skips the region named here as long as it is also the last one used, so a
// failed capture is followed by one elsewhere if possible.
void PassOverLastRegion()
{
    LumisightRecord& e = Lumisight();
    e.passOverRegion = e.lastUsedRegion;
}

// A missing file or matcher sets state to kLumisightFailed. Callers therefore set their own state
// first and call this last; the other order would hide the failure.
void OpenStarData()
{
    LumisightRecord& e = Lumisight();
    char directory[1024] = {};
    GetAppBundleDirectory(directory, sizeof directory);
    // The catalogues are part of the bundle's sky data.
    const std::string base = std::string(directory) + "/SkyData";
    FILE* quads = std::fopen((base + "/QuadCatV0.apm").c_str(), "rb");
    FILE* stars = std::fopen((base + "/StarCatV0.apm").c_str(), "rb");
    if (!quads || !stars || !Matcher()) {
        if (quads) std::fclose(quads);
        if (stars) std::fclose(stars);
        std::fputs("Error opening the Lumisight data files\n", stderr);
        e.state = kLumisightFailed;
        return;
    }
    // Leaves the file rewound, so that load starts reading at the first byte.
    const auto size = [](FILE* f) {
        std::fseek(f, 0, SEEK_END);
        const long n = std::ftell(f);
        std::fseek(f, 0, SEEK_SET);
        return n;
    };
    const long quadBytes = size(quads), starBytes = size(stars);
    Matcher()->load(quads, quadBytes, stars, starBytes);
    Matcher()->setImageCentre(e.centreX, e.centreY);
    e.starDataOpen = true;
}

// When the camera does not answer, the record keeps the centre it had.
void ReadCalibrationCentre(CTelescope& t)
{
    LumisightRecord& e = Lumisight();
    WiFly fly(t);
    int32_t x, y;
    if (fly.cameraGetCenter(x, y)) {
        e.centreX = x;
        e.centreY = y;
    }
}

// Adds a solved capture to the model; in automatic alignment the region counts as done and the
// next capture waits 5 s.
void AddToModel(double ra, double dec, double altitude, double azimuth, double siderealTime, double julianDate)
{
    LumisightRecord& e = Lumisight();
    AlignModelRecord record{ra, dec, altitude, azimuth, siderealTime, julianDate};
    // A reference the model refuses (a place that is not a number) leaves the region to do.
    if (!AlignModelAddReference(record)) return;
    if (e.state == kLumisightAligning) {
        // Region 0 means that no capture has been made yet; the range test keeps it and anything
        // beyond the array out.
        if (e.lastUsedRegion >= 1 && e.lastUsedRegion <= 4) e.attempts[e.lastUsedRegion] |= kRegionDone;
        // Replaces the one-second delay that AutomaticStep set at its beginning.
        e.nextTickMs = GetTimeMs() + 5000;
    }
}

// Records axes, time and the computed sky place together at the moment of the capture. CameraStep
// solves several ticks later and needs the values that belong to the picture; the computed place
// also serves as the matcher's hint.
bool CapturePosition(CTelescope& t)
{
    LumisightRecord& e = Lumisight();
    double azimuth, altitude;
    if (!AuxReadAxes(t, azimuth, altitude)) return false;
    AuxTimeBase(e.captureJulianDate, e.captureSiderealTime);
    AuxAxesToSky(azimuth, altitude, e.captureRa, e.captureDec);
    e.captureAzimuth = azimuth;
    e.captureAltitude = altitude;
    return true;
}

// Marks the capture as failed and yields the step's return value: false only when the position
// could not be read, which ends the task. Other failures return true, so an automatic alignment
// can go on to another position.
bool Fail(int result)
{
    LumisightRecord& e = Lumisight();
    e.cameraState = 9;
    e.resultCode = result;
    return result != kLumisightNoPosition;
}

// Works in two stages: cameraState 2 triggers a solve, 3 asks for its result on each later call
// until there is a verdict. In other states it does nothing and returns true.
bool GuiderStep(CTelescope& t)
{
    LumisightRecord& e = Lumisight();
    WiFly fly(t);
    const bool calibration = e.state == kLumisightCalibrationRequested || e.state == kLumisightCalibrating;
    if (e.cameraState == 2) {
        e.solutionValid = false;
        if (e.state == kLumisightAligning) e.lastUsedRegion = e.region;
        if (!CapturePosition(t)) return Fail(kLumisightNoPosition);
        if (calibration)
            fly.guiderSolveNear(static_cast<float>(e.calibrationRa), static_cast<float>(e.calibrationDec));
        else
            fly.guiderStartSolve();
        e.triggerMs = GetTimeMs();
        e.cameraState = 3;
        return true;
    }
    if (e.cameraState != 3) return true;
    int status = 0;
    float ra = 0, dec = 0, roll = 0;
    bool read;
    // A calibration asks only for the verdict; an ordinary solve also fetches the place and, if
    // that was read, the roll.
    if (calibration) {
        read = fly.guiderGetSolveStatus(status);
    } else {
        read = fly.guiderGetSolution(status, ra, dec);
        if (read) fly.guiderGetRoll(roll);
    }
    // After 15 seconds the solve is made to look like a failure that was read, so that an
    // autoguider that never answers cannot hold the capture forever.
    if (GetTimeMs() - e.triggerMs > kSolveTimeoutMs) status = 4, read = true;
    // No reply and status 0 both mean to ask again at the next step. Of the rest, only 1 is a
    // solution.
    if (!read || status == 0) return true;
    if (status != 1) {
        e.solutionValid = false;
        if (AlignmentStep(e.state)) PassOverLastRegion();
        return Fail(kLumisightUnsolved);
    }
    e.solutionRa = ra;
    e.solutionDec = dec;
    e.solutionValid = true;
    e.cameraState = 8;
    if (!AlignmentStep(e.state)) {
        if (e.guiderUncalibrated && e.state == kLumisightCalibrating) {
            // The autoguider's own calibration changed its frame: the stored references are
            // converted and the model rebuilt from them.
            bool all = true;
            for (int i = 0; i < e.guiderReferenceCount; i++) {
                LumisightGuiderReference& r = e.guiderReferences[i];
                float outRa, outDec;
                if (!fly.guiderConvert(static_cast<float>(r.ra), static_cast<float>(r.dec), r.roll, outRa, outDec)) {
                    all = false;
                    break;
                }
                r.ra = outRa;
                r.dec = outDec;
            }
            // The model is rebuilt only when every reference could be converted, so it never mixes
            // references from both frames.
            if (all) {
                AuxInitModelWithSite(t);
                for (int i = 0; i < e.guiderReferenceCount; i++) {
                    const LumisightGuiderReference& r = e.guiderReferences[i];
                    AlignModelAddReference({r.ra, r.dec, r.altitudeAxis, r.azimuthAxis, r.siderealTime, r.julianDate});
                }
                AlignModelUpdate();
            }
        }
        return true;
    }
    // Axes and time are read afresh here, so the reference pairs the solution with the mount's
    // place now and not with the one at the trigger.
    double azimuth, altitude;
    if (!AuxReadAxes(t, azimuth, altitude)) return Fail(kLumisightNoPosition);
    double jd, lst;
    AuxTimeBase(jd, lst);
    // Keeps up to ten references for a later conversion by the calibration. Further ones still
    // enter the model.
    if (e.guiderReferenceCount < 10)
        e.guiderReferences[e.guiderReferenceCount++] = {e.solutionRa, e.solutionDec, altitude, azimuth, lst, jd, roll};
    AddToModel(e.solutionRa, e.solutionDec, altitude, azimuth, lst, jd);
    return true;
}

// One stage per call: 2 captures, 4 processes, 6 fetches the stars, 7 matches them. Stages 3 and 5
// only let a tick pass, which gives the camera time before the next request. A capture thus takes
// six calls from 2 to 8.
bool CameraStep(CTelescope& t)
{
    LumisightRecord& e = Lumisight();
    WiFly fly(t);
    switch (e.cameraState) {
    case 2:
        // Counts from 1, while the camera's numbers start at 0: with two references in the model a
        // manual capture is image 3 and is sent as 2.
        e.imageNumber = e.state == kLumisightAligning ? e.region : AlignModelCurrentState().referenceCount + 1;
        if (e.state == kLumisightAligning) e.lastUsedRegion = e.region;
        if (!CapturePosition(t)) return Fail(kLumisightNoPosition);
        e.starCount = 0;
        fly.cameraCapture(e.imageNumber - 1);
        e.cameraState = 3;
        return true;
    case 3: e.cameraState = 4; return true;
    case 4:
        fly.cameraProcess(e.imageNumber - 1);
        e.cameraState = 5;
        return true;
    case 5: e.cameraState = 6; return true;
    case 6: {
        int count = 0;
        if (!fly.cameraGetStars(count, reinterpret_cast<uint8_t*>(e.stars), sizeof e.stars))
            return Fail(kLumisightTooFewStars);
        e.starCount = count;
        if (count < kMinimumStars) {
            PassOverLastRegion();
            return Fail(kLumisightTooFewStars);
        }
        e.cameraState = 7;
        return true;
    }
    case 7: {
        double ra = 0, dec = 0;
        // The computed place is worth passing on only when the model has a reference; before that
        // the matcher searches without it.
        const bool hinted = AlignModelCurrentState().referenceCount > 0;
        bool solved = Matcher() && Matcher()->solve(e.stars, e.starCount, hinted, e.captureRa, e.captureDec, ra, dec);
        if (!solved) {
            e.matchFailures++;
            if (e.matchFailures >= 2 && AlignModelCurrentState().referenceCount == 1) {
                // Two failures after a single reference: that reference may be wrong. Start over
                // and match without the hint.
                e.matchFailures = 0;
                AuxSetAligned(t, false);
                t.alignmentCount = 0;
                AlignModelReset();
                solved = Matcher() && Matcher()->solve(e.stars, e.starCount, false, 0, 0, ra, dec);
                // Clears the done mark but keeps the tries, so 0x82 becomes 0x02: the regions are
                // visited again at positions not yet used. In automatic alignment AddToModel then
                // marks the current region anew.
                if (solved)
                    for (int i = 1; i <= 4; i++) e.attempts[i] &= static_cast<uint8_t>(~kRegionDone);
            }
            if (!solved) {
                PassOverLastRegion();
                return Fail(kLumisightUnsolved);
            }
        }
        e.matchFailures = 0;
        e.resultCode = kLumisightNoResult;
        e.solutionRa = ra;
        e.solutionDec = dec;
        e.solutionValid = true;
        // A calibration only needs the solved picture to locate its object, so it adds no
        // reference.
        if (e.state != kLumisightCalibrationRequested && e.state != kLumisightCalibrating) {
            e.captureRa = ra;
            e.captureDec = dec;
            AddToModel(ra, dec, e.captureAltitude, e.captureAzimuth, e.captureSiderealTime, e.captureJulianDate);
        }
        e.cameraState = 8;
        return true;
    }
    default: return true;
    }
}

// One step of the capture and solve; false only when the mount position cannot be read.
bool LumisightCameraStep(CTelescope& t)
{
    LumisightRecord& e = Lumisight();
    if (e.cameraState == 1) {
        // The capture waits until the automatic alignment has reached its position (subState 0)
        // and the mount has stopped.
        if (e.subState != 0 || t.isSlewing) return true;
        // Gives a mount moved by hand two seconds to settle before the picture is taken.
        if (e.manual) e.nextTickMs = GetTimeMs() + 2000;
        e.cameraState = 2;
        return true;
    }
    return HasGuider() ? GuiderStep(t) : CameraStep(t);
}

void FinishReferences(CTelescope& t)
{
    // Without any reference the mount is neither marked aligned nor set tracking.
    t.alignmentCount = AlignModelCurrentState().referenceCount;
    if (t.alignmentCount > 0) {
        AuxSetAligned(t, true);
        AuxSetTracking(t, true);
    }
    std::fputs(AuxAlignmentReport().c_str(), stdout);
}

// Runs camera steps until the capture is solved; false when it failed.
bool StepUntilSolved(CTelescope& t)
{
    LumisightRecord& e = Lumisight();
    if (e.cameraState != 8 && (!LumisightCameraStep(t) || e.cameraState == 9)) {
        e.state = kLumisightFailed;
        return false;
    }
    // False also while the capture is still under way; state is then unchanged and the caller
    // returns at the next tick.
    return e.cameraState == 8;
}

void PrepareStartPosition(CTelescope& t)
{
    LumisightRecord& e = Lumisight();
    const sTelescopeConfigTg& c = AuxMountConfig();
    WiFly fly(t);
    // The chain stops at the first command that fails. State then stays at kLumisightStart, so the
    // next tick starts again from the first command.
    const bool ok = c.telIsEqAlignB ? AuxSetEquatorialStartAxes(t)
                                    : fly.setPosition(AuxAzmMotor, 0) && fly.setPosition(AuxAltMotor, 0) &&
                                          AuxSetCordWrap(t, AuxAzmMotor, AuxSession().cordWrap, 340) == ScopeSuccess &&
                                          AuxSetCordWrap(t, AuxAltMotor, false, 0) == ScopeSuccess;
    if (ok) e.state = kLumisightInitialise;
}

void Initialise(CTelescope& t)
{
    LumisightRecord& e = Lumisight();
    const sTelescopeConfigTg& c = AuxMountConfig();
    // The German kind is tested first and wins when both flags are set.
    AutoAlignPositionsInit(c.telIsGemB ? 0 : (c.telIsEqAlignB ? 1 : 2));
    e.nextTickMs = GetTimeMs() + 500;
    e.cameraState = 1;
    AuxInitModelWithSite(t);
    // A manual alignment now rests in the idle state, where ticks do nothing, until a reference is
    // requested. An automatic one begins with subState 1, which chooses a position.
    if (e.manual) {
        e.state = kLumisightIdle;
    } else {
        e.state = kLumisightAligning;
        e.subState = 1;
    }
}

// subState leads each position through a cycle: 1 chooses it and starts the slew, 2 waits for the
// slew to end, 0 lets the capture run. When the capture is solved or has failed, 0 goes back to 1.
void AutomaticStep(CTelescope& t)
{
    LumisightRecord& e = Lumisight();
    e.nextTickMs = GetTimeMs() + 1000;
    if (e.subState == 2) {
        if (!t.isSlewing) e.subState = 0;
    } else if (e.subState == 1) {
        double azimuth, altitude;
        if (!AutoAlignNextPosition(azimuth, altitude)) {
            e.resultCode = kLumisightNoPositionLeft;
            e.state = kLumisightFailed;
            return;
        }
        AuxGotoAltAz(t, static_cast<float>(azimuth * kDeg), static_cast<float>(altitude * kDeg));
        e.subState = 2;
    } else {
        // A solved capture (8) releases the position, so that each reference comes from another
        // part of the sky.
        const bool capturing = e.cameraState >= 1 && e.cameraState <= (HasGuider() ? 3 : 7);
        if (!capturing) e.subState = 1;
    }
    const int references = AlignModelCurrentState().referenceCount;
    t.alignmentCount = references;
    // A new capture starts only from 0 or 8. A failed one (9) stays until LumisightPollState has
    // turned it into 0, so an automatic alignment relies on being polled.
    if (references < NeededReferences() && (e.cameraState == 0 || e.cameraState == 8)) e.cameraState = 1;
    if (!LumisightCameraStep(t)) {
        e.state = kLumisightFailed;
        return;
    }
    if (AlignModelCurrentState().referenceCount < NeededReferences()) return;
    t.alignmentCount = AlignModelCurrentState().referenceCount;
    std::fputs(AuxAlignmentReport().c_str(), stdout);
    // The start position set the limit to 340; once aligned, it moves to 180 for mounts that use
    // cord wrap.
    if (!AuxMountConfig().telIsEqAlignB && AuxSession().cordWrap) AuxSetCordWrap(t, AuxAzmMotor, true, 180);
    AuxSetAligned(t, true);
    AuxSetTracking(t, true);
    e.state = AlignModelCurrentState().rmsError > kAutoAlignRmsLimit ? kLumisightAlignedPoorly : kLumisightAlignedWell;
}

void Calibrate(CTelescope& t)
{
    LumisightRecord& e = Lumisight();
    if (!StepUntilSolved(t)) return;
    // With the autoguider, or without a camera, the solve itself was the calibration; a camera
    // still needs its centre pixel.
    if (!HasCamera() || HasGuider()) {
        e.state = kLumisightCalibrated;
        return;
    }
    double x = 0, y = 0;
    // Projects the known object into the solved picture: the pixel where it appears becomes the
    // new centre.
    if (Matcher()) Matcher()->skyToPixel(e.calibrationRa, e.calibrationDec, x, y);
    // Allows 1860 pixels to either side of (640, 480): 640 - 1860 = -1220 and 640 + 1860 = 2500,
    // likewise -1380 and 2340 for y. The limits themselves are accepted.
    if (x >= -1220 && x <= 2500 && y >= -1380 && y <= 2340) {
        e.centreX = static_cast<int32_t>(std::lround(x));
        e.centreY = static_cast<int32_t>(std::lround(y));
        WiFly fly(t);
        fly.cameraSetCenter(e.centreX, e.centreY);
        e.state = kLumisightCalibrated;
        return;
    }
    std::printf("Calibration was %2.0fx by %2.0fy and is considerered outside the valid range\n", x, y);
    e.resultCode = kLumisightUnsolved;
    e.cameraState = 9;
    e.state = kLumisightFailed;
}

void Begin(CTelescope& t, bool manual, int state)
{
    LumisightRecord& e = Lumisight();
    // Has to come before OpenStarData, which passes the centre on to the matcher.
    if (HasCamera()) ReadCalibrationCentre(t);
    e.guiderReferenceCount = 0;
    e.cameraState = 0;
    e.state = state;
    e.subState = 0;
    e.manual = manual;
    e.resultCode = kLumisightNoResult;
    e.nextTickMs = GetTimeMs() + 500;
    OpenStarData();
}

}  // namespace

void LumisightSetMatcher(LumisightMatcher* matcher) { Matcher() = matcher; }

// One record serves whatever telescope is passed in, so only one task can run at a time.
LumisightRecord& Lumisight()
{
    static LumisightRecord record;
    return record;
}

// Returns 1 even when the star data could not be opened; that failure shows in the state.
int LumisightBeginAlignment(CTelescope& t)
{
    Begin(t, false, kLumisightStart);
    return 1;
}

int LumisightBeginManualAlignment(CTelescope& t)
{
    Begin(t, true, kLumisightStart);
    return 1;
}

// Goes straight to the initialise state, so the axes keep their positions instead of being set to
// the start. The manual flag and the stored autoguider references stay too.
int LumisightContinueAlignment(CTelescope& t)
{
    LumisightRecord& e = Lumisight();
    if (HasCamera()) ReadCalibrationCentre(t);
    e.cameraState = 0;
    e.state = kLumisightInitialise;
    e.subState = 0;
    e.resultCode = kLumisightNoResult;
    e.nextTickMs = GetTimeMs() + 500;
    OpenStarData();
    return 1;
}

void LumisightAddAlignReference(CTelescope&)
{
    LumisightRecord& e = Lumisight();
    e.cameraState = 1;
    e.state = kLumisightAddRequested;
    e.nextTickMs = GetTimeMs() + 2000;
    e.resultCode = kLumisightNoResult;
    OpenStarData();
}

// Opens no star data, so a camera mount relies on an earlier request having loaded it.
void LumisightCaptureSingleReference(CTelescope&)
{
    LumisightRecord& e = Lumisight();
    e.cameraState = 1;
    e.state = kLumisightSingleCapture;
    e.nextTickMs = GetTimeMs() + 2000;
    e.resultCode = kLumisightNoResult;
}

void LumisightCalibrateOnObject(CTelescope& t, double ra, double dec)
{
    LumisightRecord& e = Lumisight();
    if (HasGuider()) {
        WiFly fly(t);
        bool calibrated = true;
        // Asked before the solve, because GuiderStep must know afterwards whether the frame has
        // changed. An unreadable answer counts as calibrated, and no references are converted.
        e.guiderUncalibrated = fly.guiderIsCalibrated(calibrated) && !calibrated;
    }
    e.cameraState = 1;
    e.state = kLumisightCalibrationRequested;
    e.calibrationRa = ra;
    e.calibrationDec = dec;
    e.nextTickMs = GetTimeMs() + 500;
    e.resultCode = kLumisightNoResult;
    OpenStarData();
}

// Reports the progress and acknowledges a failure: 9 is returned as 0 and cleared, which lets the
// next capture start after five seconds. Otherwise each call moves the next tick to two seconds
// from now, so calls that follow each other faster hold LumisightTick back.
int LumisightPollState()
{
    LumisightRecord& e = Lumisight();
    if (e.cameraState == 9) {
        e.cameraState = 0;
        e.nextTickMs = GetTimeMs() + 5000;
        return 0;
    }
    e.nextTickMs = GetTimeMs() + 2000;
    return e.cameraState;
}

int LumisightGetStatus(CTelescope&, int& region, int& cameraState, int& subState, int& state, int& starCount)
{
    const LumisightRecord& e = Lumisight();
    region = e.region;
    cameraState = e.cameraState;
    subState = e.subState;
    state = e.state;
    starCount = e.starCount;
    return e.region;
}

void LumisightGetResultCode(CTelescope&, int& code) { code = Lumisight().resultCode; }

// Resets the progress only; the region attempts, the last solution and the stored autoguider
// references remain.
void LumisightStopEngine(CTelescope&)
{
    LumisightRecord& e = Lumisight();
    e.cameraState = e.state = e.subState = e.resultCode = 0;
    e.starDataOpen = false;
}

void LumisightCancelAlignment(CTelescope& t)
{
    AuxStopAxes(t);
    LumisightStopEngine(t);
    t.isSlewing = false;
    if (HasCamera()) {
        WiFly fly(t);
        fly.cameraStop();
    }
}

bool LumisightCameraReady(CTelescope& t)
{
    if (!HasGuider()) return false;
    WiFly fly(t);
    bool calibrated = false;
    return fly.guiderIsCalibrated(calibrated) && calibrated;
}

// The autoguider has a fixed centre, the middle of the range that Calibrate accepts. A mount with
// neither device gets the values last held in the record.
int LumisightCalibrationCenter(CTelescope& t, int32_t& x, int32_t& y)
{
    LumisightRecord& e = Lumisight();
    if (HasCamera()) {
        ReadCalibrationCentre(t);
    } else if (HasGuider()) {
        e.centreX = 640;
        e.centreY = 480;
    }
    x = e.centreX;
    y = e.centreY;
    return 1;
}

void LumisightSetPreciseGoto(CTelescope&, bool on) { AuxMountConfig().telUsePreciseGotoB = on; }

int LumisightAutoguiderSetTracking(CTelescope& t, bool on)
{
    // Set before the command is sent, so LumisightAutoguiderIsTracking reports what was asked for
    // even when the command fails.
    Lumisight().guiderTracking = on;
    WiFly fly(t);
    return fly.guiderSetTracking(on ? 1 : 0, AuxSession().pierSide < 0, AuxMountConfig().telIsEqAlignB != 0)
               ? ScopeSuccess
               : ScopeBadReply;
}

int LumisightAutoguiderStatus(CTelescope& t, double& raError, double& decError, int& guideStars, int& calibrating,
                              bool& guiding, int& quality)
{
    WiFly fly(t);
    AuxGuiderStatus status;
    if (!fly.guiderGetStatus(status)) return ScopeBadReply;
    raError = status.raError;
    decError = status.decError;
    guideStars = status.guideStars;
    calibrating = status.calibrating;
    guiding = status.guiding;
    quality = status.quality;
    return ScopeSuccess;
}

bool LumisightAutoguiderIsTracking() { return Lumisight().guiderTracking; }

bool LumisightAutoguiderBusy()
{
    const LumisightRecord& e = Lumisight();
    const int s = e.state;
    // Alignment states are left out: a capture running for the model does not count as a busy
    // autoguider here.
    return HasGuider() && e.cameraState != 0 &&
           (s == kLumisightIdle || s == kLumisightAlignedWell || s == kLumisightCalibrationRequested ||
            s == kLumisightCalibrating || s == kLumisightCalibrated);
}

void LumisightTick(CTelescope& t)
{
    LumisightRecord& e = Lumisight();
    // nextTickMs paces the whole engine: calls before that time return at once, so the caller may
    // tick as often as it likes.
    if (e.state == kLumisightIdle || GetTimeMs() < e.nextTickMs) return;
    switch (e.state) {
    case kLumisightStart:
        PrepareStartPosition(t);
        // Runs in the same tick when the start position was set; after a failure the state is
        // unchanged and this is skipped.
        if (e.state == kLumisightInitialise) Initialise(t);
        break;
    case kLumisightInitialise: Initialise(t); break;
    case kLumisightAligning: AutomaticStep(t); break;
    case kLumisightSingleCapture:
        e.nextTickMs = GetTimeMs() + 1000;
        if (!StepUntilSolved(t)) break;
        // A single reference also marks the mount aligned and starts tracking; an added one,
        // below, only updates the count.
        FinishReferences(t);
        e.state =
            AlignModelCurrentState().rmsError > kReferenceRmsLimit ? kLumisightSinglePoorly : kLumisightSingleWell;
        break;
    case kLumisightAddRequested: e.state = kLumisightAdding; break;
    case kLumisightAdding:
        e.nextTickMs = GetTimeMs() + 1000;
        if (!StepUntilSolved(t)) break;
        t.alignmentCount = AlignModelCurrentState().referenceCount;
        e.state = AlignModelCurrentState().rmsError > kReferenceRmsLimit ? kLumisightAddedPoorly : kLumisightAddedWell;
        break;
    case kLumisightCalibrationRequested: e.state = kLumisightCalibrating; break;
    case kLumisightCalibrating: Calibrate(t); break;
    default: break;
    }
}

// Runs one autoguider solve outside LumisightTick and is called until it returns 8 (solved) or 9
// (failed); 0 means not finished. It starts at 2 and so skips the wait for the mount, which must
// already stand still. Both results reset cameraState, so another call begins a new solve. The
// outputs are written only with 8.
int LumisightPreciseGotoStep(CTelescope& t, double& ra, double& dec)
{
    LumisightRecord& e = Lumisight();
    if (e.cameraState == 0) {
        e.cameraState = 2;
        return 0;
    }
    if (e.cameraState == 9) {
        e.cameraState = 0;
        return 9;
    }
    if (e.cameraState == 8 && e.solutionValid) {
        e.cameraState = 0;
        ra = e.solutionRa;
        dec = e.solutionDec;
        return 8;
    }
    if (!GuiderStep(t)) e.cameraState = 9;
    return 0;
}

void AutoAlignPositionsInit(int mountKind)
{
    LumisightRecord& e = Lumisight();
    e.mountKind = mountKind;
    std::memset(e.attempts, 0, sizeof e.attempts);
    e.region = 1;
    e.passOverRegion = 0;
    e.lastUsedRegion = 0;
}

// Picks a region not yet done, preferring one other than the last used, and hands out its next
// position. On a German mount the first call gives region 1 at (45, 135). If that capture fails,
// region 2 follows; once that is solved, region 1 returns with its second position, (45, 140).
bool AutoAlignNextPosition(double& azimuthAxis, double& altitudeAxis)
{
    LumisightRecord& e = Lumisight();
    const int regions = RegionCount();
    const auto done = [&](int d) { return (e.attempts[d] & kRegionDone) != 0; };
    int chosen = 0;
    for (int d = 1; d <= regions && !chosen; d++) {
        if (done(d)) continue;
        if (d == e.passOverRegion && d == e.lastUsedRegion) continue;
        // The last used region is taken again only when it is the final one or its successor is
        // already done.
        if (d == e.lastUsedRegion && !(d == regions || done(d + 1))) continue;
        chosen = d;
    }
    // When no region qualifies the current one stays.
    if (chosen) e.region = chosen;
    chosen = e.region;
    const int attempt = e.attempts[chosen] & 0x7F;
    // Tries 0 to 8 cover the nine positions; a tenth request ends the search, which AutomaticStep
    // reports as no position left.
    if (attempt > 8) return false;
    const Position* table = e.mountKind == 0   ? kGermanRegions[chosen - 1]
                            : e.mountKind == 1 ? kWedgeRegions[chosen - 1]
                                               : kAltAzRegions[chosen - 1];
    azimuthAxis = table[attempt].azimuth;
    altitudeAxis = table[attempt].altitude;
    // The try counts as soon as it is handed out, whether or not its capture succeeds, and the
    // done mark is carried over.
    e.attempts[chosen] = static_cast<uint8_t>((e.attempts[chosen] & kRegionDone) | (attempt + 1));
    return true;
}
