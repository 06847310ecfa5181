#include "ChartCameraStrip.h"

#include <AdvancedCameraSettings.h>
#include <CameraSettingsReceiver.h>
#include <HalcyonMessageListeners.h>
#include <Utility.h>

#include <CTelescope.h>

#include <QEvent>
#include <QWidget>

#include <algorithm>

namespace app {

namespace {

// Places the strip again whenever the chart view changes size (the window resized) and whenever
// the toolbar moves, changes size, shows or hides (the chart view lays it out in its own resize,
// after this filter has seen the resize); it goes with the strip it places.
class ResizeWatcher : public QObject {
public:
    ResizeWatcher(QObject* owner, QWidget* chartView, QWidget* toolbar, std::function<void()> place)
        : QObject(owner), place_(std::move(place))
    {
        chartView->installEventFilter(this);
        if (toolbar) toolbar->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Move:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::LayoutRequest: place_(); break;
        default: break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> place_;
};

}  // namespace

ChartCameraStrip::ChartCameraStrip(TelescopeSession& session, fnd::UserDefaults& defaults, QWidget* chartView,
                                   std::function<QRect()> toolbarFrame, QWidget* toolbar)
    : session_(session),
      defaults_(defaults),
      chartView_(chartView),
      toolbar_(toolbar),
      toolbarFrame_(std::move(toolbarFrame)),
      receiver_(std::make_shared<CameraSettingsReceiver>(defaults_))
{
    session_.addTelescopeConnectionListener(this);
    HalcyonMessageListeners::shared().attachTo(&session_.telescope());
}

ChartCameraStrip::~ChartCameraStrip()
{
    delete watcher_;
    session_.removeTelescopeConnectionListener(this);
    // The listeners let go of the telescope with the strip that attached them, so that they never
    // hold one that is gone.
    HalcyonMessageListeners& listeners = HalcyonMessageListeners::shared();
    if (listeners.telescope() == &session_.telescope()) listeners.attachTo(nullptr);
    if (strip_) delete strip_.data();
}

bool ChartCameraStrip::smartTelescopeConnected() const
{
    return session_.scopeOpen() && session_.telescope().protocolId == kSmartTelescopeProtocol;
}

AdvancedCameraSettings* ChartCameraStrip::strip() const { return strip_; }

bool ChartCameraStrip::isShown() const { return strip_ && strip_->isVisible(); }

void ChartCameraStrip::toggle()
{
    if (isShown()) return setShown(false);
    if (!smartTelescopeConnected()) {
        kit::Utility::showAlertWithMessage(QStringLiteral("Connect to your Halcyon to change its camera settings."));
        return;
    }
    setShown(true);
}

void ChartCameraStrip::setShown(bool shown)
{
    if (!shown) {
        // A new strip is built for every showing, so it opens on the bar with the stored settings.
        // The strip's watcher calls back into this object: it goes now, the strip on the loop's
        // next turn.
        delete watcher_;
        if (strip_) strip_->deleteLater();
        strip_ = nullptr;
        return;
    }
    if (!chartView_ || isShown()) return;
    strip_ = new AdvancedCameraSettings(defaults_, chartView_);
    strip_->setDelegate(receiver_);
    watcher_ = new ResizeWatcher(strip_, chartView_, toolbar_, [this] { place(); });
    place();
    strip_->show();
    strip_->raise();
}

void ChartCameraStrip::place()
{
    if (!strip_ || !chartView_) return;
    const QRect toolbar = toolbarFrame_ ? toolbarFrame_() : QRect();
    const int width = std::min(kStripWidth, chartView_->width() - 2 * kGap);
    const int height = strip_->sizeHint().height();
    const int bottom = toolbar.isNull() ? chartView_->height() - kGap : toolbar.top() - kGap;
    strip_->setGeometry((chartView_->width() - width) / 2, bottom - height, width, height);
}

void ChartCameraStrip::telescopeConnectionOpened() {}

void ChartCameraStrip::telescopeConnectionClosed(bool) { setShown(false); }

}  // namespace app
