/*
 * Turns touches on a button into startZoom and stopZoom calls, locking the weak controller afresh
 * for each touch.
 */
#include "ZoomGestureRecognizer.h"

namespace kit {

void ZoomGestureRecognizer::touchesBegan(const ui::TouchEvent& /*event*/)
{
    if (const auto controller = chartViewController.lock()) controller->startZoom(view());
}

void ZoomGestureRecognizer::touchesEnded(const ui::TouchEvent& /*event*/)
{
    if (const auto controller = chartViewController.lock()) controller->stopZoom(view());
}

}  // namespace kit
