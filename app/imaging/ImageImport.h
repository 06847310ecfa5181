// "Import Images…": the desktop's way of adding pictures to the user's images. A file dialog
// (parented to the window) picks JPEG or PNG files; each is copied into the photo library's folder
// and becomes an image record made from the picture's metadata (capture time, exposure, stack
// count, favourite flag) with its thumbnail, added to the user's image collection, which the chart
// and the gallery follow. Copying and decoding run off the window's thread; the records are made
// on it.
#pragma once

#include <SkyObjectImage.h>

#include <QStringList>

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace fnd {
class UserDefaults;
}

namespace app {

class ImageImport {
public:
    struct Result {
        std::vector<SkyObjectImage::Ptr> images;
        // One line per file that could not be imported: its name and the reason.
        std::vector<std::string> failures;
    };
    using Completion = std::function<void(const Result& result)>;

    // Copies the files into the library and adds their records to the user's collection; the
    // completion runs on the window's thread once the collection has them.
    static void importFiles(UserProfile& profile, const std::vector<std::string>& paths, Completion completion);
    // The file dialog over the window holding `from`; the chosen files are imported, failures
    // reported in one alert, and the last imported picture opened in the image detail screen.
    // The last imported picture opens its screen, which shows activity while it is plate solved.
    static void showImportDialog(QWidget* from, UserProfile& profile, fnd::UserDefaults& defaults,
                                 std::function<void(bool shown)> activity = {});
    // What the dialog's choice is replaced with in tests (called with the dialog's parent).
    static std::function<QStringList(QWidget* parent)> chooseFiles;
};

}  // namespace app
