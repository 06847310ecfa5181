// Surface maps of solar-system bodies: the index of the maps shipped in the image folder's
// "SolarSystem" folder (which sizes and tilings exist), and the one background decoder that reads
// a large map while the chart keeps drawing with a smaller one.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>

struct GImage;

// One row of the map index: "p<size>/<file>" with what its path says about the map.
struct PlanetTextureIndexEntry {
    char path[1024];  // the sort and search key
    char name[32];  // the body or texture name: the path's part after the first "/" up to "/" or "."
    char folder[128];  // for a variant inside a body's folder: "<name>/<base name>"
    int32_t width;  // a single map: size x size / 2; a tile: 1024 x 1024
    int32_t height;
    int32_t size;
    int32_t tileCount;  // tiles of the whole map (128, 32 or 8 for 16384, 8192, 4096), else 0
    int32_t tileNumber;  // row by row, size / 1024 per row
};

// Reads the index once per process: the number of rows read, or -1 when the table already has
// rows or the file cannot be opened.
int ReadPlanetTextureIndex(const char* path);
// The row whose path is exactly path, or null.
const PlanetTextureIndexEntry* FindPlanetTextureIndexEntry(const char* path);
int PlanetTextureIndexCount();
// Empties the table so that another image folder's index can be read.
void ClearPlanetTextureIndex();

// The hand-over between the main thread and the decoder. The main thread fills the request and
// starts the thread only while the state is idle; the thread owns the record while running and
// publishes the finished image with the state; the main thread then takes the image and sets the
// state back to idle.
struct PlanetTextureLoad {
    enum State : int { kIdle = 0, kRunning = 1, kFinished = 2 };
    std::atomic<int> state{kIdle};
    int32_t size = 0;
    int32_t maxSize = 0;
    char path[256] = "";
    FILE* file = nullptr;
    GImage* image = nullptr;  // null while decoding, and when decoding failed
};

// The process-wide hand-over record.
PlanetTextureLoad& PlanetTextureLoader();
// Starts one detached decoder for an opened file; false (the file closed) when one is running.
bool StartPlanetTextureLoader(FILE* file, const char* path, int size, int maxSize);
// The decoder's body: decodes the open file (JPEG, or PNG by its signature), scales it to at most
// maxSize on its longer side, publishes it and asks the chart view for another frame.
void PlanetTextureLoaderMain(PlanetTextureLoad* load);
