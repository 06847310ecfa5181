// An orientation in space: a position with forward and up directions. The Sun renderer, the KML
// overlay's point markers and the chart's view orientation turn such frames.
#pragma once

struct OrientationFrame {
    float position[3];
    float forward[3];
    float up[3];
};

// Position (0, 0, 0), forward (0, 0, -1), up (0, 1, 0).
void ResetFrame(OrientationFrame* frame);
// Turns forward and up by angle (radians) about the axis (x, y, z); the position stays.
void RotateFrame(OrientationFrame* frame, float angle, float x, float y, float z);
