// Writes the binary seeds of the file readers' fuzz targets into a folder: a small JPL DE file
// and a small SPK file for the ephemeris target (each behind the byte that picks its reader),
// and a shapefile with its attribute table for the lists target. Usage: file-seeds <target> <folder>.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Writes a value in the host's own byte order at a byte offset, growing the buffer with zeros when
// the value ends past it. The type of the argument fixes the width written, hence the int32_t and
// int16_t casts at the calls. Copying by memcpy allows offsets that aren't aligned, such as a
// double at 2652.
template <typename T>
void Put(std::vector<uint8_t>& bytes, size_t at, T value)
{
    if (bytes.size() < at + sizeof value) bytes.resize(at + sizeof value, 0);
    memcpy(&bytes[at], &value, sizeof value);
}

// The picker byte goes in front of the file's own bytes, so all offsets in the seed builders count
// from the byte after it. The result of fclose counts too, since buffered bytes may fail only when
// they are flushed.
bool WriteFile(const std::string& path, uint8_t picker, const std::vector<uint8_t>& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = fputc(picker, f) != EOF && fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok;
}

// A DE405-layout file of two 32-day records: quantities 0 to 12 with 13 coefficients and one
// subinterval each, three constants.
std::vector<uint8_t> DESeed()
{
    constexpr int kN = 13;
    const int components[13] = {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 2, 3};
    // Counted in 4-byte words: four for the two dates of a record, then two for each coefficient.
    // The components add up to 38, so 4 + 2 * 38 * 13 = 992 words, which is 3968 bytes or 496
    // doubles.
    int words = 4;
    for (int c : components) words += 2 * c * kN;
    const size_t recordBytes = 4 * size_t(words), reals = size_t(words) / 2;
    // Four records of equal size: the header, the constants and two data records.
    std::vector<uint8_t> bytes(4 * recordBytes, 0);
    const char title[] = "JPL Planetary Ephemeris DE405/DE405";
    memset(bytes.data(), ' ', 252);
    memcpy(bytes.data(), title, strlen(title));
    const char* names[] = {"DENUM ", "AU    ", "EMRAT "};
    for (int k = 0; k < 3; k++) memcpy(&bytes[252 + 6 * k], names[k], 6);
    const double start = 2451536.5, span = 32.0;
    Put(bytes, 2652, start);
    Put(bytes, 2660, start + 2 * span);
    Put(bytes, 2668, span);
    Put(bytes, 2676, int32_t(3));
    Put(bytes, 2680, 149597870.691);
    Put(bytes, 2688, 81.30056);
    // Positions count doubles from 1 within a data record, and the two dates take 1 and 2.
    // Quantity 0 starts at 3, quantity 1 at 42, and quantity 12 at 458, so its 39 coefficients end
    // at 496, exactly the record's last double.
    int32_t first = 3;
    for (int q = 0; q < 13; q++) {
        // The first twelve triples are contiguous, but the file's DE number occupies 2840, where
        // the thirteenth would fall, so that one follows it at 2844.
        const size_t at = q < 12 ? 2696 + 12 * size_t(q) : 2844;
        Put(bytes, at, first);
        Put(bytes, at + 4, int32_t(kN));
        Put(bytes, at + 8, int32_t(1));
        first += components[q] * kN;
    }
    Put(bytes, 2840, int32_t(405));
    const double constants[3] = {405, 149597870.691, 81.30056};
    for (int k = 0; k < 3; k++) Put(bytes, recordBytes + 8 * size_t(k), constants[k]);
    // Each data record opens with the dates it covers, and the second starts where the first ends,
    // at 2451568.5. The coefficients alternate in sign and shrink with the square of their
    // position, starting with -250000 at k = 2.
    for (int n = 0; n < 2; n++) {
        const size_t at = (2 + size_t(n)) * recordBytes;
        Put(bytes, at, start + n * span);
        Put(bytes, at + 8, start + (n + 1) * span);
        for (size_t k = 2; k < reals; k++) Put(bytes, at + 8 * k, 1e6 / double(k * k) * (k % 2 ? 1 : -1));
    }
    return bytes;
}

// An SPK file with one segment of two records of 4 coefficients a component, for Mercury
// relative to the solar-system barycentre.
std::vector<uint8_t> SPKSeed()
{
    // Three 1024-byte records come before the data: the file record, the segment summaries and the
    // segment names, the last left as zeros.
    std::vector<uint8_t> bytes(3 * 1024, 0);
    memcpy(bytes.data(), "DAF/SPK ", 8);
    Put(bytes, 8, int32_t(2));
    Put(bytes, 12, int32_t(6));
    memset(&bytes[16], ' ', 60);
    Put(bytes, 76, int32_t(2));
    Put(bytes, 80, int32_t(2));
    // Addresses count doubles from 1, so the data begin at 385. Two records of 14 doubles and the
    // four closing values end at 416, and 417 is written as the first free address.
    const int32_t firstAddress = 3 * 1024 / 8 + 1, rsize = 2 + 3 * 4, records = 2;
    const int32_t lastAddress = firstAddress + records * rsize + 4 - 1;
    Put(bytes, 84, lastAddress + 1);
    const double init = -864000.0, length = 864000.0;
    Put(bytes, 1024, 0.0);
    Put(bytes, 1032, 0.0);
    Put(bytes, 1040, 1.0);
    Put(bytes, 1048, init);
    Put(bytes, 1056, init + records * length);
    // Target 1, centre 0, frame 1 and data type 2 (Chebyshev positions), then the address range.
    // The ephemeris target asks for this same pair, and its dates 0 and 86400 fall inside the
    // covered span.
    const int32_t ints[6] = {1, 0, 1, 2, firstAddress, lastAddress};
    for (int k = 0; k < 6; k++) Put(bytes, 1064 + 4 * size_t(k), ints[k]);
    size_t at = 3 * 1024;
    for (int r = 0; r < records; r++) {
        // A record starts with its middle and half its length, for the first one -432000 and
        // 432000 seconds, followed by the coefficients of x, y and z in turn.
        Put(bytes, at, init + (r + 0.5) * length);
        Put(bytes, at + 8, length / 2);
        at += 16;
        for (int k = 0; k < rsize - 2; k++, at += 8) Put(bytes, at, 5e7 / (1 + k) * (k % 3 ? 1 : -1));
    }
    const double trailer[4] = {init, length, double(rsize), double(records)};
    for (double value : trailer) Put(bytes, at, value), at += 8;
    return bytes;
}

template <typename T>
void PutBigEndian(std::vector<uint8_t>& bytes, size_t at, T value)
{
    // Reversing the stored bytes gives big-endian order as long as the host is little-endian.
    Put(bytes, at, value);
    std::reverse(bytes.begin() + long(at), bytes.begin() + long(at + sizeof value));
}

// A polygon shapefile of two square rings with a "NAME" column, as one input: the ".shp" bytes,
// "#DBF#", the ".dbf" bytes.
bool WriteShapes(const std::string& folder)
{
    const double x[] = {0, 10, 10, 0, 0}, y[] = {0, 0, 10, 10, 0};
    std::vector<uint8_t> shp(100, 0);
    PutBigEndian(shp, 0, int32_t(9994));
    Put(shp, 28, int32_t(1000));
    Put(shp, 32, int32_t(5));
    const double box[4] = {0, 0, 10, 10};
    for (int k = 0; k < 4; k++) Put(shp, 36 + 8 * size_t(k), box[k]);
    for (int r = 0; r < 2; r++) {
        const size_t at = shp.size();
        // Comes to 128 bytes, stored as 64 because shapefile lengths count 16-bit words. The
        // 8-byte record header isn't included.
        const int32_t contentBytes = 4 + 32 + 4 + 4 + 4 + 5 * 16;
        PutBigEndian(shp, at, int32_t(r + 1));
        PutBigEndian(shp, at + 4, int32_t(contentBytes / 2));
        Put(shp, at + 8, int32_t(5));
        for (int k = 0; k < 4; k++) Put(shp, at + 12 + 8 * size_t(k), box[k]);
        Put(shp, at + 44, int32_t(1));
        Put(shp, at + 48, int32_t(5));
        Put(shp, at + 52, int32_t(0));
        for (int p = 0; p < 5; p++) {
            Put(shp, at + 56 + 16 * size_t(p), x[p]);
            Put(shp, at + 64 + 16 * size_t(p), y[p]);
        }
    }
    // The total length is known only after both records are in: 100 + 2 * 136 = 372 bytes, stored
    // as 186.
    PutBigEndian(shp, 24, int32_t(shp.size() / 2));

    const char* names[] = {"Tycho", "Mare Imbrium"};
    constexpr int kWidth = 32;
    std::vector<uint8_t> dbf(32 + 32 + 1, 0);
    dbf[0] = 3;
    Put(dbf, 4, int32_t(2));
    Put(dbf, 8, int16_t(32 + 32 + 1));
    Put(dbf, 10, int16_t(1 + kWidth));
    memcpy(&dbf[32], "NAME", 4);
    dbf[32 + 11] = 'C';
    dbf[32 + 16] = kWidth;
    dbf[64] = 0x0D;
    // Rows match shapes by order. Each is a blank deletion mark and the name padded to the full
    // width, making the 33 bytes declared in the header.
    for (const char* name : names) {
        dbf.push_back(' ');
        std::string field(name);
        field.resize(kWidth, ' ');
        dbf.insert(dbf.end(), field.begin(), field.end());
    }
    dbf.push_back(0x1A);
    std::vector<uint8_t> input = shp;
    const std::string separator = "#DBF#";
    input.insert(input.end(), separator.begin(), separator.end());
    input.insert(input.end(), dbf.begin(), dbf.end());
    return WriteFile(folder + "/shapes", 2, input);
}

}  // namespace

// Exits with 2 on a wrong argument count and 1 when a seed can't be written. The folder must
// already exist, since fopen doesn't create it.
int main(int argc, char** argv)
{
    if (argc != 3) return 2;
    const std::string target = argv[1], folder = argv[2];
    bool ok = true;
    if (target == "ephemeris") {
        ok = WriteFile(folder + "/de", 0, DESeed()) && WriteFile(folder + "/spk", 1, SPKSeed());
    } else if (target == "lists") {
        ok = WriteShapes(folder);
    }
    return ok ? 0 : 1;
}
