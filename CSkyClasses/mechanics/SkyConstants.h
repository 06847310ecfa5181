// Constants shared across the engine and the programs over it: angles, infinity, epochs, time
// units, the astronomical unit and the speed of light, the Earth's figure, and the parsec. A value that belongs to one model keeps a
// name that says so (SGP4's WGS-72 radius is not the IAU radius). Formulas quoted from a source
// keep that source's literal numbers in place.
#pragma once

#include <limits>

// Angles, as the engine has always computed them: pi written to twelve decimals, 3.141592653589,
// with every fraction and conversion derived from that value. It is 7.9e-13 short of pi (a
// relative 2.5e-13, some 5e-8 arcseconds on a full turn), far below any accuracy the engine
// claims, and it is kept so that every position, stored setting and test fixture made with it
// stays bit for bit the same.
constexpr double kPi = 3.141592653589;
constexpr double kTwoPi = 6.283185307178;
constexpr double kHalfPi = 1.5707963267945;
constexpr double kDegToRad = kPi / 180.0;
constexpr double kRadToDeg = 180.0 / kPi;
constexpr double kHourToRad = kPi / 12.0;
constexpr double kRadToHour = 12.0 / kPi;
constexpr double kArcsecToRad = kPi / 648000.0;
constexpr double kRadToArcsec = 648000.0 / kPi;

// The same angles from the double nearest pi (the C library's M_PI), for the code that was
// written with it: the mount drivers, whose wire values a peer checks to the last count, and the
// programs over the engine.
constexpr double kPiFull = 3.141592653589793;
constexpr double kTwoPiFull = 2.0 * kPiFull;
constexpr double kHalfPiFull = kPiFull / 2.0;
constexpr double kDegToRadFull = kPiFull / 180.0;
constexpr double kRadToDegFull = 180.0 / kPiFull;
constexpr double kHourToRadFull = kPiFull / 12.0;
constexpr double kRadToHourFull = 12.0 / kPiFull;

// The angles above in other units: arcminutes, and the arcseconds of a radian and 2 / pi from the
// full pi.
constexpr double kArcminToRad = kPi / 10800.0;
constexpr double kRadToArcmin = 10800.0 / kPi;
constexpr double kRadToArcsecFull = 648000.0 / kPiFull;
constexpr double kTwoOverPiFull = 2.0 / kPiFull;

// Rounded values of pi that models and tables print and were fitted or defined with, kept as
// printed so that their results stay as published; use them only with those models.
// Pi to eleven decimals: the phases of the planetary series tables and the telescope pointing
// model's unit conversions. The model's pier and horizon limits are its own rounded 3 pi / 2 and
// pi / 2.
constexpr double kPi11 = 3.14159265359;
constexpr double kDegToRad11 = kPi11 / 180.0;
constexpr double kRadToDeg11 = 180.0 / kPi11;
constexpr double kArcsecToRad11 = kPi11 / 648000.0;
constexpr double kAlignModelThreeHalfPi = 4.71238898037;
constexpr double kAlignModelHalfPi = 1.57079632679;
// 2 pi to eleven decimals: the longitudes of the orthographic plate projection are wrapped with
// it, as the projection is defined.
constexpr double kOrthoTwoPi = 6.28318530718;
// Pi to eight decimals: the Spacetrack report's constants of the SGP4 and SDP4 models (with its
// rounded pi / 2, 2 pi and 3 pi / 2), and the disc areas the eclipse magnitudes are defined with.
constexpr double kPi8 = 3.14159265;
constexpr double kSpacetrackHalfPi = 1.57079633;
constexpr double kSpacetrackTwoPi = 6.2831853;
constexpr double kSpacetrackThreeHalfPi = 4.71238898;
// The report's rounded limits of the deep-space model: the inclination (3 degrees) below which
// the lunar-solar node terms are dropped, and the mean motions (radians per minute) between which
// an orbit is in synchronous resonance.
constexpr double kSpacetrackShallowInclination = 5.2359877e-2;
constexpr double kSpacetrackResonanceHigh = 0.0052359877;
constexpr double kSpacetrackResonanceLow = 0.0034906585;
// 2 pi as the SDP4 sidereal angle is printed (fourteen decimals).
constexpr double kSDP4ThetaTwoPi = 6.28318530717959;
// The arcseconds of a radian to four decimals: the scale of the star-pattern matcher's standard
// coordinates, with which its quad catalogue files were made.
constexpr double kStarMatchArcsecondsPerRadian = 206264.8062;
// 3 pi / 2 written to thirteen decimals, as the stereographic projection's field limit has always
// been (a unit in the last place above 1.5 kPi).
constexpr double kThreeHalfPi13 = 4.7123889803835;
// Six arcseconds as the chart view's narrowest field has always been written (a unit in the last
// place above 6 kArcsecToRad).
constexpr double kSixArcsec = 2.908882086656482e-5;

// The chart's framing rule gives its sizes rounded: one degree to nine places (an object without
// a size, and the telescope reticle's unit), 20 degrees to eight places for a comet and 30 degrees
// to seven places for a meteor shower.
constexpr double kDegToRad9 = 0.017453292;
constexpr double kCometFramingSize = 0.34906584;
constexpr double kMeteorShowerFramingSize = 0.5235988;

// The user image record's factors as its stored centres were always written with them (each a
// unit or two in the last place off the exact value): degrees per radian, radians per degree and
// radians per arcsecond. Earlier records read back to the same places only with these.
constexpr double kImageRecordRadToDeg = 57.29577951309679;
constexpr double kImageRecordDegToRad = 0.01745329251993889;
constexpr double kImageRecordArcsecToRad = 4.848136811094136e-6;

// Infinity: the engine's "not known", "never" and "invisible".
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr float kInfinityF = std::numeric_limits<float>::infinity();

// Epochs, Julian dates: J2000.0 (2000 Jan 1.5) and the Besselian epoch 1950.0 as the engine
// has long used it (the reference planes of the satellite theories and the galactic frame).
constexpr double kJ2000 = 2451545.0;
constexpr double kB1950 = 2433282.423;

// Time units.
constexpr double kSecondsPerDay = 86400.0;
constexpr double kMinutesPerDay = 1440.0;
// Fractions of a day. Spans of time in days are written with them (ten seconds as
// 10.0 / kSecondsPerDay), so that they round as the quotient does.
constexpr double kDaysPerHour = 1.0 / 24.0;
constexpr double kDaysPerMinute = 1.0 / kMinutesPerDay;
constexpr double kDaysPerSecond = 1.0 / kSecondsPerDay;
constexpr double kDaysPerJulianYear = 365.25;
constexpr double kDaysPerCentury = 36525.0;

// The astronomical unit: kilometres per AU (IAU 1976), its inverse, and twice it (a diameter in
// km over it is a radius in AU).
constexpr double kKmPerAU = 149597870.0;
constexpr double kAUPerKm = 6.684587153547039e-9;
constexpr double kTwiceAUKm = 299195740.0;
// The speed of light as the light time for one AU, days (1 / 173.14463348 AU per day).
constexpr double kLightDaysPerAU = 0.005775518304412128;

// Parsecs per AU and AU per parsec (the arcseconds of a radian, kRadToArcsec).
constexpr double kParsecsPerAU = 4.848136811094136e-6;
constexpr double kAUPerParsec = kRadToArcsec;

// The Earth: equatorial radius (IAU 1976, 6378.14 km) in km and AU, Earth radii per AU,
// flattening (1/298.257) and rotation rate in radians per day.
constexpr double kEarthRadiusKm = 6378.14;
constexpr double kEarthRadiusAU = 4.2635232707524516e-5;
constexpr double kEarthRadiiPerAU = 23454.779920164812;
constexpr double kEarthFlattening = 0.0033528131778969143;
constexpr double kEarthRotationRate = 6.300387487008;
// The Earth radius of the WGS-72 model that the SGP4 and SDP4 element sets are fitted with.
constexpr double kWGS72EarthRadiusKm = 6378.135;
// The Earth's mean radius (IUGG), km.
constexpr double kEarthMeanRadiusKm = 6371.0;
