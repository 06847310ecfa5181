/*
 * Sets image buttons on a circle inside a fixed square widget and reports a click by the entry's
 * identifier. setEntries replaces the whole set and may be called again; placeAt only moves the
 * square, so the buttons keep their places within it.
 */
#include "RadialSelectionMenu.h"

#include "AppTheme.h"
#include "ChartArtwork.h"
#include "KVRoundedButton.h"
#include "SkyConstants.h"

#include <QPushButton>

#include <cmath>

namespace app {

RadialSelectionMenu::RadialSelectionMenu(QWidget* parent) : QWidget(parent)
{
    setObjectName("onScreenSelectionMenuButton");
    setAttribute(Qt::WA_TranslucentBackground);
    // Room for the circle plus half a button on each side: 2 * (56 + 20) = 152 pixels.
    const int side = 2 * (kRadius + kButtonSide / 2);
    resize(side, side);
    hide();
}

void RadialSelectionMenu::setEntries(const std::vector<Entry>& entries, double endAngle)
{
    // Deletion waits for the event loop, so a button's own click handler can lead here.
    for (kit::KVRoundedButton* b : buttons_) b->deleteLater();
    buttons_.clear();
    identifiers_.clear();
    const int n = int(entries.size());
    // A single entry sits at the top, and the division by zero is avoided.
    const double step = n > 1 ? endAngle / (n - 1) : 0;
    for (int i = 0; i < n; ++i) {
        auto* button = new kit::KVRoundedButton({}, this);
        button->setImage_forState(
            ChartArtwork::imageNamed(QString::fromStdString(entries[size_t(i)].image), kImageSide));
        const double a = (i * step) * kPiFull / 180;
        // With three entries and an end angle of 80, the second is at 40 degrees: 76 + 36 = 112
        // across and 76 - 43 = 33 down.
        const int cx = width() / 2 + int(std::lround(kRadius * std::sin(a)));
        const int cy = height() / 2 - int(std::lround(kRadius * std::cos(a)));
        button->setGeometry(cx - kButtonSide / 2, cy - kButtonSide / 2, kButtonSide, kButtonSide);
        const std::string id = entries[size_t(i)].identifier;
        connect(button, &QPushButton::clicked, this, [this, id] {
            if (onChoose) onChoose(id);
        });
        button->show();
        buttons_.push_back(button);
        identifiers_.push_back(id);
    }
    adjustColorScheme();
}

void RadialSelectionMenu::placeAt(QPoint centre)
{
    QRect frame = geometry();
    frame.moveCenter(centre);
    if (frame != geometry()) setGeometry(frame);
}

void RadialSelectionMenu::adjustColorScheme()
{
    for (kit::KVRoundedButton* b : buttons_) b->setBackgroundColor(kit::AppTheme::controlBackgroundColor());
}

}  // namespace app
