// The phone-dock alignment screen without its widgets: the pages of the setup assistant with what
// its two buttons do and say on each, and the geometry of the stacked image under the crosshair
// from which the calibration offset is read.
//
// Pages 0 to 5 are the setup assistant (0 and 1 place the phone, 2 shows the camera, 3 to 5 pick
// and centre an object in the eyepiece); calibration is the camera page with the crosshair, page 6
// when entered from page 5. Without the assistant the page is always 2, so the screen has two
// states: the camera and calibration.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>

namespace app {

class CradloPages {
public:
    // What a button asks of the screen beyond the new page.
    enum class Action {
        kNone,
        kCalibrate,  // Done while calibrating: measure and store the offset, hide the screen
        kHideAndUninstall  // Cancel: hide the screen, then end the dock mode
    };
    struct Texts {
        const char* right;
        const char* left;
        int helpPage;
        // Null for a page outside the table: the info label keeps its text.
        const char* info;
    };

    bool calibrating() const { return calibrating_; }
    int page() const { return page_; }
    bool showSetupAssistant() const { return showSetupAssistant_; }
    void setShowSetupAssistant(bool on) { showSetupAssistant_ = on; }
    // Stores both; without the assistant the page is 2 whatever was asked.
    void set(bool calibrating, int page);

    // The right button ("Next", "Done"): Next goes one page on, into calibration from page 5 or
    // when the assistant is off.
    Action next();
    // The left button ("Back", "Cancel"): calibration returns to page 5 (2 without the
    // assistant); page 0, or any page without the assistant, cancels.
    Action back();

    Texts texts() const;
    // The camera (image, crosshair while calibrating, night switch, help button) is shown while
    // calibrating and on page 2; the help page otherwise.
    bool cameraViewOn() const { return calibrating_ || page_ == 2; }

private:
    bool calibrating_ = false;
    int page_ = 0;
    bool showSetupAssistant_ = false;
};

// The image in its scroll view: the content is the image view magnified m times (2 while
// calibrating, else 1), the image centred in it, so that while calibrating the image can be
// dragged by half its size in every direction.
struct CradloImageLayout {
    QSizeF content;
    QRectF image;
};
// B is the scroll view's width; (w, h) the stacked image's size, (0, 0) before any stack, when the
// image is laid out as a 9:16 portrait frame.
CradloImageLayout CradloLayoutImage(double scrollWidth, QSize imageSize, bool calibrating);
// The scroll view's width for its height H: the stacked image's aspect (720 x 1280 before any
// stack), or half the image width while the device is held in landscape.
double CradloScrollViewWidth(QSize imageSize, double height, bool landscape);
// The image pixel, from the image's centre (x right, y down), shown at a point of the image view
// whose size is viewSize: the view draws the image aspect-fit and centred. (0, 0) while the view
// has no image.
QPointF CradloCalibrationOffset(QSizeF viewSize, QSize imageSize, QPointF pointInView);
// The point of the image view that shows the image pixel at the offset from the image centre; the
// view's centre while it has no image.
QPointF CradloPointForOffset(QSizeF viewSize, QSize imageSize, QPointF offset);

}  // namespace app
