// The telescope as the telescope session drives it: slews to an object, to coordinates of the
// observer's date or to a J2000 direction; the satellite target fed to the mount while it slews;
// and the last object a slew succeeded to. Positions come from the sky mechanics the caller
// passes, which the controller never moves in time. What the chart draws of the telescope (its
// read-back position) is the chart's own small value (ChartTelescope.h).
#pragma once

#include "ChartTelescope.h"
#include "SkyObjectID.h"

class CSkyMechanics;
class CTelescope;
struct Vector3;

class TelescopeController {
public:
    // A slew to a place below the mount's horizon.
    static constexpr int kBelowHorizon = -201;
    // The scope protocol identifiers that aim and draw differently from the others.
    static constexpr int kSmartTelescope = ChartTelescope::kSmartTelescope;
    static constexpr int kPhoneDock = ChartTelescope::kPhoneDock;

    TelescopeController();

    // The telescope is borrowed, never freed here; null when there is none.
    CTelescope* telescope() const { return telescope_; }
    void setTelescope(CTelescope* telescope) { telescope_ = telescope; }
    // Present and connected, present and slewing, and the protocol identifier (0 without one).
    bool isOpen() const;
    bool isSlewing() const;
    int protocol() const;

    // Slews answer 0, -1 without a telescope or object, kBelowHorizon, or the telescope's own
    // code; the target ID changes only on success (set by an object slew, cleared by the others).
    int slewToObject(CSkyMechanics& sky, const SkyObjectID* id);
    // Right ascension and declination of the sky's date, radians.
    int slewToRaDec(const CSkyMechanics& sky, double ra, double dec);
    int slewToVector(const Vector3* v);
    // The parts of a slew, for a caller that runs the exchange with the mount elsewhere (the
    // telescope session, on its link queue): the J2000 direction a slew to the object aims at,
    // computed with the sky (false without the object or a telescope), or to coordinates of the
    // sky's date; the go to itself (kBelowHorizon, or the telescope's code), which is the only
    // part that talks to the mount; and the target after a go to succeeded (null: none).
    bool aimAtObject(CSkyMechanics& sky, const SkyObjectID* id, Vector3* v) const;
    static Vector3 AimAtRaDec(const CSkyMechanics& sky, double ra, double dec);
    static int GoTo(CTelescope& telescope, const Vector3& v);
    void goToSucceeded(const SkyObjectID* object);
    // While slewing to an Earth satellite: its place now and 10 s ahead handed to the telescope;
    // any other target gets no place ahead (0, 0).
    void updateSatelliteTracking(CSkyMechanics& sky);
    // The same in two parts, for a caller whose exchanges with the mount run elsewhere: the places
    // computed with the sky (false while not slewing), and the places handed to the telescope.
    struct SatelliteAim {
        bool satellite = false;  // false: the target is no satellite and gets no place ahead
        bool ahead = false;
        double ra = 0, dec = 0, raAhead = 0, decAhead = 0;
    };
    bool satelliteAim(CSkyMechanics& sky, SatelliteAim* aim) const;
    static void ApplySatelliteAim(CTelescope& telescope, const SatelliteAim& aim);

    const SkyObjectID& targetID() const { return targetID_; }
    void setTargetID(const SkyObjectID& id) { targetID_ = id; }

private:
    CTelescope* telescope_ = nullptr;
    SkyObjectID targetID_;
};
