// The Milky Way views: two linked galaxy maps, face-on and edge-on (stacked when the window is
// taller than wide, side by side otherwise), showing the chart's selected object or every object
// of its highlighted list at its distance. Above them the field of view in light years; below
// them a bar with the automatic zoom (which frames the selected object) and a menu of centring
// and display options. Done closes the screen.
#pragma once

#include "KVViewController.h"

#include <QImage>
#include <QPointer>

#include <functional>
#include <memory>

class QBoxLayout;
class QLabel;
class QMenu;
class QToolButton;

namespace fnd {
class Timer;
class UserDefaults;
}  // namespace fnd

namespace app {
class ChartModel;
}

namespace info {

class GalaxyView;

class GalaxyViewViewController : public kit::KVViewController {
public:
    // The user defaults of the two display switches.
    static constexpr const char* kLabelArmsKey = "LabelArms";
    static constexpr const char* kShowSectorsKey = "ShowConstellationSectors";
    // The field of view both maps start with (light years).
    static constexpr double kInitialFieldWidth = 100000;

    GalaxyViewViewController(app::ChartModel& model, fnd::UserDefaults& defaults, QWidget* parent = nullptr);
    ~GalaxyViewViewController() override;

    GalaxyView* faceOnGalaxyView() const { return faceOnGalaxyView_; }
    GalaxyView* edgeOnGalaxyView() const { return edgeOnGalaxyView_; }
    QWidget* controlView() const { return controlView_; }
    QLabel* titleView() const { return titleView_; }
    QMenu* moreMenu() const { return moreMenu_; }

    bool labelArms() const { return labelArms_; }
    bool showSectors() const { return showSectors_; }
    bool showHighlightedList() const { return showHighlightedList_; }
    // Set by the opener: the maps show the chart's highlighted objects instead of its selection.
    void setShowHighlightedList(bool on);

    void reset();
    void centerOnGalaxy();
    void centerOnSun();
    void centerOnSelectedObject();
    void fovChanged();
    // Lays the maps out for a screen view of the size: stacked when taller than wide, else side by
    // side, over the control bar.
    void layoutForSize(QSize size);
    void labelArmsTouched();
    void showSectorsTouched();
    void autoZoom();
    void stopAutoZoom();
    bool autoZooming() const;
    void doneTouched();
    // Shares a picture of the screen (save to a file, copy, or mail it); refused in night vision.
    void share();
    // The screen as a picture.
    QImage snapshot();
    QWidget* shareSheet() const { return shareSheet_; }
    // Seams of the share sheet; the defaults ask with a file dialog and start "xdg-email" with
    // the picture attached.
    std::function<QString(QWidget* parent)> chooseSaveFile;
    std::function<bool(const QString& subject, const QString& attachment)> sendEmail;
    bool saveSnapshotToFile(const QString& path) const;
    void copySnapshotToClipboard() const;
    bool emailSnapshot() const;
    QToolButton* shareButton() const { return shareButton_; }
    QToolButton* helpButton() const { return helpButton_; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void applyTheme() override;

private:
    app::ChartModel& model_;
    fnd::UserDefaults& defaults_;

    void initMoreButton();
    void toggle(bool& flag, const char* key);
    void centerWith(void (GalaxyView::*centre)());
    void zoom();
    void redrawMaps();

    GalaxyView* faceOnGalaxyView_;
    GalaxyView* edgeOnGalaxyView_;
    QWidget* controlView_;
    QBoxLayout* maps_ = nullptr;
    QLabel* titleView_;
    QToolButton* moreButton_;
    QToolButton* autoZoomButton_;
    QToolButton* shareButton_;
    QToolButton* helpButton_;
    QPointer<QWidget> shareSheet_;
    QImage lastSnapshot_;
    QMenu* moreMenu_ = nullptr;
    QAction* doneAction_ = nullptr;
    bool labelArms_ = false;
    bool showSectors_ = false;
    bool showHighlightedList_ = false;
    bool zoomInited_ = false;
    bool zoomingOut_ = false;
    std::shared_ptr<fnd::Timer> zoomTimer_;
};

}  // namespace info
