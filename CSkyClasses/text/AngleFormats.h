// Text forms of angles: right ascension and hour angle in hours, longitudes and azimuth with
// three-digit degrees, latitudes, declination and altitude with two-digit degrees; compass point
// names; and the reading of a sexagesimal text typed by the user. Numbers always use "." as the
// decimal point, whatever the process's numeric locale.
#pragma once

#include <cstddef>

// Bits of the format flag word.
constexpr int kAngleSexagesimal = 1;  // units, minutes and seconds
constexpr int kAngleDecimalMinutes = 2;  // units and decimal minutes (when bit 1 is clear)
constexpr int kAngleSign = 4;  // leading '+' or '-'
constexpr int kAngleDirection = 8;  // trailing direction instead of a sign (wins over kAngleSign)
// With neither kAngleSexagesimal nor kAngleDecimalMinutes the value is printed in decimal units.
// Without kAngleSign or kAngleDirection the quantity is circular: hours are taken in [0, 24) and
// three-digit degrees in [0, 360). Two-digit degrees are always signed quantities.

// Each formatter prints the angle (radians) into buffer, bounded by size, and returns the length
// of the full text as snprintf does (a result >= size means the text was cut). Rounding that
// reaches 60 seconds or minutes carries into the next unit, so no field ever reads 60:
//   FormatHours(1, 23h 59m 59.996s)  -> "00h 00m 00.00s"
//   FormatHours(5, 23h 59m 59.996s)  -> "+24h 00m 00.00\""
//   FormatDegrees3(9, -12.5 deg)     -> "012° 30' 00.0\" W"
//   FormatDegrees2(5, -0.5 deg)      -> "-00° 30' 00.0\""
// Directions are E/W for hours, the translated short compass names E/W for three-digit degrees
// and N/S for two-digit degrees.
int FormatHours(int flags, char* buffer, size_t size, double angle);
int FormatDegrees3(int flags, char* buffer, size_t size, double angle);
int FormatDegrees2(int flags, char* buffer, size_t size, double angle);

// The engine-language name of the compass point nearest the angle (radians; north 0, east pi/2):
// "north", "northeast" ... "northwest", or in short form "N", "NE" ... "NW". Returns a text of at
// most 63 bytes allocated with malloc, which the caller frees; null when memory is exhausted.
char* CompassPointName(bool shortForm, double angle);

// Reads up to three blank-separated numbers as units, minutes and seconds:
// |units| + minutes/60 + seconds/3600, negated when the text begins with '-' and negated again
// when it ends with 'S' or 'W' (blanks around the text are ignored). Units and marks after the
// numbers are allowed, so every text the formatters print reads back: "-12 30 00" and
// "012° 30' 00.0\" W" both give -12.5. An empty or null text gives 0.
double ParseSexagesimal(const char* text);
