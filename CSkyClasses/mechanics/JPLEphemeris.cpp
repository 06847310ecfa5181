// JPL development ephemerides in their binary form: header, constants and Chebyshev records.
#include "JPLEphemeris.h"

#include "CatalogFileHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr int kQuantities = 15;
constexpr int kSunQuantity = 10;
constexpr int kEMBQuantity = 2;
constexpr int kMoonQuantity = 9;
constexpr long kTitleBytes = 84;
// The header blocks follow one another: 400 names of 6 bytes from 252 end at 2652, and the 204
// header bytes from there end at 2856, where further names begin.
constexpr long kNamesOffset = 252;
constexpr long kHeaderOffset = 2652;
constexpr long kHeaderBytes = 204;
constexpr long kMoreNamesOffset = 2856;
constexpr int kNamedConstants = 400;
constexpr double kEMRATLow = 81.30055, kEMRATHigh = 81.3008;

// One value for all handles, overwritten by each open: -9 until the first attempt, 0 after a full
// success.
int gLastOpenError = -9;

int Components(int quantity)
{
    if (quantity == 11) return 2;
    if (quantity == 14) return 1;
    return 3;
}

// Copies rather than casts, since header doubles lie at offsets such as 28 and 36 that are not
// multiples of 8. The value keeps the file's byte order.
template <typename T>
T At(const unsigned char* bytes, long offset)
{
    T value;
    memcpy(&value, bytes + offset, sizeof value);
    return value;
}

}  // namespace

struct DEEphemeris {
    double start = 0, end = 0, span = 0;
    int ncon = 0;
    double au = 0, emrat = 0;
    // Per quantity: the 1-based position of its first coefficient in the record (in doubles), the
    // coefficients per component, and the subintervals per record.
    int32_t ipt[kQuantities][3] = {};
    int deNumber = 0;
    int kernelWords = 0;
    long recordBytes = 0;
    int recordReals = 0;
    bool swap = false;
    long cachedRecord = -1;
    // Chebyshev values of the last normalised time: positions, rates, accelerations.
    std::vector<double> T, V, A;
    // How many leading entries of T, V and A hold for lastTau. Its start of -2 lies outside the
    // range -1 to 1, so the first evaluation refills them.
    int validT = 0, validV = 0, validA = 0;
    double lastTau = -2.0, twoTau = -4.0;
    // NaN differs from every date, so the first call always evaluates the Sun.
    double lastJd = NAN;
    double sun[9] = {};
    FILE* stream = nullptr;
    std::vector<double> record;
};

void SwapDoubles(double* values, long count) { SwapBytes(values, static_cast<size_t>(count), sizeof(double)); }

int JPLEphemerisLastError() { return gLastOpenError; }

int JPLEphemerisConstantCount(const DEEphemeris* h) { return h ? h->ncon : 0; }

namespace {

// For failures before a handle owns the stream: closes it, records the code and gives the null
// result to return.
DEEphemeris* FailOpen(FILE* f, int code)
{
    if (f) fclose(f);
    gLastOpenError = code;
    return nullptr;
}

bool ReadAt(FILE* f, long offset, void* buffer, size_t bytes)
{
    return fseek(f, offset, SEEK_SET) == 0 && fread(buffer, 1, bytes, f) == bytes;
}

}  // namespace

// Names take 6 bytes per constant without terminators, values one double each; either may be null.
// If only reading these fails, the handle is still returned and usable, with -7 or -8 left as the
// last error.
DEEphemeris* OpenJPLEphemeris(const char* path, char* names, double* values)
{
    FILE* f = path ? fopen(path, "rb") : nullptr;
    if (!f) return FailOpen(nullptr, -1);
    char title[kTitleBytes + 1] = {};
    if (fread(title, 1, kTitleBytes, f) != static_cast<size_t>(kTitleBytes)) return FailOpen(f, -3);
    if (fseek(f, kHeaderOffset, SEEK_SET) != 0) return FailOpen(f, -2);
    unsigned char header[kHeaderBytes];
    if (fread(header, 1, kHeaderBytes, f) != static_cast<size_t>(kHeaderBytes)) return FailOpen(f, -4);

    DEEphemeris h;
    h.deNumber = atoi(title + 26);
    h.start = At<double>(header, 0);
    h.end = At<double>(header, 8);
    h.span = At<double>(header, 16);
    uint32_t ncon = At<uint32_t>(header, 24);
    h.au = At<double>(header, 28);
    h.emrat = At<double>(header, 36);
    for (int q = 0; q < 12; q++)
        for (int k = 0; k < 3; k++) h.ipt[q][k] = At<int32_t>(header, 44 + 12 * q + 4 * k);
    // The first twelve triples end at byte 188, but the thirteenth starts at 192, so it is read
    // apart from the loop.
    for (int k = 0; k < 3; k++) h.ipt[12][k] = At<int32_t>(header, 192 + 4 * k);

    // A count above 65536 signals the other byte order: 400 is 0x00000190, which reads reversed as
    // 0x90010000. If the swapped count is still too large, neither order fits and the file is
    // refused.
    h.swap = ncon > 0x10000;
    if (h.swap) {
        SwapDoubles(&h.start, 1);
        SwapDoubles(&h.end, 1);
        SwapDoubles(&h.span, 1);
        SwapBytes(&ncon, 1, 4);
        SwapDoubles(&h.au, 1);
        SwapDoubles(&h.emrat, 1);
    }
    if (ncon > 0x10000) return FailOpen(f, -5);
    h.ncon = static_cast<int>(ncon);

    if (h.deNumber < 430 || h.ncon == kNamedConstants) {
        // No further triples are read here. The -1 makes the continuity check below clear both
        // rows, and it is the same number in either byte order.
        h.ipt[13][0] = -1;
    } else {
        // Names beyond the 400th come before the last two triples: with 572 constants, 172 x 6 =
        // 1032 bytes are skipped.
        const long extraNames = h.ncon > kNamedConstants ? 6L * (h.ncon - kNamedConstants) : 0;
        int32_t more[6];
        if (!ReadAt(f, kMoreNamesOffset + extraNames, more, sizeof more)) return FailOpen(f, -10);
        memcpy(h.ipt[13], more, sizeof more);
    }
    if (h.swap)
        for (auto& triple : h.ipt) SwapBytes(triple, 3, 4);
    // In double: the file's numbers may be anything, and no integer holds every such sum; a sum
    // beyond the integers is not exact but never equals a first coefficient.
    auto endsAt = [&](int q) { return double(h.ipt[q][0]) + 3.0 * h.ipt[q][1] * h.ipt[q][2]; };
    // Quantities 12, 13 and 14 must adjoin: one starting at 900 with 10 coefficients and 4
    // subintervals ends at 900 + 3 x 10 x 4 = 1020, where the next must start. Otherwise the last
    // two count as absent.
    if (endsAt(12) != h.ipt[13][0] || endsAt(13) != h.ipt[14][0]) {
        memset(h.ipt[13], 0, sizeof h.ipt[13]);
        memset(h.ipt[14], 0, sizeof h.ipt[14]);
    }
    if (!(h.emrat >= kEMRATLow && h.emrat <= kEMRATHigh)) return FailOpen(f, -5);

    // The record length from the layout; each quantity must lie inside its record and the file
    // must hold every record its dates promise (a truncated file is refused). A quantity is
    // present when its first coefficient, coefficient count and subinterval count are all
    // positive; the Sun is evaluated at every date, so it must be present. Sums are taken in 64
    // bits: no entry of the file can overflow them.
    auto present = [&](int q) { return h.ipt[q][0] > 0 && h.ipt[q][1] > 0 && h.ipt[q][2] > 0; };
    if (!present(kSunQuantity)) return FailOpen(f, -5);
    // Counted in 4-byte words, two per double; the initial 4 are the two dates that open each
    // record.
    int64_t words = 4;
    // At least 2, because entry 1 of the polynomial arrays is written whatever the coefficient
    // counts.
    int maxN = 2;
    for (int q = 0; q < kQuantities; q++) {
        if (!present(q)) continue;
        const int N = h.ipt[q][1], S = h.ipt[q][2];
        if (N > 64 || S > 64) return FailOpen(f, -5);
        words += 2LL * Components(q) * N * S;
        maxN = std::max(maxN, N);
    }
    h.kernelWords = static_cast<int>(words);
    h.recordBytes = 4L * words;
    h.recordReals = static_cast<int>(words / 2);
    for (int q = 0; q < kQuantities; q++) {
        if (!present(q)) continue;
        const int64_t last = int64_t(h.ipt[q][0]) - 1 + int64_t(Components(q)) * h.ipt[q][1] * h.ipt[q][2];
        if (last > h.recordReals) return FailOpen(f, -5);
    }
    if (!(h.span > 0.0) || !(h.end > h.start) || !std::isfinite(h.end - h.start)) return FailOpen(f, -5);
    // The small allowance keeps a rounding excess in a whole quotient, such as 100.0000000001,
    // from demanding one more record. Two records, header and constants, precede the data, hence
    // the 2 added below.
    const double records = ceil((h.end - h.start) / h.span - 1e-9);
    if (fseek(f, 0, SEEK_END) != 0) return FailOpen(f, -2);
    if (static_cast<double>(ftell(f)) < (records + 2.0) * h.recordBytes) return FailOpen(f, -11);

    DEEphemeris* handle = new (std::nothrow) DEEphemeris(std::move(h));
    if (!handle) return FailOpen(f, -6);
    handle->stream = f;
    handle->record.assign(handle->recordReals, 0.0);
    handle->T.assign(maxN, 0.0);
    handle->V.assign(maxN, 0.0);
    handle->A.assign(maxN, 0.0);
    // Seeds of the recurrences, which hold for every tau; V[0], A[0] and A[1] stay 0.
    handle->T[0] = 1.0;
    handle->V[1] = 1.0;
    gLastOpenError = 0;

    // Files of the old layout with exactly 400 named constants may hold more names after them.
    if (handle->ncon == kNamedConstants) {
        char name[6];
        long at = kMoreNamesOffset;
        // Counts names until a read fails or a name contains a zero byte, so the constant count
        // can grow beyond the header's.
        while (ReadAt(f, at, name, 6) && std::all_of(name, name + 6, [](char c) { return c != 0; })) {
            handle->ncon++;
            at += 6;
        }
    }
    if (values) {
        if (fseek(f, handle->recordBytes, SEEK_SET) != 0 ||
            fread(values, sizeof(double), handle->ncon, f) != static_cast<size_t>(handle->ncon))
            gLastOpenError = -7;
        else if (handle->swap)
            SwapDoubles(values, handle->ncon);
    }
    if (names && gLastOpenError == 0) {
        for (int k = 0; k < handle->ncon; k++) {
            const long at = k < kNamedConstants ? kNamesOffset + 6L * k : kMoreNamesOffset + 6L * (k - kNamedConstants);
            if (!ReadAt(f, at, names + 6L * k, 6)) {
                gLastOpenError = -8;
                break;
            }
        }
    }
    return handle;
}

void CloseJPLEphemeris(DEEphemeris* handle)
{
    if (!handle) return;
    if (handle->stream) fclose(handle->stream);
    delete handle;
}

// The codes are the fields' byte offsets in the header; an unknown code gives -1.
double JPLEphemerisConstant(const DEEphemeris* h, int code)
{
    switch (code) {
    case 0: return h->start;
    case 8: return h->end;
    case 16: return h->span;
    case 28: return h->au;
    case 36: return h->emrat;
    default: return -1.0;
    }
}

namespace {

// Extends the cached Chebyshev values for tau up to n terms at the level.
void Polynomials(DEEphemeris* h, double tau, int n, int level)
{
    // Quantities that share a tau reuse the values already computed and only extend them; a new
    // tau leaves just the first two entries valid.
    if (tau != h->lastTau) {
        h->lastTau = tau;
        h->twoTau = tau + tau;
        h->T[1] = tau;
        h->validT = 2;
        h->validV = 2;
        h->validA = 2;
    }
    const double t2 = h->twoTau;
    // T is extended first because V's recurrence reads it, as A's reads V. For tau = 0.5, T[2] = 1
    // x 0.5 - 1 = -0.5.
    for (; h->validT < n; h->validT++) h->T[h->validT] = t2 * h->T[h->validT - 1] - h->T[h->validT - 2];
    if (level >= 2)
        for (; h->validV < n; h->validV++)
            h->V[h->validV] = t2 * h->V[h->validV - 1] + 2.0 * h->T[h->validV - 1] - h->V[h->validV - 2];
    if (level >= 3)
        for (; h->validA < n; h->validA++)
            h->A[h->validA] = t2 * h->A[h->validA - 1] + 4.0 * h->V[h->validA - 1] - h->A[h->validA - 2];
}

// One quantity at the record fraction f: position, rate and acceleration of each component
// into out (components, then rates, then accelerations).
void Evaluate(DEEphemeris* h, int q, double f, int level, double* out)
{
    const int first = h->ipt[q][0], N = h->ipt[q][1], S = h->ipt[q][2], c = Components(q);
    // With f = 0.3 and 4 subintervals, fs = 1.2 selects subinterval 1 and tau = 2 x 0.2 - 1 =
    // -0.6.
    const double fs = f * S;
    int s = static_cast<int>(fs);
    double tau;
    // The record's very end belongs to the last subinterval; index S would read past the
    // quantity's coefficients.
    if (fs == S) {
        s = S - 1;
        tau = 1.0;
    } else {
        tau = 2.0 * (fs - s) - 1.0;
    }
    Polynomials(h, tau, N, level);
    // Tau runs over 2 units in span / S days, so a derivative in tau times 2 S / span is one per
    // day.
    const double rateScale = 2.0 * S / h->span;
    for (int j = 0; j < c; j++) {
        // Coefficients are ordered by subinterval, then component: with 3 components of 10,
        // subinterval 1 and component 2 start 50 doubles in.
        const double* a = h->record.data() + (first - 1) + (c * s + j) * N;
        double p = 0.0, v = 0.0, acc = 0.0;
        for (int k = 0; k < N; k++) p += a[k] * h->T[k];
        out[j] = p;
        if (level >= 2) {
            for (int k = 1; k < N; k++) v += a[k] * h->V[k];
            out[c + j] = v * rateScale;
        }
        if (level >= 3) {
            for (int k = 2; k < N; k++) acc += a[k] * h->A[k];
            out[2 * c + j] = acc * rateScale * rateScale;
        }
    }
}

}  // namespace

// Returns 0, -1 for a date outside the file, -6 for a failed seek or -2 for a short read. Rows are
// in au and au per day, extras in the file's own units; entries not asked for are left untouched.
int JPLEphemerisInterpolate(DEEphemeris* h, const int list[15], double rows[13][6], double* extra, bool barycentric,
                            double jd)
{
    if (jd < h->start || jd > h->end) return -1;
    const double x = (jd - h->start) / h->span;
    long n = static_cast<long>(x);
    double f = x - static_cast<double>(n);
    // A date on a boundary is taken as the end of the earlier record: x = 5 becomes record 4 with
    // f = 1. At the file's last date no later record need exist.
    if (f == 0.0 && n > 0) {
        n--;
        f = 1.0;
    }
    if (n != h->cachedRecord) {
        if (fseek(h->stream, (n + 2) * h->recordBytes, SEEK_SET) != 0) return -6;
        if (fread(h->record.data(), sizeof(double), h->recordReals, h->stream) != static_cast<size_t>(h->recordReals)) {
            // A short read may have overwritten part of the buffer, so no record counts as held.
            h->cachedRecord = -1;
            return -2;
        }
        if (h->swap) SwapDoubles(h->record.data(), h->recordReals);
        h->cachedRecord = n;
    }
    if (jd != h->lastJd) {
        h->lastJd = jd;
        Evaluate(h, kSunQuantity, f, 3, h->sun);
        for (double& v : h->sun) v /= h->au;
    }
    for (int q = 0; q < kQuantities; q++) {
        const int level = list[q];
        if (level <= 0 || q == kSunQuantity) continue;
        if (h->ipt[q][0] <= 0 || h->ipt[q][1] <= 0 || h->ipt[q][2] <= 0) continue;
        double value[9] = {};
        Evaluate(h, q, f, std::min(level, 3), value);
        if (q <= kMoonQuantity) {
            for (int k = 0; k < 6; k++) rows[q][k] = value[k] / h->au;
            // The Moon's row is relative to the Earth, so the Sun's position is not taken from it.
            if (!barycentric && q != kMoonQuantity)
                for (int k = 0; k < 6; k++) rows[q][k] -= h->sun[k];
        } else if (extra) {
            memcpy(extra + 6 * (q - 11), value, 6 * sizeof(double));
        }
    }
    return 0;
}

// Codes 1 to 10 are quantities 0 to 9, 11 is the Sun, 12 the barycentre (a row left at zero) and
// 13 the Earth-Moon barycentre; targets 14 to 17 are quantities 11 to 14 and ignore the centre. A
// failing call leaves out at zero.
int JPLEphemerisState(DEEphemeris* h, int target, int centre, double* out, bool velocity, double jd)
{
    for (int k = 0; k < 6; k++) out[k] = 0.0;
    if (target == centre) return 0;
    const int level = velocity ? 2 : 1;
    int list[kQuantities] = {};
    double rows[13][6] = {};

    if (target >= 14 && target <= 17) {
        const int q = target - 3;
        if (h->ipt[q][0] <= 0 || h->ipt[q][1] <= 0 || h->ipt[q][2] <= 0) return -3;
        list[q] = level;
        double extra[24] = {};
        const int result = JPLEphemerisInterpolate(h, list, rows, extra, false, jd);
        const int c = Components(q);
        for (int k = 0; k < c * level; k++) out[k] = extra[6 * (q - 11) + k];
        return result;
    }
    if (target < 1 || target > 13 || centre < 1 || centre > 13) return -5;
    // The Earth and the Moon are each derived from the Earth-Moon barycentre and the geocentric
    // Moon, so either needs both.
    for (int code : {target, centre}) {
        if (code <= 10) list[code - 1] = level;
        if (code == 10 || code == 13) list[kEMBQuantity] = level;
        if (code == 3) list[kMoonQuantity] = level;
    }
    const int result = JPLEphemerisInterpolate(h, list, rows, nullptr, true, jd);
    if (result != 0) return result;

    if (target == 11 || centre == 11)
        for (int k = 0; k < 6; k++) rows[10][k] = h->sun[k];
    // Copied before the row is turned into the Earth's below.
    if (target == 13 || centre == 13)
        for (int k = 0; k < 6; k++) rows[12][k] = rows[kEMBQuantity][k];
    // Only the pair 3 and 10 has product 30 and sum 13. With the Earth at the origin the
    // geocentric Moon is used directly, without the rounding of adding and subtracting a large
    // position.
    if (target * centre == 30 && target + centre == 13) {
        for (int k = 0; k < 6; k++) rows[kEMBQuantity][k] = 0.0;
    } else {
        // The order matters: the barycentre's row first becomes the Earth by removing the Moon's
        // share, 1 / (emrat + 1), and the Moon is then added to that Earth.
        if (list[kEMBQuantity])
            for (int k = 0; k < 6; k++) rows[kEMBQuantity][k] -= rows[kMoonQuantity][k] / (h->emrat + 1.0);
        if (list[kMoonQuantity])
            for (int k = 0; k < 6; k++) rows[kMoonQuantity][k] += rows[kEMBQuantity][k];
    }
    const int count = velocity ? 6 : 3;
    for (int k = 0; k < count; k++) out[k] = rows[target - 1][k] - rows[centre - 1][k];
    return 0;
}
