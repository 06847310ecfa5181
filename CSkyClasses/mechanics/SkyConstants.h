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
