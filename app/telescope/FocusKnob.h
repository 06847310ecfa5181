// The focuser screen's knob: a dial turned by one finger (or the mouse) that wraps round, drawn
// as a disc in the cell's colour with its rim and grip in the tint, so that it follows the theme
// and night vision.
#pragma once

#include <QColor>
#include <QDial>

namespace app {

class FocusKnob : public QDial {
public:
    explicit FocusKnob(QWidget* parent = nullptr);
    void setColors(const QColor& face, const QColor& tint);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor face_{40, 40, 40}, tint_{Qt::white};
};

}  // namespace app
