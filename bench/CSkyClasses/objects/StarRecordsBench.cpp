// Decoding catalogue records the way a region load does: full star records (names, numbers,
// spectral type) and compact 18-byte records, into objects that are reused.
#include <benchmark/benchmark.h>

#include "CStar.h"
#include "SkyObjects.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Appends the value's bytes in host order with no padding. Callers name T because it fixes the
// field width: Put<int16_t>(r, -146) adds two bytes, where a deduced int would add four.
template <typename T>
void Put(std::vector<uint8_t>& bytes, T value)
{
    uint8_t raw[sizeof(T)];
    memcpy(raw, &value, sizeof(T));
    bytes.insert(bytes.end(), raw, raw + sizeof(T));
}

std::vector<uint8_t> FullStarRecord()
{
    std::vector<uint8_t> r;
    Put<uint8_t>(r, 1);
    Put<int8_t>(r, 2);
    // The top byte holds 5 and the low bits 48915. The int64_t operand is needed because shifting
    // a 32-bit int by 56 is undefined.
    Put<int64_t>(r, (int64_t{5} << 56) | 48915);
    Put<int64_t>(r, (int64_t{20} << 56) | 32349);
    Put<int8_t>(r, 1);
    // Iterating a std::string leaves out the terminator, so the zero byte is appended separately.
    for (char c : std::string("Sirius")) r.push_back(static_cast<uint8_t>(c));
    r.push_back(0);
    for (float f : {-0.187f, 0.939f, -0.288f, 0.0f, 0.0f, 0.0f}) Put<float>(r, f);
    Put<int16_t>(r, -146);
    Put<int16_t>(r, -146);
    Put<float>(r, 2.64f);
    Put<float>(r, -5.5f);
    for (char c : std::string("A1V")) r.push_back(static_cast<uint8_t>(c));
    r.push_back(0);
    return r;
}

void BM_ReadFullStarRecord(benchmark::State& state)
{
    std::vector<uint8_t> record = FullStarRecord();
    std::unique_ptr<CSkyObject> star(CreateSkyObject(1));
    const bool swap = state.range(0) != 0;
    for (auto _ : state) benchmark::DoNotOptimize(star->readRecord(record.data(), record.size(), swap));
}
BENCHMARK(BM_ReadFullStarRecord)->Arg(0)->Arg(1);

void BM_ReadCompactStarRecord(benchmark::State& state)
{
    // The fields add up to 8 + 4 + 4 + 2 = 18 bytes; a struct of them would normally be padded to
    // 24.
    std::vector<uint8_t> record;
    Put<int64_t>(record, (int64_t{20} << 56) | 32349);
    Put<float>(record, 1.7678f);
    Put<float>(record, -0.2917f);
    Put<int16_t>(record, -146);
    std::unique_ptr<CSkyObject> object(CreateSkyObject(1));
    // This pointer is borrowed: object keeps ownership and must outlive the loop.
    CStar* star = AsStar(object.get());
    for (auto _ : state) benchmark::DoNotOptimize(star->readFixedLengthRecord(record.data(), record.size(), false));
}
BENCHMARK(BM_ReadCompactStarRecord);

}  // namespace
