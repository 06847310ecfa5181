#include "ObserverState.h"

#include "CSkyMechanics.h"
#include "EngineStrings.h"

#include <cmath>

namespace {

constexpr double kOneHourObserverState = 1.0 / 24.0;

}  // namespace

ObserverState::ObserverState(const CSkyMechanics& sky)
    // The chart's own clock, place and frames, copied as they stand: a plain value from here on.
    : coordinates_(static_cast<const CSkyCoordinates&>(sky)),
      dateToJ2000_(sky.dateToJ2000()),
      eclipticOfDateToJ2000_(sky.eclipticOfDateToJ2000()),
      aberrationOn_(sky.aberrationOn()),
      lightTimeOn_(sky.lightTimeOn()),
      refractionOn_(sky.refractionOn()),
      properMotionOn_(sky.properMotionOn()),
      jupiterGRSLongitudeOverride_(sky.jupiterGRSLongitudeOverride()),
      database_(sky.database()),
      homeObjectID_(sky.homeObjectID()),
      displayCoordSystem_(sky.getDisplayCoordSystem()),
      followHomeObject_(sky.followHomeObject()),
      homeOffsetLon_(sky.homeOffsetLon()),
      homeOffsetLat_(sky.homeOffsetLat()),
      homeOffsetDistance_(sky.homeOffsetDistance()),
      homeTrackLon_(sky.homeTrackLon()),
      homeTrackLat_(sky.homeTrackLat())
{
    SafeStrCopy(spkFolder_, sky.spkFolder(), kFolderSize);
    SafeStrCopy(jplFolder_, sky.jplFolder(), kFolderSize);
}

ObserverState ObserverState::at(double jd) const
{
    ObserverState moved = *this;
    // The copy's own setter: the clock, daylight saving, delta T and every frame of the new date.
    moved.coordinates_.setJulianDate(jd);
    CSkyMechanics::DateFrames(moved.coordinates_, &moved.dateToJ2000_, &moved.eclipticOfDateToJ2000_);
    return moved;
}

ObserverState ObserverState::atPlace(double longitude, double latitude, double altitude, double timeZone) const
{
    ObserverState moved = *this;
    moved.coordinates_.setLocation(longitude, latitude, altitude);
    moved.coordinates_.setTimeZone(timeZone);
    // Daylight saving and the civil fields for the new zone.
    moved.coordinates_.setJulianDate(julianDate());
    moved.homeObjectID_ = SkyObjectID{};
    moved.homeOffsetLon_ = moved.homeOffsetLat_ = moved.homeOffsetDistance_ = 0.0;
    moved.homeTrackLon_ = moved.homeTrackLat_ = 0.0;
    return moved;
}

double ObserverState::civilOffset() const
{
    return coordinates_.timeZone() + (coordinates_.dstInEffect() ? kOneHourObserverState : 0.0);
}

double ObserverState::localDayStart() const
{
    const double z = civilOffset();
    return floor(julianDate() - 0.5 + z) + 0.5 - z;
}
