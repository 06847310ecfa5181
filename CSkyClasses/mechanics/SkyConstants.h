// Constants shared across the engine: infinity, epochs, time units, the astronomical unit and the
// speed of light, the Earth's figure, and the parsec. A value that belongs to one model keeps a
// name that says so (SGP4's WGS-72 radius is not the IAU radius). Formulas quoted from a source
// keep that source's literal numbers in place.
#pragma once

#include <limits>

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

// Parsecs per AU, AU per parsec, and arcseconds per radian (the same number).
constexpr double kParsecsPerAU = 4.848136811094136e-6;
constexpr double kAUPerParsec = 206264.80624714843;
constexpr double kArcsecondsPerRadian = 206264.80624714843;

// The Earth: equatorial radius (IAU 1976, 6378.14 km) in km and AU, Earth radii per AU,
// flattening (1/298.257) and rotation rate in radians per day.
constexpr double kEarthRadiusKm = 6378.14;
constexpr double kEarthRadiusAU = 4.2635232707524516e-5;
constexpr double kEarthRadiiPerAU = 23454.779920164812;
constexpr double kEarthFlattening = 0.0033528131778969143;
constexpr double kEarthRotationRate = 6.300387487008;
// The Earth radius of the WGS-72 model that the SGP4 and SDP4 element sets are fitted with.
constexpr double kWGS72EarthRadiusKm = 6378.135;
