// The sky-survey photograph of one star or deep-sky object: the field is chosen from the object's
// catalogued size and shaped like the screen, the GIF comes from the configured survey service
// (or from the cache, whatever screen shape fetched it) and shows in a zoomable view under a
// label of the visible field in arcminutes. Only sound GIFs are cached; a reply that arrives
// after the screen closed is cached but not shown.
#pragma once

#include "KVViewController.h"
#include "SkyObjectID.h"
#include "SkySurveyImages.h"

#include <QImage>

#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;

namespace net {
class URLSession;
}

namespace app {
class ChartModel;
}
namespace fnd {
class UserDefaults;
}
class CSkyChart;

namespace info {

class DSSViewerViewController : public kit::KVViewController {
public:
    static constexpr double kMinZoom = 0.25;
    static constexpr double kMaxZoom = 8;

    DSSViewerViewController(app::ChartModel& model, fnd::UserDefaults& defaults, QWidget* parent = nullptr);
    ~DSSViewerViewController() override;

    // The request for the object shown on an area of the size (points), to the service the store
    // names: none when the object is missing or neither a star nor a deep-sky object.
    static std::optional<SkySurveyRequest> getInfoForDSSDownload(const fnd::UserDefaults& defaults, CSkyChart* chart,
                                                                 const SkyObjectID& id, QSizeF displaySize);
    // Whether the object qualifies for a photograph at all.
    static bool objectQualifies(CSkyChart* chart, const SkyObjectID& id);
    // The session the fetches use (the shared one unless set).
    static void setSession(net::URLSession* session);

    void setObjectID(const SkyObjectID& id) { currentObjID_ = id; }
    // Shows the cached photograph or fetches it; redownload fetches it again in any case.
    void showDSSImage(bool redownload);
    // Shows a photograph (nothing: the fetch failed, said by an alert).
    void showDSSData(const std::optional<std::string>& gif);
    void updateInfoLabel();
    double zoomScale() const { return zoom_; }
    void setZoomScale(double scale);
    void doneTouched();

    const std::optional<SkySurveyRequest>& downloadInfo() const { return downloadInfo_; }
    bool downloading() const { return download_ != nullptr; }
    QLabel* imageView() const { return imageView_; }
    QLabel* infoLabel() const { return infoLabel_; }
    QPushButton* downloadButton() const { return downloadButton_; }
    QScrollArea* scrollView() const { return scrollView_; }
    const QImage& image() const { return image_; }

protected:
    void showEvent(QShowEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void applyTheme() override;

private:
    app::ChartModel& model_;
    fnd::UserDefaults& defaults_;

    void showImage();
    void endDownload();

    SkyObjectID currentObjID_{};
    std::optional<SkySurveyRequest> downloadInfo_;
    std::unique_ptr<SkySurveyDownload> download_;
    QScrollArea* scrollView_;
    QLabel* imageView_;
    QLabel* infoLabel_;
    QPushButton* downloadButton_;
    QProgressBar* activity_;
    QAction* doneAction_ = nullptr;
    QImage image_;
    double zoom_ = 1;
    bool shownOnce_ = false;
};

}  // namespace info
