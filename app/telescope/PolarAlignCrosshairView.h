// The polar-alignment reticle: rings of 1, 2 and 3 degrees around the centre, a crosshair through
// it with degree labels, and a marker (a small ring with its own cross) placed relative to the
// outer ring: dotXRelative 1 is on the 3-degree ring to the right, dotYRelative 1 on it above.
// Setting the marker's place does not redraw by itself; call update() after it.
#pragma once

#include <QWidget>

namespace app {

class PolarAlignCrosshairView : public QWidget {
public:
    explicit PolarAlignCrosshairView(QWidget* parent = nullptr);

    double dotXRelative() const { return dotXRelative_; }
    void setDotXRelative(double v) { dotXRelative_ = v; }
    double dotYRelative() const { return dotYRelative_; }
    void setDotYRelative(double v) { dotYRelative_ = v; }

    // Draws the reticle into the rectangle.
    void drawRect(QPainter& painter, const QRectF& rect) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double dotXRelative_ = 0, dotYRelative_ = 0;
};

}  // namespace app
