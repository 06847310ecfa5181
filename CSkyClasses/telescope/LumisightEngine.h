// The camera alignment engine of the Wi-Fi AUX mounts: with a camera (AUX device 180) or an
// autoguider (185) on the bus it aligns the mount without the user centring stars. It moves the
// mount to alignment positions, captures an image at each, finds where the image points (the
// star-pattern matcher for the camera's star list, the autoguider's own solve otherwise) and adds
// each result as a reference to the two-star model. It also adds single references, calibrates
// the camera's centre against the tube, and solves for the mount's precise GoTo.
//
// A state machine with a timer, advanced only by the mount's position poll (AuxGetRaDec). One
// record per process, unlocked: it runs on the thread that polls the telescope.
#pragma once

#include <cstdint>
#include <cstdio>

class CTelescope;

// A star of the camera's list: pixel position.
struct LumisightStarPixel {
    float x, y;
};

// The star-pattern matcher as the engine uses it; the application installs one.
class LumisightMatcher {
public:
    virtual ~LumisightMatcher() = default;
    // Loads the quad and star catalogues from the open files (lengths in bytes) and closes them.
    virtual void load(FILE* quads, long quadBytes, FILE* stars, long starBytes) = 0;
    virtual void setImageCentre(int32_t x, int32_t y) = 0;
    // Solves the star list, near the hint when hinted; true with the J2000 position of the image
    // centre.
    virtual bool solve(const LumisightStarPixel* stars, int count, bool hinted, double hintRa, double hintDec,
                       double& ra, double& dec) = 0;
    // The pixel of a J2000 position in the last solved image.
    virtual void skyToPixel(double ra, double dec, double& x, double& y) = 0;
};
// The matcher the engine calls (none: camera images cannot be solved). Not owned.
void LumisightSetMatcher(LumisightMatcher* matcher);

enum LumisightState : int {
    kLumisightIdle = 0,
    kLumisightStart = 1,
    kLumisightInitialise = 2,
    kLumisightAligning = 3,
    kLumisightAlignedWell = 4,
    kLumisightAlignedPoorly = 5,
    kLumisightSingleCapture = 6,
    kLumisightSingleWell = 7,
    kLumisightSinglePoorly = 8,
    kLumisightAddRequested = 9,
    kLumisightAdding = 10,
    kLumisightAddedWell = 11,
    kLumisightAddedPoorly = 12,
    kLumisightCalibrationRequested = 13,
    kLumisightCalibrating = 14,
    kLumisightCalibrated = 15,
    kLumisightFailed = 16,
};

// Result codes.
enum : int {
    kLumisightNoResult = 0,
    kLumisightNoPosition = 1,
    kLumisightTooFewStars = 2,
    kLumisightUnsolved = 3,
    kLumisightNoPositionLeft = 4,
};

struct LumisightGuiderReference {
    double ra, dec, altitudeAxis, azimuthAxis, siderealTime, julianDate;
    float roll;
};

struct LumisightRecord {
    int state = 0;
    int subState = 0;
    int cameraState = 0;
    double nextTickMs = 0;
    bool manual = false;
    int resultCode = 0;
    int starCount = 0;
    int imageNumber = 0;
    double triggerMs = 0;
    // The mount when the capture was triggered.
    double captureRa = 0, captureDec = 0, captureAltitude = 0, captureAzimuth = 0, captureSiderealTime = 0,
           captureJulianDate = 0;
    LumisightStarPixel stars[128] = {};
    int matchFailures = 0;
    int32_t centreX = 0, centreY = 0;
    double calibrationRa = 0, calibrationDec = 0;
    double solutionRa = 0, solutionDec = 0;
    bool solutionValid = false;
    bool guiderTracking = false;
    bool guiderUncalibrated = false;
    LumisightGuiderReference guiderReferences[10] = {};
    int guiderReferenceCount = 0;
    // Position picker: attempts per region (bit 7 marks a region done), regions from 1.
    uint8_t attempts[5] = {};
    int region = 1, lastUsedRegion = 0, passOverRegion = 0;
    int mountKind = 0;  // 0 German, 1 fork on a wedge, 2 alt-azimuth
    bool starDataOpen = false;
};
LumisightRecord& Lumisight();

int LumisightBeginAlignment(CTelescope& t);
int LumisightBeginManualAlignment(CTelescope& t);
int LumisightContinueAlignment(CTelescope& t);
void LumisightAddAlignReference(CTelescope& t);
void LumisightCaptureSingleReference(CTelescope& t);
void LumisightCalibrateOnObject(CTelescope& t, double ra, double dec);
int LumisightPollState();
int LumisightGetStatus(CTelescope& t, int& region, int& cameraState, int& subState, int& state, int& starCount);
void LumisightGetResultCode(CTelescope& t, int& code);
void LumisightStopEngine(CTelescope& t);
void LumisightCancelAlignment(CTelescope& t);
bool LumisightCameraReady(CTelescope& t);
int LumisightCalibrationCenter(CTelescope& t, int32_t& x, int32_t& y);
void LumisightSetPreciseGoto(CTelescope& t, bool on);
int LumisightAutoguiderSetTracking(CTelescope& t, bool on);
int LumisightAutoguiderStatus(CTelescope& t, double& raError, double& decError, int& guideStars, int& calibrating,
                              bool& guiding, int& quality);
bool LumisightAutoguiderIsTracking();
bool LumisightAutoguiderBusy();

// Called by the mount's position poll: one tick when the engine runs and its time has come.
void LumisightTick(CTelescope& t);
// The precise GoTo's solve while the engine is idle: 0 running, 8 solved (ra, dec set), 9 failed.
int LumisightPreciseGotoStep(CTelescope& t, double& ra, double& dec);
// The next automatic alignment position (axis angles, degrees); false when none is left.
bool AutoAlignNextPosition(double& azimuthAxis, double& altitudeAxis);
void AutoAlignPositionsInit(int mountKind);
