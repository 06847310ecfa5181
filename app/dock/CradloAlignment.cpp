/*
 * Computes the alignment screen's page state and its image geometry as plain values. Page changes
 * go through set(), so the pin to page 2 is applied in one place, while next() and back() return
 * the work that the caller must carry out itself. The geometry functions keep no state, and the
 * two offset conversions share one scale, which makes each undo the other for a non-empty image.
 */
#include "CradloAlignment.h"

#include <algorithm>
#include <cmath>

namespace app {

void CradloPages::set(bool calibrating, int page)
{
    calibrating_ = calibrating;
    // Switching the assistant off does not move the page by itself; the pin takes hold at the next
    // call here.
    page_ = showSetupAssistant_ ? page : 2;
}

CradloPages::Action CradloPages::next()
{
    if (calibrating_) return Action::kCalibrate;
    set(page_ == 5 || !showSetupAssistant_, page_ + 1);
    return Action::kNone;
}

CradloPages::Action CradloPages::back()
{
    if (calibrating_) {
        set(false, 5);
        return Action::kNone;
    }
    if (page_ == 0 || !showSetupAssistant_) return Action::kHideAndUninstall;
    set(false, page_ - 1);
    return Action::kNone;
}

CradloPages::Texts CradloPages::texts() const
{
    if (calibrating_) return {"Done", "Back", 2, "Drag image to align crosshairs with eyepiece view"};
    switch (page_) {
    case 0: return {"Next", "Cancel", 0, "Place Phone on Lumisight Dock"};
    case 1: return {"Next", "Back", 1, "Center Phone Camera Over Mirror"};
    case 2: return {"Next", showSetupAssistant_ ? "Back" : "Cancel", 2, "Center Camera Over Mirror"};
    case 3: return {"Next", "Back", 3, "Select Alignment Object"};
    case 4: return {"Next", "Back", 4, "Center Object in Eyepiece"};
    case 5: return {"Next", "Back", 5, "Align Camera View To Telescope View"};
    default: return {"Next", "Back", page_, nullptr};
    }
}

CradloImageLayout CradloLayoutImage(double scrollWidth, QSize imageSize, bool calibrating)
{
    // The height follows the image's aspect, rounded. A width of 300 with a 720 x 1280 image gives
    // e = 533; while calibrating, the content is 600 x 1066 and the image starts at (150, 267).
    const float b = float(scrollWidth);
    const float e = imageSize.width() > 0 && imageSize.height() > 0
                        ? std::round(b * float(imageSize.height()) / float(imageSize.width()))
                        : float(scrollWidth * 1.7777777777777777);
    const float m = calibrating ? 2 : 1;
    CradloImageLayout layout;
    layout.content = QSizeF(m * b, m * e);
    layout.image = QRectF(std::round((m * b - b) / 2), std::round((m * e - e) / 2), b, e);
    return layout;
}

double CradloScrollViewWidth(QSize imageSize, double height, bool landscape)
{
    const QSize size = imageSize.isEmpty() ? QSize(720, 1280) : imageSize;
    if (landscape) return size.width() * 0.5;
    return std::round(double(size.width()) / size.height() * height);
}

namespace {

// The aspect-fit scale of an image in a view; none for an empty image (it would be infinite).
double AspectFit(QSizeF view, QSize image)
{
    if (image.width() <= 0 || image.height() <= 0) return 0;
    return std::min(view.width() / image.width(), view.height() / image.height());
}

}  // namespace

QPointF CradloCalibrationOffset(QSizeF viewSize, QSize imageSize, QPointF pointInView)
{
    // In a 360 x 640 view a 720 x 1280 image has scale 0.5, so the point (200, 320) gives (40, 0).
    const double a = AspectFit(viewSize, imageSize);
    if (a <= 0) return {0, 0};
    return {(pointInView.x() - viewSize.width() / 2) / a, (pointInView.y() - viewSize.height() / 2) / a};
}

QPointF CradloPointForOffset(QSizeF viewSize, QSize imageSize, QPointF offset)
{
    const double a = AspectFit(viewSize, imageSize);
    return {a * offset.x() + viewSize.width() / 2, a * offset.y() + viewSize.height() / 2};
}

}  // namespace app
