// What the chart draws of the telescope: a small value the telescope session keeps up to date
// and the telescope layer reads each frame. It holds the borrowed telescope (its reticle fields,
// crosshairs, mount frame and go to target) and the read-back position; the chart never talks to
// the mount and never slews it.
#pragma once

class CTelescope;

struct ChartTelescope {
    // The scope protocol identifiers that aim and draw differently from the others.
    enum Protocol : int { kSmartTelescope = 92, kPhoneDock = 93 };

    // Borrowed, never freed here; null when there is none.
    CTelescope* device = nullptr;
    // The read-back position, J2000 radians; (0, 0) until one is known.
    double ra = 0.0, dec = 0.0;
};
