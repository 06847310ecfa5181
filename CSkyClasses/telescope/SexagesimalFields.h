// A value split into the fields that mount commands print: sign, whole units, whole minutes and
// seconds of its magnitude.
#pragma once

#include "SkyMath.h"

struct Sexagesimal {
    char sign;
    short units, minutes;
    double seconds;
};

inline Sexagesimal SplitSexagesimal(double value)
{
    Sexagesimal s{};
    DecimalToSexagesimal(value, &s.units, &s.minutes, &s.seconds, &s.sign);
    return s;
}
