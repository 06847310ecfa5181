// The two pictures of the Milky Way under the galaxy maps, drawn by the program: face-on (seen
// from the north galactic pole, the Sun to the left of the centre, longitude 90 degrees up) and
// edge-on. One picture point covers 48 light years; the galactic centre is at the picture's
// centre. The face-on picture's spiral arms pass through the points where the maps write the arm
// names. Each picture is kept once per process at a quarter of its point size; a map drawn closer
// in than that paints it afresh at its own resolution.
#pragma once

#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QSizeF>

namespace info {

struct GalaxyArm {
    QPointF point;  // picture points from the picture's top left corner
    const char* label;
};

// The arm names and where they are written, outermost first.
inline constexpr GalaxyArm kGalaxyArms[] = {
    {{780, 840}, "+ Outer Arm"},        {{800, 1120}, "+ Perseus Arm"},          {{890, 1290}, "+ Orion Spur"},
    {{920, 1600}, "+ Sagittarius Arm"}, {{1200, 1815}, "+ Scutum/Centarus Arm"}, {{1390, 1710}, "+ Norma Arm"},
};

// The pictures' sizes in picture points.
QSizeF GalaxyFaceOnPictureSize();
QSizeF GalaxyEdgeOnPictureSize();
// The pictures (their device pixel ratio makes them the sizes above in points).
const QImage& GalaxyFaceOnPicture();
const QImage& GalaxyEdgeOnPicture();
// The kept pictures' pixels per picture point.
double GalaxyPicturePixelsPerPoint();
// Paint the pictures in picture points, over black, with the painter's transform.
void PaintGalaxyFaceOn(QPainter& painter);
void PaintGalaxyEdgeOn(QPainter& painter);

}  // namespace info
