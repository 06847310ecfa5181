// The bars and buttons over the chart keep their pictures between chart frames: a frame of the
// chart does not paint them again, and whatever changes one of them (a title, a text, the time,
// a button hidden from the toolbar, the theme, a pan of the chart) shows at once. The oracle is
// the same screen painted with every kept picture turned off (painted directly over the chart):
// the two may differ only by the rounding of anti-aliased edges blended once more.
#include "ChartScreenFixture.h"
#include "ChartScreenToolbar.h"
#include "KeptPicture.h"
#include "KVToolbarButton.h"
#include "MissingPeer.h"

#include <QEvent>
#include <QImage>
#include <QPixmap>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

using chartscreen::ChartScreenFixture;
using chartscreen::kDegree;

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

void SetKeptPictures(QWidget& screen, bool on)
{
    for (QWidget* w : screen.findChildren<QWidget*>())
        if (auto* kept = dynamic_cast<ui::KeptPicture*>(w->graphicsEffect())) kept->setEnabled(on);
}

// The largest difference of a colour channel between two pictures of one size.
int LargestDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); y++)
        for (int x = 0; x < a.width(); x++) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max(
                {largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    return largest;
}

class OverlayPictures : public ChartScreenFixture {
protected:
    QImage picture(bool kept)
    {
        SetKeptPictures(*screen, kept);
        QImage image = screen->grab().toImage().convertToFormat(QImage::Format_RGB32);
        SetKeptPictures(*screen, true);
        return image;
    }
    // A chart frame as the program shows one: the chart widget repainted, the widgets over it
    // composed again.
    void chartFrame() { chartWidget->repaint(); }
    // The screen shown and exposed (the window system's expose event is delivered), so that
    // repaints reach its backing store.
    void showExposed()
    {
        fnd::UserDefaults::standard().setBool("DisplayLocationAndDate", true);
        showAt(1280, 800);
        QCoreApplication::processEvents();
    }
};

TEST_F(OverlayPictures, AChartFramePaintsNoneOfTheWidgetsOverIt)
{
    if (!window) SKIP_MISSING_PEER() << "no OpenGL ES surface";
    showExposed();
    chartFrame();
    QWidget* overlays[] = {screen->toolbar()->button(101), screen->toolbar(), screen->timeDateButton(),
                           screen->compassButton(), screen->dateLabel()};
    PaintCounter counters[std::size(overlays)];
    for (size_t i = 0; i < std::size(overlays); i++) {
        ASSERT_TRUE(overlays[i] && overlays[i]->isVisible()) << i;
        overlays[i]->installEventFilter(&counters[i]);
    }
    for (int frame = 0; frame < 3; frame++) chartFrame();
    for (size_t i = 0; i < std::size(overlays); i++) EXPECT_EQ(counters[i].paints, 0) << i;

    // A widget that changed is painted again once, and kept again after that.
    auto* kept = dynamic_cast<ui::KeptPicture*>(screen->toolbar()->graphicsEffect());
    ASSERT_TRUE(kept);
    const int pictures = kept->paintedPictures();
    screen->toolbar()->button(101)->setText("Find");
    chartFrame();
    chartFrame();
    EXPECT_EQ(kept->paintedPictures(), pictures + 1);
    EXPECT_EQ(counters[0].paints, 1);
    for (size_t i = 0; i < std::size(overlays); i++) overlays[i]->removeEventFilter(&counters[i]);
}

TEST_F(OverlayPictures, EveryChangeShowsAtOnce)
{
    if (!window) SKIP_MISSING_PEER() << "no OpenGL ES surface";
    showExposed();
    const struct {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"a toolbar title", [&] { screen->toolbar()->button(101)->setText("Find the objects"); }},
        {"the time and date", [&] { controller->setJulianDate(2460858.25); }},
        {"a pan of the chart", [&] { controller->setDisplayCenterLon_lat(40 * kDegree, 10 * kDegree); }},
        {"a toolbar button hidden", [&] { screen->toolbar()->button(102)->hide(); }},
        {"a button disabled", [&] { screen->timeDateButton()->setEnabled(false); }},
        {"night vision", [&] { delegate->toggleNightVision(); }},
    };
    chartFrame();
    QImage before = picture(true);
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        // The pictures kept from before the change, as a frame of the chart leaves them.
        chartFrame();
        c.change();
        QCoreApplication::sendPostedEvents();
        chartFrame();
        const QImage kept = picture(true);
        EXPECT_GT(LargestDifference(kept, before), 0);
        EXPECT_LE(LargestDifference(kept, picture(false)), 1);
        before = kept;
    }
}

}  // namespace
