// The chart screen's icons, drawn in white on transparent so that they can be tinted: three bars
// for "v7-Menu", a cross for "v7-Close-outlined", a microphone for "Microphone" (filled for
// "MicrophoneOn"), and for every other name a ring holding the
// first letter of the name's last word ("v7-Night-vision" shows V). Made once per name and side.
#pragma once

#include <QImage>
#include <QString>

namespace app {

class ChartArtwork {
public:
    ChartArtwork() = delete;
    static QImage imageNamed(const QString& name, int side = 48);
    // The image redrawn in one colour, keeping its alpha.
    static QImage tinted(const QImage& image, const QColor& color);
};

}  // namespace app
