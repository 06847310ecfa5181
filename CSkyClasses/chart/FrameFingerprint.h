// A 64-bit sum of everything one chart frame draws, so that a frame can be known to be the same
// as the last one without drawing its pixels. Every GL draw call of the chart reports itself
// (noteDraw: primitive, vertex range and the GL state it draws with), and every drawing function
// whose pixels follow from its arguments adds them (vertices, colours, texture names) and opens a
// Described scope around its GL draws. A draw that reports itself outside any Described scope
// makes the whole frame unique: its sum then matches no other frame. Texture and buffer contents
// are summed by their generation: every upload and deletion of the chart's GL objects bumps it.
// The sum is kept per thread (the thread that draws) and is off outside begin() and end().
#pragma once

#include <cstddef>
#include <cstdint>

class FrameFingerprint {
public:
    // Starts summing the draws of one frame on the calling thread.
    static void begin();
    // Ends the frame's sum: never 0, except for a frame with an undescribed draw, which is 0.
    // The primitives the frame's reported draws make, when asked for: a caller that counts the
    // primitives GL made can tell that no draw went unreported.
    static uint64_t end(uint64_t* primitives = nullptr);
    static bool active();

    static void add(const void* data, size_t bytes);
    template <class T>
    static void addValue(const T& value)
    {
        add(&value, sizeof value);
    }
    // A GL draw call about to be made: its primitive and vertex range, the current program,
    // blending, the texture bound to unit 0 and the line width.
    static void noteDraw(unsigned mode, int first, int count);

    // While one is open, the GL draws made are described by what its opener added.
    class Described {
    public:
        Described();
        ~Described();
        Described(const Described&) = delete;
        Described& operator=(const Described&) = delete;
    };

    // A texture's or a buffer's contents changed, or it was deleted (any thread).
    static void noteContentChange();
    static uint64_t contentGeneration();
};
