// One map of the Milky Way around the Sun, face-on (seen from above the galactic plane) or
// edge-on (seen from within it): a picture of the Galaxy, the Sun, and the chart's selected object
// (or every object of its highlighted list) placed at its distance and galactic direction, with
// optional spiral-arm names and constellation sectors. Distances are light years; the map's
// scale is its field width in light years across the view. Two maps are linked: dragging or
// zooming one moves the other. A click near a listed object selects it on the chart.
#pragma once

#include "SkyObjectID.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QWidget>

class CSkyChart;
class QPainter;

namespace app {
class ChartModel;
}

namespace info {

class GalaxyViewViewController;

class GalaxyView : public QWidget {
public:
    static constexpr int kFaceOn = 1;
    static constexpr int kEdgeOn = 2;
    // The Sun's distance from the galactic centre and its height above the plane (light years).
    static constexpr double kSunFromCentre = 26000;
    static constexpr double kSunAbovePlane = 67;
    // Light years per point of the pictures.
    static constexpr double kLightYearsPerPicturePoint = 48;
    static constexpr double kLightYearsPerParsec = 3.261563761906712;

    explicit GalaxyView(app::ChartModel& model, QWidget* parent = nullptr);

    int orientation() const { return orientation_; }
    void setOrientation(int orientation) { orientation_ = orientation; }
    bool showHighlightedList() const { return showHighlightedList_; }
    void setShowHighlightedList(bool on) { showHighlightedList_ = on; }
    double fieldWidth() const { return fieldWidth_; }
    // The narrowest field a map shows (light years): zooming, by hand or automatically, stops
    // there rather than at a field of 0.
    static constexpr double kMinimumFieldWidth = 10;
    void setFieldWidth(double lightYears)
    {
        fieldWidth_ = lightYears >= kMinimumFieldWidth ? lightYears : kMinimumFieldWidth;
    }
    double galacticCenterOffsetX() const { return galacticCenterOffsetX_; }
    double galacticCenterOffsetY() const { return galacticCenterOffsetY_; }
    void setGalacticCenterOffsets(double x, double y)
    {
        galacticCenterOffsetX_ = x;
        galacticCenterOffsetY_ = y;
    }
    void setOtherView(GalaxyView* other) { otherView_ = other; }
    void setGalaxyViewViewController(GalaxyViewViewController* screen) { screen_ = screen; }

    // Results of the last drawing, read by the screen's automatic zoom.
    bool selectedObjectNeedsZoomIn() const { return selectedObjectNeedsZoomIn_; }
    bool selectedObjectNeedsZoomOut() const { return selectedObjectNeedsZoomOut_; }
    double selectedObjectSunOffsetX() const { return selectedObjectSunOffsetX_; }
    double selectedObjectSunOffsetY() const { return selectedObjectSunOffsetY_; }
    double imageScale() const { return imageScale_; }
    // Whether the last drawing drew the arm names and the sectors.
    bool drewArmLabels() const { return drewArmLabels_; }
    bool drewSectors() const { return drewSectors_; }

    double lightYearsPerPixel() const;
    // A map position (light years from the Sun) as a point of the view.
    QPointF screenCoordsForLocationFromSun(double x, double y) const;
    // The object's map position (light years from the Sun) in this map; false when the object
    // does not resolve or has no finite distance.
    bool mapPosition(const SkyObjectID& id, double* x, double* y) const;
    // The same for a direction in the chart's fundamental frame (unit vector) at a distance in
    // parsecs; false without a chart or with a distance that is not finite.
    bool mapPositionOfDirection(const double direction[3], double parsecs, double* x, double* y) const;

    void centerOnGalaxy();
    void centerOnSun();
    void centerOnSelectedObject();
    // A click at the point: the first highlighted object (from the last) within 10 points becomes
    // the chart's selection.
    void tap(QPointF point);
    // Draws the map into the painter, on a view of this widget's size.
    void draw(QPainter& painter);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    app::ChartModel& model_;

    // Operation 0 draws the object, operation 1 tests whether the last tap hit it.
    bool processObject(QPainter* painter, const SkyObjectID& id, int operation);
    void drawGalaxyImage(QPainter& painter);
    void drawArmLabels(QPainter& painter);
    void drawSectors(QPainter& painter);
    void redrawBoth();

    CSkyChart* chart() const;

    int orientation_ = kFaceOn;
    bool showHighlightedList_ = false;
    bool selectedObjectNeedsZoomIn_ = false, selectedObjectNeedsZoomOut_ = false;
    bool drewArmLabels_ = false, drewSectors_ = false;
    double galacticCenterOffsetX_ = 0, galacticCenterOffsetY_ = 0;
    double selectedObjectSunOffsetX_ = 0, selectedObjectSunOffsetY_ = 0;
    double fieldWidth_ = 100000;
    double imageScale_ = 1;
    QRectF imageRect_;
    QPointF lastTouchPoint_, pressPoint_, tapPoint_;
    bool dragged_ = false;
    QImage galaxyImage_;
    bool imageNight_ = false;
    GalaxyView* otherView_ = nullptr;
    GalaxyViewViewController* screen_ = nullptr;
};

}  // namespace info
