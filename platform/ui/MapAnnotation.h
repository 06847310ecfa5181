#pragma once

// A place marked on a map view: a pin, a round marker with a glyph, or a plain dot. A selected
// annotation that can show a callout shows its title and subtitle in a bubble above it. After
// changing an annotation that is on a map, call MapView::annotationChanged.
#include "MapGeometry.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QVariant>

namespace ui {

class MapAnnotation {
public:
    enum class Style { Pin, Marker, Dot };

    GeoCoordinate coordinate;
    QString title;
    QString subtitle;
    Style style = Style::Pin;
    QColor tintColor = QColor(220, 40, 40);
    // Drawn in white inside a marker (its alpha is the shape).
    QImage glyph;
    bool canShowCallout = true;
    // Whatever the screen keeps with the annotation (a record's identifier, say).
    QVariant userData;
};

}  // namespace ui
