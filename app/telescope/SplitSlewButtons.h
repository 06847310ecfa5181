// One of the two direction pads of the telescope control panel: a narrow rounded pad split into an
// upper and a lower half. The left pad moves east and west, the right pad north and south, each
// axis reversed by the preset's reverse flag. Holding a half (mouse, touch, or the arrow keys
// while the pad has the focus) presses its direction; sliding to the other half switches it;
// lifting releases it. A pad that is hidden, disabled or loses its window's focus releases what
// it holds, so no path leaves the mount moving.
//
// With "tilt to slew" on, a tap starts tilt mode instead: once the device has been held flat,
// tilting it beyond 15 degrees about either axis presses that direction until the next tap.
#pragma once

#include "ScopeSlewButtonDelegate.h"

#include <QColor>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace fnd {
class Timer;
}

namespace app {

class SplitSlewButtons : public QWidget {
public:
    // A device attitude sample, radians.
    struct Attitude {
        double roll = 0, pitch = 0;
    };
    // Where the pad reads what it needs; each may be left empty (off, none).
    struct Sources {
        std::function<bool()> reverseNS, reverseEW;  // the preset's reverse flags
        std::function<bool()> tiltToSlew;  // the chart settings' "tilt to slew"
        std::function<std::optional<Attitude>()> motion;
        std::function<int()> deviceOrientation;  // 1 portrait ... 4 landscape right
        std::function<void(bool)> setAllowRotation;  // locks the interface rotation in tilt mode
        std::function<bool()> allowRotation;
        std::function<void(const std::string*)> showMessage;  // null hides the message
        std::function<bool()> telescopeOpen;
    };

    SplitSlewButtons(bool isLeftPad, QWidget* parent = nullptr);
    ~SplitSlewButtons() override;

    // Direction of a half: upper or lower, for the pad's axis and reverse flag.
    static int directionOfHalf(bool isLeftPad, bool reverse, bool upper);

    void setSlewButtonsDelegate(ScopeSlewButtonDelegate* delegate) { delegate_ = delegate; }
    void setSources(Sources sources) { sources_ = std::move(sources); }
    void setCounterpart(SplitSlewButtons* counterpart) { counterpart_ = counterpart; }
    SplitSlewButtons* counterpart() const { return counterpart_; }
    bool isLeftPad() const { return isLeftPad_; }
    int currentMoveDirection() const { return currentMoveDirection_; }
    int currentMoveDirectionNS() const { return currentMoveDirectionNS_; }
    int currentMoveDirectionEW() const { return currentMoveDirectionEW_; }

    // Colours from the theme; sent again when the theme changes.
    void colorize();
    QColor strokeColor, fillColor, highlightColor;

    // Touch handling in pad coordinates.
    void handleTouchBegan(QPointF point);
    void handleTouchMoved(QPointF point);
    void handleTouchEnded();
    void handleTouchCancelled() { handleTouchEnded(); }

    // Tilt mode: stopTiltToSlew answers whether it was running (a tap on the chart that stops it
    // is used up).
    bool tiltModeActive() const;
    bool stopTiltToSlew();
    void tiltTimerReadMotion();
    bool deviceLeveled() const { return deviceLeveled_; }
    bool messageVisible() const { return messageVisible_; }
    // The telescope connection changed: tilt mode ends when the telescope is no longer open.
    void connectionChanged();
    // Releases every direction the pad holds, by touch or by tilt.
    void releaseAll();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    bool reverse() const;
    bool tiltToSlew() const { return sources_.tiltToSlew && sources_.tiltToSlew(); }
    int directionAt(QPointF point) const;
    // The half an arrow key stands for: 1 upper, 0 lower, -1 not one of the pad's keys.
    int halfOfKey(int key) const;
    void send(int direction, bool pressed);
    void tiltTimerStart();
    void tiltTimerStop();
    void showTiltMessage(bool show);
    void releaseTouch();

    bool isLeftPad_;
    ScopeSlewButtonDelegate* delegate_ = nullptr;
    SplitSlewButtons* counterpart_ = nullptr;
    Sources sources_;
    int currentMoveDirection_ = 0;
    int currentMoveDirectionNS_ = 0;
    int currentMoveDirectionEW_ = 0;
    std::shared_ptr<fnd::Timer> tiltTimer_;
    bool deviceLeveled_ = false;
    bool messageVisible_ = false;
    bool oldAllowRotation_ = true;
    bool keyHeld_ = false;
};

}  // namespace app
