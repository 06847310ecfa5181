#include "ImagingScreens.h"

#include "ImageDetailViewController.h"
#include "ImagingSchedulesViewController.h"
#include "PhotoGalleryViewController.h"

#include <ScreenDirectory.h>

namespace app {

void JoinImagingScreens(ScreenDirectory& screens, std::function<CSkyChart*()> chart)
{
    screens.setOpener("photoGallery", [](QWidget* from) { PhotoGalleryViewController::showGallery(from); });
    // A tapped picture opens its detail screen on the gallery's stack.
    PhotoGalleryViewController::setDetailOpener([](QWidget* from, const SkyObjectImage::Ptr& image) {
        ImageDetailViewController::showImage_parent(image, from);
    });
    screens.setOpener("imagingSchedules",
                      [chart](QWidget* from) { ImagingSchedulesViewController::showImagingSchedules(from, chart); });
}

}  // namespace app
