// Spacecraft trajectories: tables of (x, y, z, Julian date) read from trajectory files and kept
// with the spacecraft as a chain of CPlanet trajectory segments (one table per file), and the
// description record of a spacecraft's description file (bodies before launch and after the
// mission, 3-D models, events), kept as the spacecraft's model. Both are plain blocks released
// with free() by CPlanet.
#pragma once

#include <cstdint>

class CPlanet;
struct TrajectorySegment;

struct TrajectoryEntry {
    double x, y, z, jd;
};

// A table of n zeroed entries as a trajectory segment; null for n <= 0 or without memory.
TrajectorySegment* NewTrajectoryTable(int n);
// Entries of a table (null for none) and their number (0 for none).
int TrajectoryTableCount(const TrajectorySegment* table);
TrajectoryEntry* TrajectoryTableEntries(const TrajectorySegment* table);

// Orientation codes of a model (modelOrientation lines).
enum SpacecraftOrientation {
    kOrientForward = 1,
    kOrientForwardGeo = 2,
    kOrientBackward = 3,
    kOrientBackwardGeo = 4,
    kOrientBodyUp = 5,
    kOrientBody = 6,
    kOrientBodyTangent = 7,
};

struct SpacecraftModel {
    char name[128];
    double start;  // 0 until given
    double end;  // +infinity for "end"
    int orientation;
    CPlanet* target;
    float scale;
};

struct SpacecraftEvent {
    double jd;
    char text[160];
};

struct SpacecraftDescription {
    static constexpr int kMaxModels = 16;
    static constexpr int kMaxEvents = 64;
    float orbitColor[3];
    uint8_t finiteLifetime;
    CPlanet* preLaunchBody;
    double preLaunchCoords[2];
    CPlanet* postOrbitBody;
    double postOrbitCoords[2];
    int modelCount;
    SpacecraftModel models[kMaxModels];
    // Ordered by date; one event a date.
    int eventCount;
    SpacecraftEvent events[kMaxEvents];
};

// A description record with its defaults (white orbit, finite lifetime), or null.
SpacecraftDescription* NewSpacecraftDescription();

// The orientation code of a modelOrientation value ("forward", "backward", or a body name,
// optionally followed by a comma and "geo", "up" or "tangent"); the body name, when the code
// names one, is copied to body (size bytes).
int SpacecraftOrientationCode(const char* value, char* body, int size);

// A name or a file name that stays inside the folder it is joined to: not empty, no separator,
// not "." or "..".
bool IsPlainFileName(const char* name);
