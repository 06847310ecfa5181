// SPK files: the DAF file record, the summary records and the type-2 (Chebyshev position)
// segments, read into one table that answers every later query from memory.
#include "SPKEphemeris.h"

#include "CatalogFileHelpers.h"
#include "EngineStrings.h"
#include "SkyConstants.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Changed by every load and unload (SPKTableGeneration).
unsigned gTableGeneration = 0;

}  // namespace

namespace {

constexpr long kRecordBytes = 1024;
constexpr int kChebyshevType = 2;
constexpr int kSummariesPerRecord = 15;
// The velocity sums use a fixed work area of this many coefficients per component.
constexpr int kMaxVelocityCoefficients = 20;

struct SPKRecord {
    double mid;
    double radius;
    std::vector<double> coefficients;
};

struct SPKSegment {
    double start, end;
    int32_t target, centre, frame, type, first, last;
    double init, intlen, rsize, count;
    int degree;
    std::vector<SPKRecord> records;
};

struct SPKTable {
    std::vector<SPKSegment> segments;
    char path[512] = {};
    bool loading = false;
};

SPKTable& Table()
{
    static SPKTable table;
    return table;
}

// A whole number of the file stored as a real (record numbers, counts, sizes): false unless it
// is finite, integral and within [low, high], so that no cast meets a value it cannot hold.
bool WholeNumber(double value, long low, long high, long* out)
{
    if (!(value >= static_cast<double>(low) && value <= static_cast<double>(high)) || value != std::floor(value))
        return false;
    *out = static_cast<long>(value);
    return true;
}

// Reads values of the file's byte order at a byte offset within the file.
class DAFReader {
public:
    DAFReader(FILE* stream, long offset) : stream_(stream), offset_(offset)
    {
        if (stream && fseek(stream, 0, SEEK_END) == 0) size_ = ftell(stream) - offset;
    }
    bool swapped = false;
    // Bytes of the file from its start offset; 0 when unknown.
    long size() const { return size_ > 0 ? size_ : 0; }

    template <typename T>
    bool read(long at, T* values, size_t count)
    {
        if (fseek(stream_, offset_ + at, SEEK_SET) != 0) return false;
        if (fread(values, sizeof(T), count, stream_) != count) return false;
        if (swapped) SwapBytes(values, count, sizeof(T));
        return true;
    }
    // Real address a (counted from 1) to its byte offset.
    static long byteOf(double address) { return static_cast<long>((address - 1.0) * 8.0); }

private:
    FILE* stream_;
    long offset_;
    long size_ = 0;
};

bool ReadSegments(DAFReader& file, int32_t forward, int capacity, std::vector<SPKSegment>* segments)
{
    // Addresses count reals from 1; every one the file names must lie inside it.
    const long lastAddress = file.size() / 8;
    long next = forward;
    int visited = 0;
    while (next > 0) {
        // A damaged chain of summary records must not loop for ever.
        if (++visited > capacity) return false;
        const long at = (next - 1) * kRecordBytes;
        double control[3];
        if (!file.read(at, control, 3)) return false;
        long nsum = 0;
        if (!WholeNumber(control[2], 0, kSummariesPerRecord, &nsum)) return false;
        for (long k = 0; k < nsum; k++) {
            const long summaryAt = at + 24 + 40L * k;
            double times[2];
            int32_t ints[6];
            if (!file.read(summaryAt, times, 2) || !file.read(summaryAt + 16, ints, 6)) return false;
            if (ints[3] != kChebyshevType) continue;
            SPKSegment s = {};
            s.start = times[0];
            s.end = times[1];
            s.target = ints[0];
            s.centre = ints[1];
            s.frame = ints[2];
            s.type = ints[3];
            s.first = ints[4];
            s.last = ints[5];
            double trailer[4];
            if (s.first < 1 || s.last < s.first + 3 || s.last > lastAddress) return false;
            if (!file.read(static_cast<long>(s.last) * 8 - 32, trailer, 4)) {
                printf("could'nt seek to %ld\n", static_cast<long>(s.last) * 8 - 32);
                return false;
            }
            s.init = trailer[0];
            s.intlen = trailer[1];
            s.rsize = trailer[2];
            s.count = trailer[3];
            // The records and the trailer fill the segment exactly; anything else is damage.
            long rsize = 0, n = 0;
            if (!WholeNumber(s.rsize, 5, lastAddress, &rsize) || !WholeNumber(s.count, 1, lastAddress, &n) ||
                (rsize - 2) % 3 != 0 || !(s.intlen > 0.0) || !std::isfinite(s.intlen) || !std::isfinite(s.init) ||
                !(s.start <= s.end) || static_cast<double>(n) * rsize + 4 != s.last - s.first + 1.0)
                return false;
            if (static_cast<int>(segments->size()) >= capacity) return false;
            s.degree = static_cast<int>((rsize - 2) / 3 - 1);
            segments->push_back(std::move(s));
        }
        if (!WholeNumber(control[0], 0, lastAddress / (kRecordBytes / 8) + 1, &next)) return false;
    }
    return true;
}

bool ReadRecords(DAFReader& file, SPKSegment* s)
{
    const int rsize = static_cast<int>(s->rsize), n = static_cast<int>(s->count);
    s->records.resize(n);
    for (int k = 0; k < n; k++) {
        SPKRecord& r = s->records[k];
        const long at = DAFReader::byteOf(s->first + static_cast<double>(k) * rsize);
        double head[2];
        r.coefficients.resize(rsize - 2);
        if (!file.read(at, head, 2) || !file.read(at + 16, r.coefficients.data(), rsize - 2)) return false;
        r.mid = head[0];
        r.radius = head[1];
        if (!(r.radius > 0.0)) return false;
    }
    return true;
}

const SPKSegment* FindSegment(int target, int centre)
{
    for (const SPKSegment& s : Table().segments)
        if (s.target == target && s.centre == centre) return &s;
    return nullptr;
}

}  // namespace

int SPKLoad(const char* path, FILE* stream, long offset)
{
    SPKTable& table = Table();
    if (table.loading) return -2;
    table.loading = true;
    // A failed load leaves no table and no path, so that the same file is tried again rather
    // than reported as loaded.
    SPKUnload();

    DAFReader file(stream, offset);
    char id[8];
    int32_t nd = 0, ni = 0, forward = 0, backward = 0;
    bool ok = stream && file.read(0, id, 8) && file.read(8, &nd, 1) && file.read(12, &ni, 1);
    if (ok && nd != 2) {
        // A file written on a machine of the other byte order.
        SwapBytes(&nd, 1, 4);
        SwapBytes(&ni, 1, 4);
        file.swapped = true;
    }
    ok = ok && nd == 2 && ni == 6 && file.read(76, &forward, 1) && file.read(80, &backward, 1) && forward > 0 &&
         backward >= forward;
    std::vector<SPKSegment> segments;
    if (ok) {
        const long summaryRecords = static_cast<long>(backward) - forward + 1;
        const int capacity = summaryRecords > 1000 ? -1 : kSummariesPerRecord * static_cast<int>(summaryRecords);
        ok = capacity > 0 && ReadSegments(file, forward, capacity, &segments);
    }
    for (size_t k = 0; ok && k < segments.size(); k++) ok = ReadRecords(file, &segments[k]);
    if (ok) {
        table.segments = std::move(segments);
        SafeStrCopy(table.path, path ? path : "", sizeof table.path);
        gTableGeneration++;
    }
    table.loading = false;
    return ok ? 0 : -1;
}

unsigned SPKTableGeneration() { return gTableGeneration; }

void SPKUnload()
{
    gTableGeneration++;
    std::vector<SPKSegment>().swap(Table().segments);
    // An empty table names no file, so that the file of the date is read again when asked for.
    Table().path[0] = 0;
}

const char* SPKCurrentPath() { return Table().path; }

int SPKFindSegment(int target, int centre, const double** coefficients, int* count, double* mid, double* radius,
                   double t)
{
    if (Table().loading) return -1;
    const SPKSegment* s = FindSegment(target, centre);
    if (!s || t < s->start || t > s->end) return -1;
    // Truncated toward zero; compared before any cast, so a time far outside is simply no record.
    const double index = std::trunc((t - s->init) / s->intlen);
    if (!(index >= 0.0 && index < s->count)) return -1;
    const SPKRecord& r = s->records[static_cast<size_t>(index)];
    *coefficients = r.coefficients.data();
    *count = static_cast<int>(r.coefficients.size());
    *mid = r.mid;
    *radius = r.radius;
    return 0;
}

int SPKPosition(int target, int centre, double* x, double* y, double* z, double t)
{
    const double* c;
    int count;
    double mid, radius;
    if (SPKFindSegment(target, centre, &c, &count, &mid, &radius, t) != 0) return -1;
    const int n = count / 3;
    const double tau = (t - mid) / radius;
    double* out[3] = {x, y, z};
    for (int j = 0; j < 3; j++) {
        const double* a = c + j * n;
        if (n == 1) {
            *out[j] = a[0];
            continue;
        }
        double b1 = 0.0, b2 = 0.0;
        for (int k = n - 1; k >= 1; k--) {
            const double b = 2.0 * tau * b1 - b2 + a[k];
            b2 = b1;
            b1 = b;
        }
        *out[j] = tau * b1 - b2 + a[0];
    }
    return 0;
}

int de408_calculate_position_and_velocity(int target, int centre, double* x, double* y, double* z, double* vx,
                                          double* vy, double* vz, double t)
{
    const double* c;
    int count;
    double mid, radius;
    if (SPKFindSegment(target, centre, &c, &count, &mid, &radius, t) != 0) return -1;
    const int n = count / 3;
    if (n >= kMaxVelocityCoefficients) {
        printf("Error: de408_calculate_position_and_velocity doesn't have enough space for %d coefficients.\n", n);
        return -1;
    }
    const double tau = (t - mid) / radius;
    double T[kMaxVelocityCoefficients], dT[kMaxVelocityCoefficients];
    T[0] = 1.0;
    dT[0] = 0.0;
    if (n > 1) {
        T[1] = tau;
        dT[1] = 1.0;
    }
    for (int k = 2; k < n; k++) {
        T[k] = 2.0 * tau * T[k - 1] - T[k - 2];
        dT[k] = 2.0 * tau * dT[k - 1] + 2.0 * T[k - 1] - dT[k - 2];
    }
    // d/dt = d/dtau / radius (seconds); per day.
    const double perDay = kSecondsPerDay / radius;
    double* position[3] = {x, y, z};
    double* velocity[3] = {vx, vy, vz};
    for (int j = 0; j < 3; j++) {
        const double* a = c + j * n;
        double p = 0.0, v = 0.0;
        for (int k = 0; k < n; k++) {
            p += a[k] * T[k];
            v += a[k] * dT[k];
        }
        *position[j] = p;
        *velocity[j] = v * perDay;
    }
    return 0;
}
