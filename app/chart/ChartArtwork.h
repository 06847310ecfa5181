// The chart screen's icons, white on transparent so that they can be tinted: the icon table's
// SVG files (AppIcons) for the names it holds; drawn here the time-flow arrows, a microphone for
// "Microphone" (filled for "MicrophoneOn"), and for any other name a ring holding the first
// letter of the name's last word. Made once per name and side.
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
