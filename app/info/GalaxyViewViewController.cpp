/*
 * Runs the screen that holds the face-on and edge-on maps with a control bar below them. Its
 * commands set the field width or centre on the maps, refresh the field of view text where the
 * width changes, and schedule a redraw. The automatic zoom works in a loop with the maps: a timer
 * step makes them draw, reads the flags that drawing left, and sets the next field width. The arm
 * name and sector switches live here, are kept in the user defaults, and are read back by the
 * face-on map as it draws. Sharing freezes one snapshot, which saving, copying and mailing then
 * use.
 */
#include "GalaxyViewViewController.h"

#include "AppTheme.h"
#include "GalaxyView.h"
#include "InfoScreens.h"
#include "KVTableViewCell.h"
#include "SnapshotShareSheet.h"
#include "Timer.h"
#include "UserDefaults.h"
#include "Utility.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QProcess>
#include <QResizeEvent>
#include <QStandardPaths>
#include <QToolButton>

#include <cmath>

namespace info {

namespace {

constexpr int kControlBarHeight = 44;
constexpr double kZoomInterval = 0.01;
// Factors applied to the field width at each timer step: 100000 becomes 107500 on the way out and
// 92500 on the way in. Ten steps out roughly double the field.
constexpr double kZoomOutFactor = 1.075;
constexpr double kZoomInFactor = 0.925;

}  // namespace

// The buttons are created as children of controlView_, so it must exist before them. The order of
// declaration in the class decides that, not the order of this list.
GalaxyViewViewController::GalaxyViewViewController(app::ChartModel& model, fnd::UserDefaults& defaults, QWidget* parent)
    : KVViewController(parent),
      model_(model),
      defaults_(defaults),
      faceOnGalaxyView_(new GalaxyView(model, this)),
      edgeOnGalaxyView_(new GalaxyView(model, this)),
      controlView_(new QWidget(this)),
      titleView_(new QLabel(this)),
      moreButton_(new QToolButton(controlView_)),
      autoZoomButton_(new QToolButton(controlView_)),
      shareButton_(new QToolButton(controlView_)),
      helpButton_(new QToolButton(controlView_))
{
    setObjectName("GalaxyViewViewController");
    setWindowTitle(tr("Galaxy View"));
    // Read before initMoreButton runs below, since the menu's Show or Hide wording depends on both
    // switches.
    labelArms_ = defaults_.boolForKey(kLabelArmsKey);
    showSectors_ = defaults_.boolForKey(kShowSectorsKey);

    faceOnGalaxyView_->setObjectName("faceOnGalaxyView");
    edgeOnGalaxyView_->setObjectName("edgeOnGalaxyView");
    // The maps ask this screen for the two switches and report wheel zooms to it. Without the
    // pointer they would draw neither names nor sectors.
    for (GalaxyView* map : {faceOnGalaxyView_, edgeOnGalaxyView_}) map->setGalaxyViewViewController(this);
    faceOnGalaxyView_->setOrientation(GalaxyView::kFaceOn);
    edgeOnGalaxyView_->setOrientation(GalaxyView::kEdgeOn);
    faceOnGalaxyView_->setOtherView(edgeOnGalaxyView_);
    edgeOnGalaxyView_->setOtherView(faceOnGalaxyView_);

    // The field of view sits in the control bar, between the zoom and the menu buttons.
    controlView_->setObjectName("controlView");
    auto* bar = new QHBoxLayout(controlView_);
    bar->setContentsMargins(8, 0, 8, 0);
    autoZoomButton_->setObjectName("autoZoomButton");
    autoZoomButton_->setText(tr("Auto Zoom"));
    connect(autoZoomButton_, &QToolButton::clicked, this, [this] { autoZoom(); });
    titleView_->setObjectName("titleView");
    titleView_->setAlignment(Qt::AlignCenter);
    moreButton_->setObjectName("moreButton");
    moreButton_->setText(tr("More"));
    moreButton_->setPopupMode(QToolButton::InstantPopup);
    shareButton_->setObjectName("shareButton");
    shareButton_->setText(tr("Share"));
    connect(shareButton_, &QToolButton::clicked, this, [this] { share(); });
    helpButton_->setObjectName("helpButton");
    helpButton_->setText(tr("Help"));
    setHelpFilename("Object Info.html#GalaxyView");
    connect(helpButton_, &QToolButton::clicked, this, [this] { helpClicked(); });
    bar->addWidget(shareButton_);
    bar->addWidget(autoZoomButton_);
    // The stretch gives the text the bar's spare width. Adding the label to this layout also makes
    // it a child of controlView_.
    bar->addWidget(titleView_, 1);
    bar->addWidget(helpButton_);
    bar->addWidget(moreButton_);

    // The two maps share the space over the bar equally, one point apart and one point above it.
    auto* screen = new QVBoxLayout(this);
    screen->setContentsMargins(0, 0, 0, 0);
    screen->setSpacing(1);
    // A plain QBoxLayout, because layoutForSize changes its direction later.
    maps_ = new QBoxLayout(QBoxLayout::TopToBottom);
    maps_->setSpacing(1);
    maps_->addWidget(faceOnGalaxyView_, 1);
    maps_->addWidget(edgeOnGalaxyView_, 1);
    screen->addLayout(maps_, 1);
    controlView_->setFixedHeight(kControlBarHeight);
    screen->addWidget(controlView_);

    doneAction_ = AddDoneAction(this, [this] { doneTouched(); });

    // Needs both maps and the title label in place, as it sets the field, the centre and the text.
    reset();
    initMoreButton();
    applyTheme();
    fovChanged();
}

// The timer's callback holds a pointer to this screen, so it must not fire once the screen is
// gone.
GalaxyViewViewController::~GalaxyViewViewController() { stopAutoZoom(); }

void GalaxyViewViewController::setShowHighlightedList(bool on)
{
    showHighlightedList_ = on;
    for (GalaxyView* map : {faceOnGalaxyView_, edgeOnGalaxyView_}) map->setShowHighlightedList(on);
    redrawMaps();
}

void GalaxyViewViewController::applyTheme()
{
    KVViewController::applyTheme();
    // The background shows as the one-point gap between the maps.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kit::AppTheme::isNightVision() ? QColor::fromRgbF(0.5f, 0, 0)
                                                                      : QColor::fromRgbF(0.25f, 0.25f, 0.25f));
    setPalette(palette);
    setAutoFillBackground(true);
    QPalette bar = controlView_->palette();
    bar.setColor(QPalette::Window, kit::KVTableViewCell::backgroundColor());
    controlView_->setPalette(bar);
    controlView_->setAutoFillBackground(true);
    // The casts give the braced list a single element type; QLabel and QToolButton pointers mixed
    // together would not compile.
    for (QWidget* w :
         {static_cast<QWidget*>(titleView_), static_cast<QWidget*>(moreButton_), static_cast<QWidget*>(autoZoomButton_),
          static_cast<QWidget*>(shareButton_), static_cast<QWidget*>(helpButton_)}) {
        QPalette text = w->palette();
        // The label takes its text colour from WindowText and the tool buttons from ButtonText, so
        // setting both lets one loop serve either kind.
        text.setColor(QPalette::WindowText, kit::KVTableViewCell::textColor());
        text.setColor(QPalette::ButtonText, kit::KVTableViewCell::textColor());
        text.setColor(QPalette::Button, kit::KVTableViewCell::backgroundColor());
        w->setPalette(text);
    }
    redrawMaps();
}

void GalaxyViewViewController::redrawMaps()
{
    faceOnGalaxyView_->update();
    edgeOnGalaxyView_->update();
}

void GalaxyViewViewController::reset()
{
    for (GalaxyView* map : {faceOnGalaxyView_, edgeOnGalaxyView_}) map->setFieldWidth(kInitialFieldWidth);
    centerOnGalaxy();
    fovChanged();
}

void GalaxyViewViewController::centerOnGalaxy() { centerWith(&GalaxyView::centerOnGalaxy); }
void GalaxyViewViewController::centerOnSun() { centerWith(&GalaxyView::centerOnSun); }
// Depends on the face-on map's last drawing. If that drew no selected object, the map keeps its
// offsets and the edge-on map merely copies them.
void GalaxyViewViewController::centerOnSelectedObject() { centerWith(&GalaxyView::centerOnSelectedObject); }

// The face-on map centres itself; the edge-on map takes its offsets.
void GalaxyViewViewController::centerWith(void (GalaxyView::*centre)())
{
    (faceOnGalaxyView_->*centre)();
    edgeOnGalaxyView_->setGalacticCenterOffsets(faceOnGalaxyView_->galacticCenterOffsetX(),
                                                faceOnGalaxyView_->galacticCenterOffsetY());
    redrawMaps();
}

void GalaxyViewViewController::fovChanged()
{
    // Scale times width gives back the field width, or 0 while the map has no width yet. The cast
    // drops the fraction: 90909.09 shows as 90909. The face-on map speaks for both, since their
    // fields are changed together.
    const auto lightYears =
        static_cast<long long>(faceOnGalaxyView_->lightYearsPerPixel() * faceOnGalaxyView_->width());
    titleView_->setText(tr("Field of view = %1 ly").arg(QLocale().toString(lightYears)));
}

void GalaxyViewViewController::layoutForSize(QSize size)
{
    // Taller than wide stacks the maps; a wide or square screen puts them side by side.
    maps_->setDirection(size.height() > size.width() ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // Places the children at once instead of waiting for the next layout pass, so that fovChanged
    // below reads the map's new width.
    layout()->setGeometry(QRect(QPoint(0, 0), size));
    fovChanged();
}

void GalaxyViewViewController::initMoreButton()
{
    if (!moreMenu_) {
        moreMenu_ = new QMenu(this);
        moreButton_->setMenu(moreMenu_);
    }
    // Rebuilt from scratch after each switch, because the last two entries are worded by the
    // current state.
    moreMenu_->clear();
    moreMenu_->addAction(tr("Reset"), this, [this] { reset(); });
    moreMenu_->addAction(tr("Center On Selected Object"), this, [this] { centerOnSelectedObject(); });
    moreMenu_->addAction(tr("Center On Sun"), this, [this] { centerOnSun(); });
    moreMenu_->addAction(showSectors_ ? tr("Hide Constellation Sectors") : tr("Show Constellation Sectors"), this,
                         [this] { showSectorsTouched(); });
    moreMenu_->addAction(labelArms_ ? tr("Hide Spiral Arm Labels") : tr("Show Spiral Arm Labels"), this,
                         [this] { labelArmsTouched(); });
}

void GalaxyViewViewController::labelArmsTouched() { toggle(labelArms_, kLabelArmsKey); }

void GalaxyViewViewController::showSectorsTouched() { toggle(showSectors_, kShowSectorsKey); }

// Saves the new state straight away, then rewords the menu. Only the face-on map is redrawn, as
// the edge-on one shows neither names nor sectors.
void GalaxyViewViewController::toggle(bool& flag, const char* key)
{
    flag = !flag;
    defaults_.setBool(key, flag);
    defaults_.synchronize();
    initMoreButton();
    faceOnGalaxyView_->update();
}

void GalaxyViewViewController::autoZoom()
{
    centerOnSun();
    // Makes the next step choose its direction anew. When a zoom is already running, its timer is
    // kept and simply starts over from the Sun, so two timers never run together.
    zoomInited_ = false;
    if (!autoZooming()) zoomTimer_ = fnd::Timer::scheduledTimer(kZoomInterval, true, [this](fnd::Timer&) { zoom(); });
}

void GalaxyViewViewController::zoom()
{
    // The flags come from the maps' last drawing: draw them now.
    faceOnGalaxyView_->repaint();
    edgeOnGalaxyView_->repaint();
    if (!zoomInited_) {
        // The first step only picks the direction, which then holds until the end; choosing again
        // at each step could swing back and forth. One map with the object too far out is enough
        // to zoom out.
        zoomingOut_ =
            faceOnGalaxyView_->selectedObjectNeedsZoomOut() || edgeOnGalaxyView_->selectedObjectNeedsZoomOut();
        zoomInited_ = true;
        redrawMaps();
        return;
    }
    double factor = 0;
    if (zoomingOut_) {
        // Zooming out goes on until the object is inside the middle 80% of both maps, or is no
        // longer drawn.
        if (!faceOnGalaxyView_->selectedObjectNeedsZoomOut() && !edgeOnGalaxyView_->selectedObjectNeedsZoomOut()) {
            stopAutoZoom();
            return;
        }
        factor = kZoomOutFactor;
    } else {
        // An object at the centre of both maps (at the Sun, or at no distance) always lies inside
        // their central parts: the zoom ends at the narrowest field.
        if (!faceOnGalaxyView_->selectedObjectNeedsZoomIn() || !edgeOnGalaxyView_->selectedObjectNeedsZoomIn() ||
            faceOnGalaxyView_->fieldWidth() <= GalaxyView::kMinimumFieldWidth) {
            stopAutoZoom();
            return;
        }
        factor = kZoomInFactor;
    }
    // setFieldWidth stops at the minimum: 10.5 * 0.925 would be about 9.7 but becomes 10, and the
    // next step then ends the zoom.
    for (GalaxyView* map : {faceOnGalaxyView_, edgeOnGalaxyView_}) map->setFieldWidth(map->fieldWidth() * factor);
    redrawMaps();
    fovChanged();
}

void GalaxyViewViewController::stopAutoZoom()
{
    // The timer is kept (invalid): this may run inside its own tick.
    if (zoomTimer_) zoomTimer_->invalidate();
}

bool GalaxyViewViewController::autoZooming() const { return zoomTimer_ && zoomTimer_->isValid(); }

void GalaxyViewViewController::doneTouched()
{
    stopAutoZoom();
    DismissScreen(this);
}

// --- Sharing ------------------------------------------------------------------------------------

QImage GalaxyViewViewController::snapshot() { return grab().toImage(); }

void GalaxyViewViewController::share()
{
    if (kit::AppTheme::isNightVision()) {
        kit::Utility::showAlertWithTitle_message(tr("Sharing"),
                                                 tr("This feature is not available while in Night Vision mode."));
        return;
    }
    // The field must not go on changing behind the sheet after the picture is taken.
    stopAutoZoom();
    // Kept as a member because the sheet's actions run later and have to use this picture, not
    // whatever the screen shows by then.
    lastSnapshot_ = snapshot();
    if (shareSheet_) shareSheet_->close();
    shareSheet_ = kit::OpenSnapshotShareSheet(
        this, lastSnapshot_, windowTitle(),
        {[this](QWidget* sheet) {
             return chooseSaveFile
                        ? chooseSaveFile(sheet)
                        : QFileDialog::getSaveFileName(sheet, windowTitle(), "Galaxy View.png", "PNG (*.png)");
         },
         [this](const QString& path) { return saveSnapshotToFile(path); }, [this] { copySnapshotToClipboard(); },
         [this] { return emailSnapshot(); }});
}

bool GalaxyViewViewController::saveSnapshotToFile(const QString& path) const
{
    // False for a missing picture as well as for a failed write. The format is PNG whatever the
    // path's extension says.
    return !lastSnapshot_.isNull() && lastSnapshot_.save(path, "PNG");
}

void GalaxyViewViewController::copySnapshotToClipboard() const
{
    if (!lastSnapshot_.isNull()) QApplication::clipboard()->setImage(lastSnapshot_);
}

bool GalaxyViewViewController::emailSnapshot() const
{
    if (lastSnapshot_.isNull()) return false;
    // A fixed name, so a later snapshot replaces the earlier one. The file is left in place
    // because the mail program starts detached and may read it after this method has returned.
    const QString path = QStandardPaths::writableLocation(QStandardPaths::TempLocation) + "/Zenithara-galaxy.png";
    if (!saveSnapshotToFile(path)) return false;
    const QString subject = windowTitle();
    // A callback set here takes the place of the system's mail command. Otherwise the result tells
    // only whether that command started, not whether a mail was sent.
    if (sendEmail) return sendEmail(subject, path);
    // Arguments go to the program as a list: nothing of them reaches a shell.
    return QProcess::startDetached("xdg-email", {"--subject", subject, "--attach", path});
}

void GalaxyViewViewController::showEvent(QShowEvent* event)
{
    KVViewController::showEvent(event);
    ShowBarAction(this, doneAction_, true);
    // Hands the stored switch to both maps again and schedules their redraw.
    setShowHighlightedList(showHighlightedList_);
    layoutForSize(size());
}

void GalaxyViewViewController::resizeEvent(QResizeEvent* event)
{
    KVViewController::resizeEvent(event);
    // Uses the event's size, so that the direction of the maps and the field text match the new
    // shape before the redraw.
    layoutForSize(event->size());
    redrawMaps();
}

}  // namespace info
