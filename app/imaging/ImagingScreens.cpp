/*
 * Connects the imaging screens with the running program by handing them callbacks: openers go into
 * the screen directory, while the chart source, the connection check and the detail opener go into
 * static hooks. The callbacks hold the delegate, profile and defaults by reference, so these must
 * live as long as a callback can be called. LeaveImagingScreens empties the static hooks and
 * belongs before the delegate and chart go.
 */
#include "ImagingScreens.h"

#include "ChartViewController.h"
#include "ImageDetailViewController.h"
#include "ImagePlateSolve.h"
#include "ImageShareViewController.h"
#include "ImagingSchedulesViewController.h"
#include "PhotoGalleryViewController.h"
#include "ZenitharaAppDelegate.h"

#include <ScreenDirectory.h>

namespace app {

void JoinImagingScreens(ScreenDirectory& screens, std::function<ChartViewController*()> controller,
                        ZenitharaAppDelegate& delegate, UserProfile& profile, fnd::UserDefaults& defaults)
{
    ImagePlateSolve::chartProvider = controller;
    ImageShareViewController::setOnlineCheck([&delegate] { return delegate.internetConnected(); });
    // The controller is asked at each call instead of once here, so the screens follow a
    // controller that appears later and get null while there is none.
    const std::function<CSkyChart*()> chart = [controller] {
        ChartViewController* current = controller ? controller() : nullptr;
        return current ? current->pSkyChart() : nullptr;
    };
    screens.setOpener("photoGallery",
                      [&profile](QWidget* from) { PhotoGalleryViewController::showGallery(from, profile); });
    // A tapped picture opens its detail screen on the gallery's stack.
    PhotoGalleryViewController::setDetailOpener(
        [&delegate, &profile, &defaults](QWidget* from, const SkyObjectImage::Ptr& image) {
            ImageDetailViewController::showImage_parent(profile, defaults, image, from,
                                                        [&delegate](bool shown) { delegate.showActivity(shown); });
        });
    screens.setOpener("imagingSchedules", [chart, &profile](QWidget* from) {
        ImagingSchedulesViewController::showImagingSchedules(from, chart,
                                                             [&profile]() -> UserProfile& { return profile; });
    });
}

void LeaveImagingScreens()
{
    ImagePlateSolve::chartProvider = nullptr;
    ImageShareViewController::setOnlineCheck(nullptr);
    PhotoGalleryViewController::setDetailOpener(nullptr);
}

}  // namespace app
