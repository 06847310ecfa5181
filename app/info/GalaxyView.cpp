/*
 * Draws one map of the Galaxy and turns mouse input into pans, zooms and selections. Positions
 * stay in light years from the Sun until screenCoordsForLocationFromSun turns them into view
 * points, using the field width and the offset of the galactic centre from the middle of the view.
 * A drawing first settles the picture's scale and rectangle, which the arm names then use, and
 * leaves behind the selected object's offset and zoom flags for later centring and automatic zoom.
 * Pans and zooms are copied into the linked map before both are redrawn, so the two stay in step.
 */
#include "GalaxyView.h"
#include "ChartModel.h"
#include "InfoScreens.h"

#include "AppTheme.h"
#include "ChartView.h"
#include "ChartViewController.h"
#include "CSkyChart.h"
#include "CSkyObject.h"
#include "GalaxyPictures.h"
#include "GalaxyViewViewController.h"
#include "KVTableViewCell.h"
#include "ResolvedSkyObject.h"
#include "SkyMath.h"
#include "Utility.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <cmath>
#include <limits>

namespace info {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Arm names and sectors show only while the picture is drawn at least this large.
constexpr double kLabelsMinimumScale = 0.1;
constexpr double kMinimumImageScale = 0.01;
// A click this far (points) from where the button went down is a drag.
constexpr double kTapSlop = 4;

struct Sector {
    // Degrees of galactic longitude, with from below to, because drawSectors averages the two for
    // the label's angle. Hence the first entry starts at -3: its middle is (-3 + 15) / 2 = 6,
    // where 357 would give 186, the opposite direction.
    double from, to;
    const char* label;
    // Set where the sector's middle lies between 90 and 270 degrees, left of the Sun: text running
    // outward there would stand upside down.
    bool flipped;
};
constexpr Sector kSectors[] = {
    {-3, 15, "Sagittarius", false},  {15, 28, "Scutum", false},           {28, 59, "Aquila", false},
    {59, 98, "Cygnus", false},       {98, 114.8, "Cepheus", true},        {114.8, 140, "Cassiopeia", true},
    {140, 160, "Perseus", true},     {160, 180, "Auriga", true},          {180, 203, "Orion/Gemini", true},
    {203, 223.4, "Monoceros", true}, {223.4, 240.7, "Canis Major", true}, {240.7, 261.3, "Puppis", true},
    {261.3, 287, "Vela", false},     {287, 317, "Centaurus/Crux", false}, {317, 340.7, "Norma/Circinus", false},
    {340.7, 360, "Scorpius", false},
};

QColor TextColour() { return kit::KVTableViewCell::textColor(); }

QFont Font(int pixelSize, bool bold, bool italic)
{
    QFont font;
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

// The picture in shades of the tint: each pixel's brightness times the tint colour.
QImage Tinted(const QImage& picture, const QColor& tint)
{
    // A picture already in this format comes back sharing its pixels. The non-const scanLine below
    // detaches the copy, so the picture kept for the whole process is not recoloured.
    QImage tinted = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < tinted.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(tinted.scanLine(y));
        for (int x = 0; x < tinted.width(); ++x) {
            const int grey = qGray(line[x]);
            // A grey of 100 under a tint with red 255 and green 51 gives red 100 and green 100 *
            // 51 / 255 = 20. Multiplying before dividing keeps the integer arithmetic from
            // rounding to 0.
            line[x] = qRgb(grey * tint.red() / 255, grey * tint.green() / 255, grey * tint.blue() / 255);
        }
    }
    return tinted;
}

bool SameObject(const SkyObjectID& a, const SkyObjectID& b)
{
    return a.file == b.file && a.region == b.region && a.index == b.index;
}

}  // namespace

GalaxyView::GalaxyView(app::ChartModel& model, QWidget* parent) : QWidget(parent), model_(model)
{
    setObjectName("GalaxyView");
    // Qt then skips clearing the background, so draw has to cover the whole widget itself; its
    // black fill does that.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CSkyChart* GalaxyView::chart() const { return ChartOf(model_); }

// A width of 0, possible before the first layout, counts as 1 so that the scale stays finite.
double GalaxyView::lightYearsPerPixel() const { return fieldWidth_ / std::max(1, width()); }

QPointF GalaxyView::screenCoordsForLocationFromSun(double x, double y) const
{
    const double L = lightYearsPerPixel();
    // Screen y grows downward, so the Sun's height above the plane is subtracted. With a field of
    // 100000 over 500 pixels, one pixel is 200 light years, and with no offsets the Sun lands at
    // 250 - 26000 / 200 = 120 pixels from the left edge.
    const double e = orientation_ == kEdgeOn ? -kSunAbovePlane : 0;
    return {width() / 2.0 + (galacticCenterOffsetX_ - kSunFromCentre + x) / L,
            height() / 2.0 + (galacticCenterOffsetY_ + e + y) / L};
}

bool GalaxyView::mapPosition(const SkyObjectID& id, double* x, double* y) const
{
    CSkyChart* sky = chart();
    if (!sky) return false;
    ResolvedSkyObject object(sky->mechanics().database(), &id);
    if (!object.get()) return false;
    Vector3 position{};
    // The address of the first component stands for an array of three doubles, so the components
    // must stay adjacent and in order.
    object.get()->getPosition(&position.x);
    return mapPositionOfDirection(&position.x, object.get()->getDistance(), x, y);
}

bool GalaxyView::mapPositionOfDirection(const double direction[3], double parsecs, double* x, double* y) const
{
    CSkyChart* sky = chart();
    if (!sky || !std::isfinite(parsecs)) return false;
    Vector3 position{direction[0], direction[1], direction[2]}, galactic{};
    sky->mechanics().fundamentalToGalactic(&position, &galactic);
    double l = 0, b = 0, r = 0;
    CartesianToSpherical(&galactic, &l, &b, &r);
    // The distance comes from parsecs alone; r is not used. Longitude 0 points right, towards the
    // galactic centre, and the minus signs put longitude 90 or the north up. For 100 parsecs at
    // longitude 90 and latitude 0, R is about 326, giving x near 0 and y near -326 face-on, but y
    // = 0 edge-on.
    const double R = parsecs * kLightYearsPerParsec;
    *x = R * std::cos(b) * std::cos(l);
    *y = orientation_ == kEdgeOn ? -R * std::sin(b) : -R * std::cos(b) * std::sin(l);
    return true;
}

bool GalaxyView::processObject(QPainter* painter, const SkyObjectID& id, int operation)
{
    CSkyChart* sky = chart();
    double x = 0, y = 0;
    if (!sky || !mapPosition(id, &x, &y)) return false;
    const QPointF p = screenCoordsForLocationFromSun(x, y);
    const bool selected = SameObject(id, sky->selectedObjectID());
    // The selected object never counts as hit, so repeated clicks on two overlapping marks switch
    // between them instead of sticking to the upper one.
    if (operation == 1)
        return showHighlightedList_ && !selected && std::abs(tapPoint_.x() - p.x()) <= 10 &&
               std::abs(tapPoint_.y() - p.y()) <= 10;
    if (!painter) return false;
    const bool night = kit::AppTheme::isNightVision();
    if (selected) {
        // Recorded only when the selected object is actually drawn. While the list is shown, a
        // selection that is not in it leaves the infinite offsets and cleared flags set by draw.
        selectedObjectSunOffsetX_ = x;
        selectedObjectSunOffsetY_ = y;
        const QColor mark = night ? QColor(255, 0, 0) : QColor(0, 0, 255);
        painter->setPen(QPen(mark, 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawEllipse(p, 9.0, 9.0);
        const QRectF bounds = rect();
        const QPointF sun = screenCoordsForLocationFromSun(0, 0);
        // With either end out of view, the line still shows in which direction the object lies
        // from the Sun.
        if (!bounds.contains(p) || !bounds.contains(sun)) painter->drawLine(sun, p);
        painter->setFont(Font(12, false, false));
        painter->setPen(TextColour());
        std::string name = kit::Utility::nameForObject_style(id, 3);
        if (name.empty()) {
            char label[256] = "";
            sky->objectInfo().getObjectLabelForID(&id, label, sizeof label, 0);
            name = label;
        }
        painter->drawText(QPointF(p.x() + 9, p.y() - 19 + 12), QString::fromStdString(name));
        const double w = bounds.width(), h = bounds.height();
        // Outside the middle 80% of the view asks for zooming out, inside the middle 40% for
        // zooming in. In a view 500 wide these bands are 50 to 450 and 150 to 350; between them
        // neither flag is set, which is where the automatic zoom comes to rest.
        selectedObjectNeedsZoomOut_ = !bounds.adjusted(0.1 * w, 0.1 * h, -0.1 * w, -0.1 * h).contains(p);
        selectedObjectNeedsZoomIn_ = bounds.adjusted(0.3 * w, 0.3 * h, -0.3 * w, -0.3 * h).contains(p);
    }
    ResolvedSkyObject object(sky->mechanics().database(), &id);
    const int type = CSkyObject::getType(object.get());
    const QColor red(255, 0, 0);
    QColor fill = QColor(200, 200, 200);
    painter->setPen(QPen(Qt::black, 1));
    const QRectF box(p.x() - 5, p.y() - 5, 10, 10);
    // In night vision the fills turn red, so the marks differ only by shape and size.
    auto fillWith = [&](QColor colour) { painter->setBrush(night ? red : colour); };
    if (type >= 1 && type <= 9) {
        fillWith(Qt::white);
        painter->drawEllipse(p, 3.0, 3.0);
    } else if (type == 11) {
        fillWith(QColor(255, 255, 0));
        painter->drawEllipse(box);
    } else if (type == 12) {
        fillWith(QColor::fromRgbF(1, 0.8f, 0.2f));
        painter->drawEllipse(box);
        painter->drawLine(QPointF(p.x(), p.y() - 5), QPointF(p.x(), p.y() + 5));
        painter->drawLine(QPointF(p.x() - 5, p.y()), QPointF(p.x() + 5, p.y()));
    } else if (type == 13) {
        fillWith(QColor::fromRgbF(0.75f, 1, 0.75f));
        painter->drawRect(box);
    } else if (type == 14) {
        fillWith(Qt::darkGray);
        painter->drawRect(box);
    } else if (type == 15) {
        fillWith(QColor::fromRgbF(0.5f, 0.5f, 1));
        painter->drawEllipse(box);
        painter->drawLine(QPointF(p.x(), p.y() - 8), QPointF(p.x(), p.y() + 8));
        painter->drawLine(QPointF(p.x() - 8, p.y()), QPointF(p.x() + 8, p.y()));
    } else if (type >= 16 && type <= 20) {
        painter->setBrush(red);
        painter->drawEllipse(QRectF(p.x() - 5, p.y() - 2, 10, 5));
    } else {
        // Takes the types no branch above names, 10 among them.
        fillWith(fill);
        painter->drawEllipse(box);
    }
    return true;
}

void GalaxyView::drawGalaxyImage(QPainter& painter)
{
    const bool night = kit::AppTheme::isNightVision();
    const QSizeF size = orientation_ == kEdgeOn ? GalaxyEdgeOnPictureSize() : GalaxyFaceOnPictureSize();
    const double L = lightYearsPerPixel(), s = imageScale_;
    // Rounded up to whole pixels. The arm names are placed from this rectangle, so it has to be
    // set before they are drawn, on both paths below.
    imageRect_ = QRectF(std::ceil((width() - size.width() * s) / 2 + galacticCenterOffsetX_ / L),
                        std::ceil((height() - size.height() * s) / 2 + galacticCenterOffsetY_ / L),
                        std::ceil(size.width() * s), std::ceil(size.height() * s));
    // Closer in than the kept picture's resolution, enlarging it would show its pixels as blocks:
    // the part in view is painted afresh at the screen's resolution instead.
    const double dpr = devicePixelRatioF();
    // At a device pixel ratio of 1 and a width of 500, a field of 100000 gives s = 0.24 and uses
    // the kept picture; a field of 90000 gives about 0.27 and is painted afresh.
    if (s * dpr > GalaxyPicturePixelsPerPoint()) {
        QImage view(QSize(int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr))), QImage::Format_RGB32);
        view.setDevicePixelRatio(dpr);
        view.fill(Qt::black);
        QPainter closeUp(&view);
        closeUp.setRenderHint(QPainter::Antialiasing);
        closeUp.setClipRect(imageRect_);
        closeUp.translate(imageRect_.topLeft());
        // Scaled by the rounded rectangle rather than by s, so the fresh painting fills exactly
        // the area the kept picture would.
        closeUp.scale(imageRect_.width() / size.width(), imageRect_.height() / size.height());
        if (orientation_ == kEdgeOn)
            PaintGalaxyEdgeOn(closeUp);
        else
            PaintGalaxyFaceOn(closeUp);
        closeUp.end();
        painter.drawImage(QPointF(0, 0), night ? Tinted(view, kit::AppTheme::defaultTintColor()) : view);
        return;
    }
    // The copy is renewed only when night vision changes, not when the orientation does, so the
    // orientation must be set before the first drawing.
    if (galaxyImage_.isNull() || imageNight_ != night) {
        const QImage& picture = orientation_ == kEdgeOn ? GalaxyEdgeOnPicture() : GalaxyFaceOnPicture();
        galaxyImage_ = night ? Tinted(picture, kit::AppTheme::defaultTintColor()) : picture;
        imageNight_ = night;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(imageRect_, galaxyImage_);
}

void GalaxyView::drawArmLabels(QPainter& painter)
{
    painter.setFont(Font(15, false, true));
    painter.setPen(kit::AppTheme::isNightVision() ? TextColour() : QColor(255, 255, 0));
    const QFontMetricsF metrics(painter.font());
    // drawText takes the baseline, so the ascent turns a top left corner into one. The shift by 5
    // and 10 brings the plus sign that starts each name close to the arm's point.
    for (const GalaxyArm& arm : kGalaxyArms)
        painter.drawText(QPointF(imageRect_.x() + arm.point.x() * imageScale_ - 5,
                                 imageRect_.y() + arm.point.y() * imageScale_ - 10 + metrics.ascent()),
                         QObject::tr(arm.label));
    drewArmLabels_ = true;
}

void GalaxyView::drawSectors(QPainter& painter)
{
    painter.save();
    painter.translate(screenCoordsForLocationFromSun(0, 0));
    const QColor colour = kit::AppTheme::isNightVision() ? TextColour() : QColor(255, 255, 0);
    painter.setPen(QPen(colour, 1));
    painter.setFont(Font(15, false, true));
    const QFontMetricsF metrics(painter.font());
    for (const Sector& sector : kSectors) {
        painter.save();
        // Qt turns clockwise for positive angles while longitude runs anticlockwise here, hence
        // the minus. Only the from edge is drawn, as the next sector supplies the other one.
        painter.rotate(-sector.from);
        painter.drawLine(QPointF(0, 0), QPointF(100000, 0));
        painter.restore();
        const QString label = QObject::tr(sector.label);
        const double labelWidth = metrics.horizontalAdvance(label);
        painter.save();
        painter.rotate(-(sector.from + sector.to) / 2);
        if (sector.flipped) {
            // The half turn makes the text readable, and the negative x puts it back on the
            // sector's side. For Perseus the middle is 150, so the text is turned by -150 + 180 =
            // 30 degrees and still spans from 80 pixels outward from the Sun.
            painter.rotate(180);
            painter.drawText(QPointF(-80 - labelWidth, metrics.ascent() / 2 - metrics.descent() / 2), label);
        } else {
            painter.drawText(QPointF(80, metrics.ascent() / 2 - metrics.descent() / 2), label);
        }
        painter.restore();
    }
    painter.restore();
    drewSectors_ = true;
}

void GalaxyView::draw(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Qt::black);
    // Cleared on every drawing, so that an object no longer shown cannot steer centring or
    // zooming. Infinity marks that no position is known.
    selectedObjectSunOffsetX_ = selectedObjectSunOffsetY_ = kInfinity;
    selectedObjectNeedsZoomIn_ = selectedObjectNeedsZoomOut_ = false;
    drewArmLabels_ = drewSectors_ = false;
    // The floor is reached at 4800 light years per pixel. Beyond it the picture stops shrinking
    // while the marks go on closing in.
    imageScale_ = std::max(kMinimumImageScale, kLightYearsPerPicturePoint / lightYearsPerPixel());
    drawGalaxyImage(painter);
    if (orientation_ == kFaceOn && imageScale_ > kLabelsMinimumScale && screen_) {
        if (screen_->labelArms()) drawArmLabels(painter);
        if (screen_->showSectors()) drawSectors(painter);
    }
    const bool night = kit::AppTheme::isNightVision();
    const QPointF sun = screenCoordsForLocationFromSun(0, 0);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(night ? QColor(255, 0, 0) : QColor(255, 165, 0));
    painter.drawEllipse(sun, 3.0, 3.0);
    painter.setFont(Font(13, true, false));
    painter.setPen(TextColour());
    painter.drawText(QPointF(sun.x() + 5, sun.y() - 15 + 13), QObject::tr("Sun"));
    CSkyChart* sky = chart();
    if (!sky) return;
    if (showHighlightedList_) {
        SkyObjectID id{};
        for (int i = 0; sky->getHighlightedObjectID(&id, i); ++i) processObject(&painter, id, 0);
    } else {
        processObject(&painter, sky->selectedObjectID(), 0);
    }
}

void GalaxyView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    draw(painter);
}

void GalaxyView::centerOnGalaxy()
{
    galacticCenterOffsetX_ = galacticCenterOffsetY_ = 0;
    update();
}

void GalaxyView::centerOnSun()
{
    galacticCenterOffsetX_ = kSunFromCentre;
    galacticCenterOffsetY_ = orientation_ == kEdgeOn ? kSunAbovePlane : 0;
    update();
}

void GalaxyView::centerOnSelectedObject()
{
    // Without a drawn selection the map stays where it is.
    if (!std::isfinite(selectedObjectSunOffsetX_) || !std::isfinite(selectedObjectSunOffsetY_)) return;
    galacticCenterOffsetX_ = kSunFromCentre - selectedObjectSunOffsetX_;
    galacticCenterOffsetY_ = (orientation_ == kEdgeOn ? kSunAbovePlane : 0) - selectedObjectSunOffsetY_;
    update();
}

void GalaxyView::redrawBoth()
{
    update();
    if (otherView_) otherView_->update();
}

void GalaxyView::tap(QPointF point)
{
    tapPoint_ = point;
    CSkyChart* sky = chart();
    if (!sky) return;
    int count = 0;
    for (SkyObjectID id{}; sky->getHighlightedObjectID(&id, count);) ++count;
    // Backwards, because later objects are drawn over earlier ones: the uppermost mark wins.
    // tapPoint_ must already be set, as processObject tests against it.
    for (int i = count - 1; i >= 0; --i) {
        SkyObjectID id{};
        sky->getHighlightedObjectID(&id, i);
        if (!processObject(nullptr, id, 1)) continue;
        sky->setSelectedObject(&id);
        break;
    }
    redrawBoth();
}

void GalaxyView::mousePressEvent(QMouseEvent* event)
{
    pressPoint_ = lastTouchPoint_ = event->position();
    dragged_ = false;
}

void GalaxyView::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF now = event->position();
    // lastTouchPoint_ stays at the press until the slop is passed, so the first step of a drag
    // catches up the whole distance. Once dragging, returning to the start does not make it a
    // click again.
    if (!dragged_ && (now - pressPoint_).manhattanLength() < kTapSlop) return;
    dragged_ = true;
    const double L = lightYearsPerPixel();
    galacticCenterOffsetX_ += (now.x() - lastTouchPoint_.x()) * L;
    galacticCenterOffsetY_ += (now.y() - lastTouchPoint_.y()) * L;
    if (otherView_) otherView_->setGalacticCenterOffsets(galacticCenterOffsetX_, galacticCenterOffsetY_);
    lastTouchPoint_ = now;
    redrawBoth();
}

void GalaxyView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!dragged_) tap(event->position());
}

void GalaxyView::wheelEvent(QWheelEvent* event)
{
    // The wheel zooms as a pinch does: each notch scales the field by 10%.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0) return;
    setFieldWidth(fieldWidth_ / std::pow(1.1, notches));
    // Passes on the stored width rather than the computed one, so the lower limit holds for both
    // maps. One notch forward takes 100000 to about 90909.
    if (otherView_) otherView_->setFieldWidth(fieldWidth_);
    if (screen_) screen_->fovChanged();
    redrawBoth();
}

}  // namespace info
