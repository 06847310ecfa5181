// Rise, transit and set of sky objects for one observer, asked many times: a tonight list, a graph
// of altitudes, the notifications of a night. It keeps one sky of its own (ObserverSky) for all its
// searches, so that the observer's mechanics is built once and each object is copied once, at its
// first search; FindRiseSetTime is one search of a search made for the call.
//
// An object whose place moves smoothly (the bodies of the solar system but spacecraft and
// satellites, the stars) is searched on its full places from the Earth's centre at 0h and 12h UT:
// the cubic through the four around an instant, seen from the observer's place, gives its place
// there to some hundredths of a second of time for the Moon, and the events of a day and of the
// days either side share them. Other objects are searched with the full place at every step.
//
// The node places of the Sun, the Moon, the planets and the planets' moons, which depend on the
// body's number and the observer's settings and place alone, are shared by every search of the
// process: the searches of a screen, each made for one call (the rise, the transit and the set of
// an object on a date, the same object on the next day), take the places the searches before them
// computed for the same observer and instants, and build their own sky only for a place none has.
//
// The results are those of FindRiseSetTime. An object is read when its copy is made and must stay
// at its address for the search's life (the copy is found by the object's address). Neither the
// chart nor the objects change. Not thread-safe: one thread at a time (the shared places are
// locked).
#pragma once

#include <cstdint>
#include <optional>

#include "ObserverSky.h"
#include "ObserverState.h"
#include "SkyMath.h"

class CSkyObject;

class RiseSetSearch {
public:
    explicit RiseSetSearch(const ObserverState& observer);

    // The event of the kind (kEventRise, kEventTransit, kEventSet) inside [w, w + 1] for the
    // altitude h (radians), as FindRiseSetTime gives it; 0 for no object.
    double find(CSkyObject* object, int kind, double h, double w);
    // The event on the observer's local calendar day.
    double find(CSkyObject* object, int kind, double h);
    // The event in the observing day that begins at the latest sunrise at or before the observer's
    // instant (the Sun itself: its local calendar day), as RiseSetTimeForNight gives it.
    double findForNight(CSkyObject* object, int kind, double h);

    const ObserverState& observer() const { return observer_; }

private:
    // An object's place of date from the Earth's centre (AU; a star's direction) at a node, a
    // multiple of half a day.
    struct Sample {
        CSkyObject* object = nullptr;
        int64_t node = 0;
        Vector3 place = {};
        bool nearby = false;  // a body of the solar system, whose place from the observer moves with the observer
        bool valid = false;
    };
    struct Interpolation {
        RiseSetSearch* search;
        CSkyObject* object;
        bool valid;  // every node had a place
    };
    // The places of the last searches: the events of a day share them, and the days either side.
    static constexpr int kSamples = 16;

    static bool interpolates(CSkyObject* object);
    static void InterpolatedRaDecAt(double* ra, double* dec, void* context, double jd);
    const Sample& place(CSkyObject* object, int64_t node);
    // The search's own sky at the Julian date jd (UT), made at its first use.
    ObserverSky& sky(double jd);

    ObserverState observer_;
    std::optional<ObserverSky> sky_;
    Sample samples_[kSamples];
    int nextSample_ = 0;
};
