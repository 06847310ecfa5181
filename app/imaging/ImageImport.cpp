/*
 * Brings picture files into the photo library and the user's collection, then reports what came in
 * and what failed. Work passes from the global queue, which copies and decodes, to the main queue,
 * which builds the records, and then to the profile's save callback. Failures from these stages
 * gather in one Result. The file dialog and the chooseFiles hook feed the same import, whose
 * completion shows the alert and opens a picture.
 */
#include "ImageImport.h"

#include "ImageDetailViewController.h"
#include "Localized.h"
#include "Utility.h"

#include <DispatchQueue.h>
#include <ImageFiles.h>
#include <PhotoLibrary.h>
#include <UserProfile.h>

#include <QFileDialog>

#include <filesystem>
#include <memory>

namespace app {

// Empty unless set, and while empty showImportDialog opens the real dialog.
std::function<QStringList(QWidget* parent)> ImageImport::chooseFiles;

namespace {

// Carries one file from the background block to the main one, already decoded so the thumbnail
// needs no second read.
struct Imported {
    device::PhotoAsset asset;
    gfx::Bitmap picture;
};

}  // namespace

void ImageImport::importFiles(UserProfile& profile, const std::vector<std::string>& paths, Completion completion)
{
    // The paths are copied because the block outlives this call; the profile goes as a bare
    // pointer, so it must outlive the import.
    fnd::DispatchQueue::global().async([profile = &profile, paths, completion = std::move(completion)] {
        // Shared between the two blocks, so the decoded pictures reach the main queue without
        // being copied.
        auto imported = std::make_shared<std::vector<Imported>>();
        auto failures = std::make_shared<std::vector<std::string>>();
        for (const std::string& path : paths) {
            const std::string name = std::filesystem::path(path).filename().string();
            fnd::Error error;
            std::optional<device::PhotoAsset> asset = device::PhotoLibrary::shared().importFile(path, &error);
            if (!asset) {
                // One bad file doesn't stop the rest: three paths with an unreadable second can
                // still give two records and one line here.
                failures->push_back(name + ": " + error.description());
                continue;
            }
            // The thumbnail's source; a picture that does not decode is refused and not kept.
            std::string reason;
            gfx::Bitmap picture = gfx::readImageFile(asset->path, &reason);
            if (picture.isNull()) {
                device::PhotoLibrary::shared().deleteAssets({asset->localIdentifier});
                failures->push_back(name + ": " + reason);
                continue;
            }
            imported->push_back({std::move(*asset), std::move(picture)});
        }
        fnd::DispatchQueue::main().async([profile, imported, failures, completion] {
            Result result;
            result.failures = *failures;
            UserProfile::List records;
            for (Imported& one : *imported) {
                SkyObjectImage::Ptr image = SkyObjectImage::imageWithPHAsset(one.asset);
                if (!image) continue;
                image->setThumbnailWithUIImage(one.picture);
                result.images.push_back(image);
                records.push_back(image);
            }
            // With nothing to save there is no callback to wait for, so the completion runs from
            // here, also for an empty path list.
            if (records.empty()) {
                if (completion) completion(result);
                return;
            }
            profile->addSkyObjectImages_withBlock(
                records, [result, completion](bool success, const fnd::Error* error) mutable {
                    if (!success) result.failures.push_back(error ? error->description() : std::string("not saved"));
                    if (completion) completion(result);
                });
        });
    });
}

void ImageImport::showImportDialog(QWidget* from, UserProfile& profile, fnd::UserDefaults& defaults,
                                   std::function<void(bool)> activity)
{
    QWidget* parent = from ? from->window() : nullptr;
    // Runs after showImportDialog has returned, hence the pointers. If a.jpg and b.png import and
    // c.jpg fails, the alert names c.jpg and b.png opens.
    const auto imported = [profile = &profile, defaults = &defaults, parent, activity](const Result& result) {
        if (!result.failures.empty()) {
            QString lines;
            for (const std::string& line : result.failures) lines += QString::fromStdString(line) + "\n";
            kit::Utility::showAlertWithTitle_message(Localized("Some pictures were not imported"), lines.trimmed());
        }
        if (!result.images.empty())
            ImageDetailViewController::showImage_parent(*profile, *defaults, result.images.back(), parent, activity);
    };
    const auto run = [profile = &profile, imported](const QStringList& files) {
        std::vector<std::string> paths;
        for (const QString& file : files) paths.push_back(file.toStdString());
        if (!paths.empty()) importFiles(*profile, paths, imported);
    };
    if (chooseFiles) {
        run(chooseFiles(parent));
        return;
    }
    // Window-modal, so the window's thread keeps running while the dialog is open.
    auto* dialog = new QFileDialog(parent, Localized("Import Images"));
    dialog->setObjectName("importImagesDialog");
    // open() returns at once and nothing here keeps the pointer, so the dialog has to delete
    // itself.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setNameFilter(Localized("Pictures (*.jpg *.jpeg *.png *.JPG *.JPEG *.PNG)"));
    // Emitted only when files are accepted, so cancelling imports nothing.
    QObject::connect(dialog, &QFileDialog::filesSelected, dialog, run);
    dialog->open();
}

}  // namespace app
