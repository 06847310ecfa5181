// Four values side by side in one vector of GCC's vector extensions, for loops over arrays that
// give each lane the operations a one-value path gives its value, in the same order: each lane's
// result is then that path's to the last bit. Comparisons give masks (all bits set where true);
// a mask chooses lane by lane (mask ? a : b).
//
// On x86-64 the loops that use them are built for processors with the 256-bit instructions, where
// four doubles fill one register (ZENITHARA_FOUR_LANE_TARGET), and run where Available() says the
// processor has them; elsewhere the one-value path runs, as it did before (four lanes in pairs of
// 128-bit registers are slower than it). The target leaves out fused multiply-add, which would
// round a product and a sum once where the one-value path rounds them twice.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__GNUC__) && defined(__x86_64__)
#include <emmintrin.h>

#define ZENITHARA_FOUR_LANES 1
#define ZENITHARA_FOUR_LANE_TARGET __attribute__((target("avx2")))

// The helpers take and give vectors by value only inline, within one build, and carry the loops'
// target, so that no call passes a 256-bit vector without the 256-bit instructions (clang refuses
// such a call; gcc only notes that its calling convention would differ). The gcc note
// comes when it has read the whole source (and names a place at its end), so it is
// silenced from here on rather than around the helpers.
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace fourlanes {

// Whether the processor runs the four-lane loops.
inline bool Available()
{
    static const bool available = [] {
        __builtin_cpu_init();
        return bool(__builtin_cpu_supports("avx2"));
    }();
    return available;
}

typedef double Lanes __attribute__((vector_size(32)));
typedef int64_t LaneMask __attribute__((vector_size(32)));
typedef float FloatLanes __attribute__((vector_size(16)));
typedef int32_t FloatLaneMask __attribute__((vector_size(16)));

ZENITHARA_FOUR_LANE_TARGET inline Lanes Load(const double* p)
{
    Lanes v;
    memcpy(&v, p, sizeof v);
    return v;
}

ZENITHARA_FOUR_LANE_TARGET inline FloatLanes LoadFloats(const float* p)
{
    FloatLanes v;
    memcpy(&v, p, sizeof v);
    return v;
}

// Four floats widened to doubles, as a float's conversion to double widens it.
ZENITHARA_FOUR_LANE_TARGET inline Lanes LoadWidened(const float* p)
{
    return __builtin_convertvector(LoadFloats(p), Lanes);
}

ZENITHARA_FOUR_LANE_TARGET inline void Store(double* p, Lanes v) { memcpy(p, &v, sizeof v); }
ZENITHARA_FOUR_LANE_TARGET inline void StoreFloats(float* p, FloatLanes v) { memcpy(p, &v, sizeof v); }

// Rounded to float, as a double's conversion to float rounds it.
ZENITHARA_FOUR_LANE_TARGET inline FloatLanes Narrowed(Lanes v) { return __builtin_convertvector(v, FloatLanes); }

// Where a lane is finite: x - x is 0 then, and not a number for an infinity or not a number.
ZENITHARA_FOUR_LANE_TARGET inline LaneMask Finite(Lanes x) { return x - x == 0; }
ZENITHARA_FOUR_LANE_TARGET inline FloatLaneMask Finite(FloatLanes x) { return x - x == 0; }

// A float comparison's mask with a lane's bits widened to a double's.
ZENITHARA_FOUR_LANE_TARGET inline LaneMask Widened(FloatLaneMask m) { return __builtin_convertvector(m, LaneMask); }

// Square roots, correctly rounded as the one-value square root is (the extensions have none).
ZENITHARA_FOUR_LANE_TARGET inline Lanes Sqrt(Lanes v)
{
    const __m128d low = _mm_sqrt_pd(__m128d{v[0], v[1]}), high = _mm_sqrt_pd(__m128d{v[2], v[3]});
    return Lanes{low[0], low[1], high[0], high[1]};
}

ZENITHARA_FOUR_LANE_TARGET inline Lanes Abs(Lanes v) { return (Lanes)((LaneMask)v & INT64_MAX); }

ZENITHARA_FOUR_LANE_TARGET inline bool Any(LaneMask m) { return (m[0] | m[1] | m[2] | m[3]) != 0; }
ZENITHARA_FOUR_LANE_TARGET inline bool All(LaneMask m) { return (m[0] & m[1] & m[2] & m[3]) != 0; }

}  // namespace fourlanes

#endif
