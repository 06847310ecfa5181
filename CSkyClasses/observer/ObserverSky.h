// The sky of one observer, private to one computation: a mechanics of its own, put at an
// ObserverState and then moved to whatever instants and places the computation needs, and copies
// of the objects it computes (the Sun, the Earth and the Moon, a body's primary, the objects asked
// for). A search or a rise-and-set computation works here and never on the chart: the chart's
// time, place and objects stay as they are, and the computation may run on another thread while
// the chart draws.
//
// The copies are taken from the objects' catalogue records, which a chart never writes; an
// object handed in is read once, when its copy is made. The database is read to resolve bodies
// (the solar-system catalogue, which stays loaded). Not thread-safe itself: one thread at a time.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "ObserverState.h"

class CPlanet;
class CSkyMechanics;
class CSkyObject;

class ObserverSky {
public:
    explicit ObserverSky(const ObserverState& observer);
    // The sky of the observer put first at the Julian date jd (UT), its places true of date
    // whatever the observer's chart epoch, as a search made at other instants uses it.
    struct TrueOfDate {};
    ObserverSky(const ObserverState& observer, double jd, TrueOfDate);
    ~ObserverSky();
    ObserverSky(const ObserverSky&) = delete;
    ObserverSky& operator=(const ObserverSky&) = delete;

    // Moves this sky's observer (never the chart's): the full date change of the mechanics.
    void setJulianDate(double jd);
    void setLocation(double longitude, double latitude, double altitude);
    void setLightTimeOn(bool on);
    // Back to the instant, place and light-time switch it was made with.
    void reset();

    // The state it was made with, and its observer as it now is.
    const ObserverState& origin() const { return origin_; }
    ObserverState state() const;
    CSkyMechanics& mechanics();
    const CSkyMechanics& mechanics() const;

    // This sky's copy of the object, made at its first use and kept for the sky's life; a copy
    // handed back gives itself. Null for null.
    CSkyObject* own(CSkyObject* object);
    // The copy brought up to this sky's instant.
    CSkyObject* compute(CSkyObject* object);
    // The copies of the Sun, the Earth and the Moon; null without a database or the body.
    CPlanet* sun();
    CPlanet* earth();
    CPlanet* moon();

private:
    class Mechanics;
    friend class Mechanics;

    ObserverState origin_;
    // Original and copy; a handful per computation, looked up in order. Made before the
    // mechanics, which asks for copies while it places its observer, and freed after it.
    std::vector<std::pair<CSkyObject*, std::unique_ptr<CSkyObject>>> copies_;
    std::unique_ptr<Mechanics> mechanics_;
};
