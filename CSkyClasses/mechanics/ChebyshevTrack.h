// A vector function of time followed along a scan that moves forward in small steps (a search
// that looks at every minute of a year): the function is evaluated at the Chebyshev nodes of one
// span of time and read between them from the interpolating polynomial, fitted again when a time
// leaves the span. For the smooth motions of the Sun, the planets and their moons, a span well
// below the shortest period of the function's terms and the degree below keep the interpolation
// within metres (some 1e-12 AU), far below the theories' own precision, at a small part of their
// cost.
//
// Function: bool f(double jd, Vector3* value); false for a time where it has no value. A span
// with such a time at a node is not fitted: its times go to the function itself.
#pragma once

#include "SkyConstants.h"
#include "SkyMath.h"

#include <cmath>

template <typename Function>
class ChebyshevTrack {
public:
    static constexpr int kNodes = 13;
    static constexpr double kHalfTurn = kPiFull;

    ChebyshevTrack(Function function, double span) : function_(function), span_(span) {}

    // The function's value at jd; false where the function has none.
    bool at(double jd, Vector3* value)
    {
        if (!(jd >= start_ && jd <= start_ + span_)) fit(jd);
        if (!fitted_) return function_(jd, value);
        // Clenshaw's recurrence on the time mapped into [-1, 1].
        const double x = 2.0 * (jd - start_) / span_ - 1.0, twoX = 2.0 * x;
        double b1[3] = {0, 0, 0}, b2[3] = {0, 0, 0};
        for (int j = kNodes - 1; j >= 1; j--)
            for (int c = 0; c < 3; c++) {
                const double b = twoX * b1[c] - b2[c] + coefficients_[j][c];
                b2[c] = b1[c];
                b1[c] = b;
            }
        double out[3];
        for (int c = 0; c < 3; c++) out[c] = x * b1[c] - b2[c] + 0.5 * coefficients_[0][c];
        *value = {out[0], out[1], out[2]};
        return true;
    }

private:
    // The span that starts a little before jd (a scan may step back by a light time) and reaches
    // forward, fitted through the function's values at its nodes.
    void fit(double jd)
    {
        start_ = jd - 0.05 * span_;
        fitted_ = false;
        if (!std::isfinite(jd)) return;
        const Basis& basis = TheBasis();
        double values[kNodes][3];
        for (int k = 0; k < kNodes; k++) {
            Vector3 v;
            if (!function_(start_ + 0.5 * span_ * (basis.nodes[k] + 1.0), &v)) return;
            values[k][0] = v.x;
            values[k][1] = v.y;
            values[k][2] = v.z;
        }
        for (int j = 0; j < kNodes; j++)
            for (int c = 0; c < 3; c++) {
                double sum = 0.0;
                for (int k = 0; k < kNodes; k++) sum += values[k][c] * basis.cosines[j][k];
                coefficients_[j][c] = 2.0 * sum / kNodes;
            }
        fitted_ = true;
    }

    // The nodes in [-1, 1] and the Chebyshev polynomials' values there, computed once.
    struct Basis {
        double nodes[kNodes];
        double cosines[kNodes][kNodes];
    };
    static const Basis& TheBasis()
    {
        static const Basis basis = [] {
            Basis b;
            for (int k = 0; k < kNodes; k++) {
                b.nodes[k] = std::cos(kHalfTurn * (k + 0.5) / kNodes);
                for (int j = 0; j < kNodes; j++) b.cosines[j][k] = std::cos(kHalfTurn * j * (k + 0.5) / kNodes);
            }
            return b;
        }();
        return basis;
    }

    Function function_;
    double span_;
    double start_ = NAN;
    bool fitted_ = false;
    double coefficients_[kNodes][3] = {};
};
