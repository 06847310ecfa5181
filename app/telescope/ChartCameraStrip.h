// The smart telescope's camera strip on the chart screen: the "halcyonCamera" and
// "cameraControl" entries of the chart's toolbar and menus show or hide it while a smart
// telescope is connected, above the toolbar and centred on the chart; it goes when the telescope
// disconnects. Its values go to one receiver that stores them in the settings store the strip is
// handed and sends the telescope's commands.
// While a smart telescope is connected its messages reach the strip's listeners (the focuser
// panel) on the main thread.
#pragma once

#include "TelescopeConnectionListener.h"
#include "TelescopeSession.h"

#include <QPointer>
#include <QRect>

#include <functional>
#include <memory>

class QWidget;

namespace fnd {
class UserDefaults;
}

namespace app {

class AdvancedCameraSettings;
class CameraSettingsReceiver;

class ChartCameraStrip : public TelescopeConnectionListener {
public:
    // The smart telescope's protocol.
    static constexpr int kSmartTelescopeProtocol = 92;
    static constexpr int kStripWidth = 460;
    static constexpr int kGap = 8;

    // The session and the settings store are borrowed and outlive the strip; the toolbar's frame
    // is a null rectangle when the toolbar is hidden. The toolbar widget, when given, is watched
    // too: the chart screen lays it out after its own resize, so the strip follows each of its
    // moves.
    ChartCameraStrip(TelescopeSession& session, fnd::UserDefaults& defaults, QWidget* chartView,
                     std::function<QRect()> toolbarFrame, QWidget* toolbar = nullptr);
    ~ChartCameraStrip() override;
    ChartCameraStrip(const ChartCameraStrip&) = delete;
    ChartCameraStrip& operator=(const ChartCameraStrip&) = delete;

    // Whether the telescope of the session is a connected smart telescope.
    bool smartTelescopeConnected() const;
    // Shows the strip, or hides it when shown; without a connected smart telescope an alert says
    // why nothing shows.
    void toggle();
    void setShown(bool shown);
    bool isShown() const;
    // Places the strip above the toolbar (after the chart screen's layout changed).
    void place();
    AdvancedCameraSettings* strip() const;
    const std::shared_ptr<CameraSettingsReceiver>& receiver() const { return receiver_; }

    void telescopeConnectionOpened() override;
    void telescopeConnectionClosed(bool backgroundOnly) override;

private:
    TelescopeSession& session_;
    fnd::UserDefaults& defaults_;
    QPointer<QWidget> chartView_;
    QPointer<QWidget> toolbar_;
    std::function<QRect()> toolbarFrame_;
    std::shared_ptr<CameraSettingsReceiver> receiver_;
    QPointer<AdvancedCameraSettings> strip_;
    // Places the strip when the chart view or the toolbar changes; a child of the strip.
    QPointer<QObject> watcher_;
};

}  // namespace app
