/*
 * Folds the draws of one frame into a 64-bit value kept per thread: begin() seeds it, add() mixes
 * in byte runs, noteDraw() sends the draw and its GL state through add(), and end() takes the
 * result and switches summing off. Described objects keep a nesting count in the same per-thread
 * record, which noteDraw() reads to tell whether a draw is accounted for. The content generation
 * is a separate atomic counter shared by the threads; nothing here mixes it in, so it affects a
 * sum only when passed to add().
 */
#include "FrameFingerprint.h"

#include <GLES3/gl3.h>

#include <atomic>
#include <cstring>

namespace {

struct Sum {
    bool active = false;
    bool undescribed = false;
    int described = 0;
    uint64_t value = 0;
    uint64_t primitives = 0;
};

thread_local Sum tSum;
std::atomic<uint64_t> gContentGeneration{1};

constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
constexpr uint64_t kSeed = 0xCBF29CE484222325ull;

uint64_t Mix(uint64_t h, uint64_t word)
{
    // The rotation (29 + 35 = 64 bits) and the multiply make the order of words matter. The added
    // constant keeps a zero state from staying zero when zero words come in.
    h ^= word * kMultiplier;
    h = (h << 29) | (h >> 35);
    return h * 0xBF58476D1CE4E5B9ull + 0x94D049BB133111EBull;
}

// The primitives a draw of count vertices makes.
uint64_t Primitives(unsigned mode, int count)
{
    if (count <= 0) return 0;
    switch (mode) {
    case GL_POINTS: return uint64_t(count);
    case GL_LINES: return uint64_t(count / 2);
    case GL_LINE_STRIP: return count >= 2 ? uint64_t(count - 1) : 0;
    case GL_LINE_LOOP: return count >= 2 ? uint64_t(count) : 0;
    // Left-over vertices make nothing: 7 vertices give 2 triangles here, 3 separate lines, or 5
    // triangles as a strip.
    case GL_TRIANGLES: return uint64_t(count / 3);
    case GL_TRIANGLE_STRIP:
    case GL_TRIANGLE_FAN: return count >= 3 ? uint64_t(count - 2) : 0;
    default: return 0;
    }
}

}  // namespace

// This also zeroes the nesting count, so a Described scope must open and close between begin() and
// end().
void FrameFingerprint::begin() { tSum = Sum{true, false, 0, kSeed, 0}; }

uint64_t FrameFingerprint::end(uint64_t* primitives)
{
    const Sum sum = tSum;
    tSum = Sum{};
    if (primitives) *primitives = sum.primitives;
    if (sum.undescribed) return 0;
    // The length folded in last; 0 is kept for frames that match nothing.
    const uint64_t h = Mix(sum.value, 0x5bd1e995u);
    return h ? h : 1;
}

bool FrameFingerprint::active() { return tSum.active; }

void FrameFingerprint::add(const void* data, size_t bytes)
{
    Sum& sum = tSum;
    if (!sum.active) return;
    const auto* p = static_cast<const unsigned char*>(data);
    // The length goes in first because the tail is zero-padded: bytes 1, 2, 3 and bytes 1, 2, 3, 0
    // load as the same word.
    uint64_t h = Mix(sum.value, bytes);
    for (; bytes >= 8; bytes -= 8, p += 8) {
        uint64_t word;
        // Copied rather than dereferenced, as the data need not be aligned to 8 bytes.
        std::memcpy(&word, p, 8);
        h = Mix(h, word);
    }
    if (bytes > 0) {
        uint64_t word = 0;
        std::memcpy(&word, p, bytes);
        h = Mix(h, word);
    }
    sum.value = h;
}

void FrameFingerprint::noteDraw(unsigned mode, int first, int count)
{
    Sum& sum = tSum;
    if (!sum.active) return;
    // Counted before the scope test, so an undescribed draw still shows in the primitive total.
    sum.primitives += Primitives(mode, count);
    if (sum.described == 0) {
        sum.undescribed = true;
        return;
    }
    GLint state[15] = {GLint(mode), first, count};
    glGetIntegerv(GL_CURRENT_PROGRAM, &state[3]);
    state[4] = glIsEnabled(GL_BLEND);
    glGetIntegerv(GL_BLEND_SRC_RGB, &state[5]);
    glGetIntegerv(GL_BLEND_DST_RGB, &state[6]);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &state[7]);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &state[8]);
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &state[9]);
    // The bound texture counts where the draw samples it: a program that switches texturing with
    // "u_UseTexture" reads no texture while that is 0, whatever was left bound.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &state[10]);
    if (state[3] != 0) {
        const GLint useTexture = glGetUniformLocation(GLuint(state[3]), "u_UseTexture");
        GLint on = 1;
        // A program without the uniform gives location -1 and leaves "on" at 1, so its texture
        // counts.
        if (useTexture >= 0) glGetUniformiv(GLuint(state[3]), useTexture, &on);
        if (!on) state[10] = 0;
    }
    GLfloat lineWidth = 1;
    glGetFloatv(GL_LINE_WIDTH, &lineWidth);
    // The float's bits are kept whole; converting to an integer would make widths 1.25 and 1.5
    // equal.
    std::memcpy(&state[11], &lineWidth, sizeof lineWidth);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &state[12]);
    state[13] = glIsEnabled(GL_DEPTH_TEST);
    state[14] = glIsEnabled(GL_CULL_FACE);
    add(state, sizeof state);
}

FrameFingerprint::Described::Described() { ++tSum.described; }

FrameFingerprint::Described::~Described() { --tSum.described; }

void FrameFingerprint::noteContentChange() { gContentGeneration.fetch_add(1, std::memory_order_relaxed); }

uint64_t FrameFingerprint::contentGeneration() { return gContentGeneration.load(std::memory_order_relaxed); }
