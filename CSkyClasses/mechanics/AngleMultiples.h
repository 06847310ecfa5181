// The cosines and sines of the multiples of one angle, as series with integer multiples of a few
// fundamental arguments need them.
#pragma once

#include "ReducedSinCos.h"

// cos and sin of n * angle for n = -Half .. Half (index Half + n), by angle addition from one sine
// and cosine.
template <int Half>
struct AngleMultiples {
    double c[2 * Half + 1], s[2 * Half + 1];
    explicit AngleMultiples(double angle)
    {
        double c1, s1;
        reducedsincos::SinCos(angle, &s1, &c1);
        c[Half] = 1.0;
        s[Half] = 0.0;
        for (int n = 1; n <= Half; ++n) {
            c[Half + n] = c[Half + n - 1] * c1 - s[Half + n - 1] * s1;
            s[Half + n] = s[Half + n - 1] * c1 + c[Half + n - 1] * s1;
            c[Half - n] = c[Half + n];
            s[Half - n] = -s[Half + n];
        }
    }
};
