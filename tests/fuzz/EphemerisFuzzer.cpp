// libFuzzer target over the ephemeris file readers: the input (after its first byte) is a JPL DE
// file or, when the first byte is odd, an SPK file. The reader must open it or refuse it, and then
// answer every body and date asked without reading or writing outside its tables (the
// sanitizers watch); coefficients that are no numbers are the file's, not the reader's, fault.
#include "FuzzFiles.h"
#include "JPLEphemeris.h"
#include "SPKEphemeris.h"

namespace {

void FuzzDE(const std::string& path)
{
    DEEphemeris* h = OpenJPLEphemeris(path.c_str(), nullptr, nullptr);
    if (!h) return;
    const double start = JPLEphemerisConstant(h, 0), end = JPLEphemerisConstant(h, 8);
    JPLEphemerisConstantCount(h);
    for (double jd : {start, end, (start + end) / 2, start + (end - start) / 3, start - 1, end + 1}) {
        for (int target = 1; target <= 17; target++) {
            double out[6];
            const int centre = target <= 13 ? (target % 13) + 1 : 0;
            JPLEphemerisState(h, target, centre, out, target % 2 == 0, jd);
        }
    }
    CloseJPLEphemeris(h);
}

void FuzzSPK(const std::string& path)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return;
    const int loaded = SPKLoad(path.c_str(), f, 0);
    fclose(f);
    if (loaded != 0) return;
    const int pairs[][2] = {{1, 0}, {3, 0}, {10, 0}, {301, 3}, {399, 3}, {1000, 10}, {7, 0}};
    for (const auto& pair : pairs) {
        for (double t : {-4e6, -3456000.0, 0.0, 86400.0, 2e6, 1e300, -1e300}) {
            double p[6];
            SPKPosition(pair[0], pair[1], &p[0], &p[1], &p[2], t);
            de408_calculate_position_and_velocity(pair[0], pair[1], &p[0], &p[1], &p[2], &p[3], &p[4], &p[5], t);
        }
    }
    SPKUnload();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const std::string path = fuzzfiles::Write("ephemeris", data + 1, size - 1);
    if (data[0] & 1)
        FuzzSPK(path);
    else
        FuzzDE(path);
    return 0;
}
