// Writes the long-term precession table of the engine (CSkyClasses/mechanics/LongTermPrecessionTable.cpp)
// to standard output and a report of the fit to standard error.
//
// The table holds 125 spans of 80 Julian centuries from T = -5000 to +5000 centuries (T counted
// from J2000), ten Chebyshev terms per span, and four quantities in degrees:
//   chi   precession of the ecliptic along the equator
//   omega inclination of the mean equator of date to the J2000 ecliptic
//   psi   luni-solar precession (accumulated, not reduced to one turn)
//   eps   mean obliquity of date
// The engine rebuilds the precession matrix as Rz(-chi).Rx(omega).Rz(psi).Rx(-eps0) with
// eps0 = 84381.448 arcseconds, so chi, omega and psi are taken from ERFA's long-term precession
// matrix (eraLtp) after removing that eps0 tilt: the rebuilt matrix then equals eraLtp itself.
// eps is the angle between ERFA's ecliptic pole (eraLtpecl) and equator pole (eraLtpequ) of date.
//
// Span 62 (T from -40 to +40) is the engine's built-in span, kept as it is; every other span is
// fitted here. The fit takes the Chebyshev coefficients from 64 Chebyshev-Gauss nodes and keeps
// the first ten.

#include <erfa.h>
#include <erfam.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int kSpans = 125;
constexpr int kTerms = 10;
constexpr int kQuantities = 4;
constexpr int kKeptSpan = 62;
constexpr double kSpanCenturies = 80.0;
constexpr double kFirstCentury = -5000.0;
constexpr double kEps0Arcsec = 84381.448;
constexpr int kNodes = 64;
constexpr double kValidCenturies = 2000.0;  // the model's own range: 200 millennia either side of J2000

constexpr double kKept[kTerms][kQuantities] = {
    {-0.48518673570735554, 23.450465062489336, -0.2041452011529441, 23.439103144206207},
    {0.10016737299946743, -0.09725927827973982, 55.96999585849411, -0.4938607707314359},
    {-0.4707488861309992, 0.01108228692513098, -0.19295093699770935, -0.00023965445283267805},
    {-0.0058604054305076096, -0.03146988333937222, -0.0056819574830421155, 0.008663748562965649},
    {0.014300208240553435, -0.00010041906996819648, 0.01107368730251898, -5.28281519013676e-05},
    {-6.712799165030003e-05, 0.0005645516847513396, -9.086848989681562e-05, -4.3951004595359215e-05},
    {-0.00013703764889645475, -8.440391021103021e-06, -0.0001199977377789582, -1.1058785949914704e-06},
    {9.050521368444463e-06, -3.826915737109844e-06, 9.974869730615442e-06, 6.243149002262117e-08},
    {6.036869064780861e-07, 3.142258526119844e-07, 5.791149360343055e-07, 3.4725376218710765e-08},
    {-2.213540474765217e-07, 9.348172911677341e-09, -2.3647526839778176e-07, 1.3658853127005757e-09},
};

double Degrees(double radians) { return radians * 180.0 / M_PI; }

// chi, omega, psi, eps in degrees, chi and psi in (-180, 180].
void RawQuantities(double centuries, double q[kQuantities])
{
    const double epj = 2000.0 + 100.0 * centuries;
    double p[3][3];
    eraLtp(epj, p);
    double tilt[3][3];
    eraIr(tilt);
    eraRx(-kEps0Arcsec * ERFA_DAS2R, tilt);
    double r[3][3];
    eraRxr(p, tilt, r);  // R3(chi).R1(-omega).R3(-psi) in ERFA's frame-rotation convention
    q[0] = Degrees(atan2(-r[0][2], -r[1][2]));
    q[1] = Degrees(atan2(hypot(r[2][0], r[2][1]), r[2][2]));
    q[2] = Degrees(atan2(r[2][0], r[2][1]));
    double ecliptic[3], equator[3];
    eraLtpecl(epj, ecliptic);
    eraLtpequ(epj, equator);
    double cross[3];
    eraPxp(ecliptic, equator, cross);
    q[3] = Degrees(atan2(eraPm(cross), eraPdp(ecliptic, equator)));
}

// chi and psi accumulate whole turns over the range; a fine grid unwrapped outward from J2000
// gives the reference turn for any epoch.
class Unwrapper {
public:
    Unwrapper()
    {
        const int half = static_cast<int>(-kFirstCentury / kStep) + 8;
        values_.resize(2 * half + 1);
        offset_ = half;
        double q[kQuantities];
        RawQuantities(0.0, q);
        values_[offset_] = {q[0], q[2]};
        for (int direction : {1, -1}) {
            for (int i = 1; i <= half; i++) {
                RawQuantities(direction * i * kStep, q);
                const Pair& previous = values_[offset_ + direction * (i - 1)];
                values_[offset_ + direction * i] = {Near(q[0], previous.chi), Near(q[2], previous.psi)};
            }
        }
    }

    void Quantities(double centuries, double q[kQuantities]) const
    {
        RawQuantities(centuries, q);
        const Pair& reference = values_[offset_ + static_cast<int>(lround(centuries / kStep))];
        q[0] = Near(q[0], reference.chi);
        q[2] = Near(q[2], reference.psi);
    }

private:
    struct Pair {
        double chi, psi;
    };
    static constexpr double kStep = 0.5;

    static double Near(double angle, double reference) { return angle + 360.0 * round((reference - angle) / 360.0); }

    std::vector<Pair> values_;
    int offset_ = 0;
};

double ChebyshevSum(const double c[kTerms][kQuantities], int quantity, double tau)
{
    double previous = 1.0, current = tau;
    double sum = c[0][quantity] + c[1][quantity] * tau;
    for (int k = 2; k < kTerms; k++) {
        const double next = 2.0 * tau * current - previous;
        sum += c[k][quantity] * next;
        previous = current;
        current = next;
    }
    return sum;
}

double SpanCentre(int span) { return kFirstCentury + kSpanCenturies * span + kSpanCenturies / 2.0; }

void FitSpan(const Unwrapper& model, int span, double c[kTerms][kQuantities])
{
    double values[kNodes][kQuantities];
    double nodes[kNodes];
    for (int j = 0; j < kNodes; j++) {
        nodes[j] = cos(M_PI * (j + 0.5) / kNodes);
        model.Quantities(SpanCentre(span) + nodes[j] * kSpanCenturies / 2.0, values[j]);
    }
    for (int k = 0; k < kTerms; k++) {
        for (int q = 0; q < kQuantities; q++) {
            double sum = 0.0;
            for (int j = 0; j < kNodes; j++) sum += values[j][q] * cos(k * acos(nodes[j]));
            c[k][q] = (k == 0 ? 1.0 : 2.0) * sum / kNodes;
        }
    }
}

}  // namespace

int main()
{
    static double table[kSpans][kTerms][kQuantities];
    const Unwrapper model;
    for (int span = 0; span < kSpans; span++) {
        if (span == kKeptSpan) {
            for (int k = 0; k < kTerms; k++)
                for (int q = 0; q < kQuantities; q++) table[span][k][q] = kKept[k][q];
        } else {
            FitSpan(model, span, table[span]);
        }
    }

    // Report: largest fit error of the fitted spans, and the steps at the edges of the kept span.
    const char* names[kQuantities] = {"chi", "omega", "psi", "eps"};
    double worst[kQuantities] = {0, 0, 0, 0};
    double worstValid[kQuantities] = {0, 0, 0, 0};
    for (int span = 0; span < kSpans; span++) {
        if (span == kKeptSpan) continue;
        const bool valid = fabs(SpanCentre(span)) < kValidCenturies;
        for (int i = 0; i <= 400; i++) {
            const double tau = -1.0 + i / 200.0;
            double q[kQuantities];
            model.Quantities(SpanCentre(span) + tau * kSpanCenturies / 2.0, q);
            for (int j = 0; j < kQuantities; j++) {
                const double error = fabs(ChebyshevSum(table[span], j, tau) - q[j]) * 3600.0;
                worst[j] = fmax(worst[j], error);
                if (valid) worstValid[j] = fmax(worstValid[j], error);
            }
        }
    }
    for (int j = 0; j < kQuantities; j++)
        fprintf(stderr, "largest fit error of %-5s %.3g arcsec (%.3g arcsec within 2000 centuries of J2000)\n",
                names[j], worst[j], worstValid[j]);
    for (int j = 0; j < kQuantities; j++) {
        const double low = ChebyshevSum(table[kKeptSpan], j, -1.0) - ChebyshevSum(table[kKeptSpan - 1], j, 1.0);
        const double high = ChebyshevSum(table[kKeptSpan + 1], j, -1.0) - ChebyshevSum(table[kKeptSpan], j, 1.0);
        fprintf(stderr, "step of %-5s at T = -40: %.3f arcsec, at T = +40: %.3f arcsec\n", names[j], low * 3600.0,
                high * 3600.0);
    }

    printf(
        "// Long-term precession table: 125 spans of 80 Julian centuries from T = -5000 to +5000\n"
        "// centuries after J2000, ten Chebyshev terms each, quantities chi, omega, psi, eps in degrees.\n"
        "// Span 62 (T from -40 to +40) is the engine's built-in span; the other spans are a Chebyshev\n"
        "// fit to the long-term precession model of Vondrak, Capitaine and Wallace (2011, 2012) as\n"
        "// computed by ERFA. Written by tools/precession/fit_long_term_precession; do not edit.\n"
        "#include \"Reductions.h\"\n\n"
        "const double kLongTermPrecessionTable[kLongTermPrecessionSpans][kLongTermPrecessionTerms][4] = {\n");
    for (int span = 0; span < kSpans; span++) {
        printf("    {  // span %d: T %+.0f to %+.0f\n", span, SpanCentre(span) - 40.0, SpanCentre(span) + 40.0);
        for (int k = 0; k < kTerms; k++) {
            printf("        {");
            for (int q = 0; q < kQuantities; q++) printf("%s%.17g", q ? ", " : "", table[span][k][q]);
            printf("},\n");
        }
        printf("    },\n");
    }
    printf("};\n");
    return 0;
}
