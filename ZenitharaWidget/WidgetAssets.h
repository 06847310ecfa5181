// The widget's named images and colours, built into the library (the widget reads no files but the
// shared suite). Views expect every name they use to be here.
#pragma once

#include <QColor>

#include <optional>
#include <string>
#include <vector>

class QSvgRenderer;

namespace widget {

class WidgetAssets {
public:
    // The names the views use.
    static const std::vector<std::string>& imageNames();
    static const std::vector<std::string>& colourNames();

    // The image of the name, or null when there is none (kept for the process's life).
    static QSvgRenderer* image(const std::string& name);
    static std::optional<QColor> colour(const std::string& name);
    // The colour, or magenta (plainly wrong on screen) when it is missing.
    static QColor colourOrMarker(const std::string& name);
};

}  // namespace widget
