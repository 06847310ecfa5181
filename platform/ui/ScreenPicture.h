// Pictures of screens: any widget with its children as it shows them (QWidget::grab, which also
// takes what OpenGL widgets drew), as an image or a PNG file. Tests that check pictures use it,
// and the files let people review the screens.
#pragma once

#include <QImage>

#include <string>

class QWidget;

namespace ui {

class ScreenPicture {
public:
    static QImage grab(QWidget& widget);
    // Writes the picture as PNG, making the folder when needed; false with the reason in *error.
    static bool write(QWidget& widget, const std::string& path, std::string* error = nullptr);
};

}  // namespace ui
