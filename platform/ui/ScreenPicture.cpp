#include "ScreenPicture.h"

#include <QWidget>

#include <filesystem>

namespace ui {

QImage ScreenPicture::grab(QWidget& widget) { return widget.grab().toImage(); }

bool ScreenPicture::write(QWidget& widget, const std::string& path, std::string* error)
{
    const QImage picture = grab(widget);
    std::error_code ignored;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
    if (picture.isNull() || !picture.save(QString::fromStdString(path), "PNG")) {
        if (error) *error = picture.isNull() ? "the widget gives no picture" : "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace ui
