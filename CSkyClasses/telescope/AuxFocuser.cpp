/*
 * Runs the focus motor by short requests, each routine that talks to it making its own WiFly from
 * the telescope. AuxFocuserMoveTo only starts a move; AuxFocuserPoll has to be called repeatedly
 * to notice the arrival, start the second leg and clear the moving flag. The poll also watches a
 * calibration until the motor reports 100 percent.
 */
#include "AuxFocuser.h"

#include "CTelescope.h"
#include "SocketUtilities.h"
#include "TelescopeResults.h"
#include "WiFly.h"

namespace {

constexpr int32_t kSecondLegDistance = 500;
constexpr double kPollSpacingMs = 1000;

// Set at the first poll of the process: a calibration may already be running then.
bool& FirstPollDone()
{
    static bool done = false;
    return done;
}

// The motor takes 24-bit positions, so a negative one wraps: -200 is sent as 0xFFFF38.
bool GotoFast(CTelescope& t, int32_t position)
{
    WiFly fly(t);
    return fly.gotoFast(AuxFocusMotor, static_cast<uint32_t>(position) & 0xFFFFFF);
}

}  // namespace

bool AuxFocuserProbe(CTelescope& t)
{
    WiFly fly(t);
    int major, minor, build;
    return fly.getVersion(AuxFocusMotor, major, minor, build);
}

int AuxFocuserStartCalibration(CTelescope& t)
{
    WiFly fly(t);
    const bool ok = fly.focuserCalibrate(true);
    t.auxFocuserCalibrating = ok;
    return ok ? ScopeSuccess : ScopeFocuserRefused;
}

int AuxFocuserCancelCalibration(CTelescope& t)
{
    WiFly fly(t);
    // A refused cancel leaves the calibrating flag as it was, so the poll goes on watching.
    if (!fly.focuserCalibrate(false)) return ScopeFocuserRefused;
    t.auxFocuserCalibrating = 0;
    return ScopeSuccess;
}

bool AuxFocuserIsCalibrated(CTelescope& t)
{
    int percent = 0;
    // The focuser check comes first, so nothing is sent to a mount without one. A failed query
    // counts as not calibrated.
    return t.hasFocuser() && AuxFocuserCalibrationPercent(t, percent) == ScopeSuccess && percent == 100;
}

bool AuxFocuserIsCalibrating(const CTelescope& t) { return t.auxFocuserCalibrating != 0; }

int AuxFocuserCalibrationPercent(CTelescope& t, int& percent)
{
    WiFly fly(t);
    return fly.focuserGetCalibration(percent) ? ScopeSuccess : ScopeBadReply;
}

int AuxFocuserPositionLimits(CTelescope& t, int32_t& minimum, int32_t& maximum)
{
    minimum = 0;
    maximum = 60000;
    if (!AuxFocuserIsCalibrated(t)) return ScopeSuccess;
    WiFly fly(t);
    return fly.focuserGetLimits(minimum, maximum) ? ScopeSuccess : ScopeBadReply;
}

int AuxFocuserPosition(CTelescope& t, int32_t& position)
{
    WiFly fly(t);
    uint32_t counts = 0;
    if (!fly.getPosition(AuxFocusMotor, counts)) return ScopeBadReply;
    position = static_cast<int32_t>(counts);
    return ScopeSuccess;
}

int AuxFocuserMoveTo(CTelescope& t, int32_t target)
{
    t.auxFocuserTarget = target;
    int32_t position = 0;
    if (AuxFocuserPosition(t, position) != ScopeSuccess) return ScopeBadReply;
    // From 20000 to 15000 the first leg goes to 14500 and the poll then sends 15000; from 10000 a
    // single leg is enough. Starting exactly on the target also takes both legs.
    t.auxFocuserSecondLeg = position >= target;
    const bool ok = GotoFast(t, t.auxFocuserSecondLeg ? target - kSecondLegDistance : target);
    t.auxFocuserMoving = ok;
    return ok ? ScopeSuccess : ScopeFocuserRefused;
}

int AuxFocuserMoveAtRate(CTelescope& t, int rate, int direction)
{
    // Rates 1 to 3 become motor rates 7 to 9; any other rate or direction becomes 0, which stops
    // the motor.
    const int auxRate = rate >= 1 && rate <= 3 && (direction == 1 || direction == 2) ? rate + 6 : 0;
    WiFly fly(t);
    return fly.move(AuxFocusMotor, direction != 2, auxRate) ? ScopeSuccess : ScopeFocuserRefused;
}

bool AuxFocuserTarget(const CTelescope& t, int32_t* target)
{
    if (target) *target = t.auxFocuserTarget;
    return t.auxFocuserMoving != 0;
}

bool AuxFocuserSlewDone(const CTelescope& t) { return t.auxFocuserSlewDone != 0; }

int AuxFocuserPoll(CTelescope& t)
{
    if (GetTimeMs() < t.auxFocuserNextPollMs) return ScopeSuccess;
    if (!FirstPollDone()) {
        FirstPollDone() = true;
        int percent = 0;
        AuxFocuserCalibrationPercent(t, percent);
        t.auxFocuserCalibrating = percent >= 1 && percent <= 99;
        // A percentage between 1 and 99 is confirmed by a second query, in case the calibration
        // has just finished.
        if (t.auxFocuserCalibrating) t.auxFocuserCalibrating = !AuxFocuserIsCalibrated(t);
    } else if (t.auxFocuserCalibrating) {
        t.auxFocuserCalibrating = !AuxFocuserIsCalibrated(t);
    }
    if (t.auxFocuserMoving) {
        WiFly fly(t);
        bool done = false;
        // A failed query keeps the move state and is asked again at the next call.
        if (!fly.slewDone(AuxFocusMotor, done)) return ScopeFocuserRefused;
        t.auxFocuserSlewDone = done;
        // Arrival at the lower point is not the end of the move: the real target is sent now and
        // the done flag is cleared, so callers do not see a finished slew between the legs. If
        // this request is refused, the move ends here.
        if (done && t.auxFocuserSecondLeg) {
            t.auxFocuserMoving = GotoFast(t, t.auxFocuserTarget);
            t.auxFocuserSlewDone = 0;
            t.auxFocuserSecondLeg = 0;
        } else {
            t.auxFocuserMoving = !done;
        }
    }
    // Counted from the end of the work, so slow replies do not make polls follow each other
    // without a pause.
    t.auxFocuserNextPollMs = GetTimeMs() + kPollSpacingMs;
    return ScopeSuccess;
}
