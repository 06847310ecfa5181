// The settings page of the horizon and the sky: the drawn horizon on or off, its style (a line, a
// translucent or opaque ground, or a panorama photograph), the panorama among those of the
// bundle and the PNG images the user put in the Documents folder, the cardinal points, the
// horizon glow and the daylight sky.
#pragma once

#include "ChartSettingsPage.h"

#include <string>
#include <vector>

class QFileSystemWatcher;

namespace settings {

class HorizonAndSkySettingsViewController : public ChartSettingsPage {
public:
    static constexpr const char* kDocumentsPrefix = "${Documents}/";

    explicit HorizonAndSkySettingsViewController(app::ChartModel& model, QWidget* parent = nullptr);

    // The panorama file names of the panorama rows: bundle names first, then "${Documents}/"
    // followed by the name of each user image.
    const std::vector<std::string>& horizonTextures() const { return horizonTextures_; }
    int stdHorizonCount() const { return stdHorizonCount_; }
    // Whether a bundle panorama can be drawn (a damaged file is listed but greyed).
    bool panoramaUsable(int index) const;
    // The bundle's panorama folder for the observer's body.
    static std::string bundleHorizonFolder(CSkyChart& chart);
    // Rebuilds the user part of the panorama list from the Documents folder.
    void loadCustomHorizons();
    // The Documents folder changed.
    void documentDirectoryDidChange();

private:
    Row panoramaRow(const std::string& entry, bool usable);

    std::vector<std::string> horizonTextures_;
    std::vector<bool> usable_;
    int stdHorizonCount_ = 0;
    QFileSystemWatcher* watcher_ = nullptr;
};

}  // namespace settings
