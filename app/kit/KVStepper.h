// A stepper: a minus and a plus segment side by side that step a value between a minimum and a
// maximum, in the theme's tint (grey in the default theme, pure red in night vision, the maker
// orange in theme 4, white in theme 5). Holding a segment repeats; the Up and Down keys and the
// wheel step too. It takes the theme when made or when colorize runs.
#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace kit {

class KVStepper : public QWidget {
public:
    explicit KVStepper(QWidget* parent = nullptr);

    void colorize();
    const QColor& tintColor() const { return tint_; }
    void setTintColor(const QColor& color);

    double value() const { return value_; }
    // Clamped to the range; no handler call.
    void setValue(double value);
    double minimumValue() const { return minimum_; }
    double maximumValue() const { return maximum_; }
    // A minimum above the maximum is ignored.
    void setRange(double minimum, double maximum);
    double stepValue() const { return step_; }
    // Steps of zero or less (or not finite) are ignored.
    void setStepValue(double step);
    bool wraps() const { return wraps_; }
    void setWraps(bool wraps) { wraps_ = wraps; }
    bool autorepeat() const { return autorepeat_; }
    void setAutorepeat(bool repeat) { autorepeat_ = repeat; }
    // Called after every change made by the user.
    void setValueChangedHandler(std::function<void(double)> handler) { valueChanged_ = std::move(handler); }

    // One step down (-1) or up (+1) as a tap does; false when the value is already at the end.
    bool step(int direction);
    QSize sizeHint() const override { return {94, 32}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    bool canStep(int direction) const;

    QColor tint_;
    double value_ = 0;
    double minimum_ = 0;
    double maximum_ = 100;
    double step_ = 1;
    bool wraps_ = false;
    bool autorepeat_ = true;
    int pressed_ = 0;
    QTimer repeat_;
    std::function<void(double)> valueChanged_;
};

}  // namespace kit
