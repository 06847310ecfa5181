/*
 * Steps, switches and mirrors chart settings from two black panels, reading state from the
 * CSkyChart and writing through it or the ChartViewController. Showing a panel reaches
 * viewWillAppear through the event filter, which loads the controls and sets the ceilings of the
 * plus steps. Taps then go to segControlChanged, ringSegControlTapped or toggleButtonTapped, while
 * a held step button sets buttonTag_ and handleButtonRepeat reschedules itself until the tag is 0
 * again. The chart is looked up at each use because it may be absent, and a handled change ends by
 * requesting a frame.
 */
#include "SpeedPanelViewController.h"

#include "AppTheme.h"
#include "ChartDocument.h"
#include "ChartView.h"
#include "ChartViewController.h"
#include "CSkyChart.h"
#include "KVRoundedBorderedButton.h"
#include "KVSegmentedControl.h"
#include "KVTableViewCell.h"
#include "Localized.h"
#include "RunLoop.h"
#include "Settings.h"
#include "SkyConstants.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace app {

namespace {

// Indicators 0 to 2 have a ring segment each and a narrow-field segment one place further right,
// after the fixed 10° one.
constexpr int kIndicatorRows = 3;

// The explicit hide matters: Qt would otherwise show the panel along with its parent, whereas a
// child hidden this way waits for its own show call. The black fill comes from the Window colour
// of the palette, which viewWillAppear leaves alone when it changes the text colours.
QWidget* MakePanel(QWidget* parent)
{
    auto* panel = new QWidget(parent);
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, Qt::black);
    panel->setPalette(palette);
    panel->hide();
    return panel;
}

QString MagnitudeText(float magnitude) { return QString::asprintf("%2.1f", magnitude); }

// The switch of the chart each toggle inverts.
bool ChartDocument::*ToggleSwitch(int index)
{
    // The order has to match the titles and button arrays in the constructor, viewWillAppear and
    // toggleButtonTapped. The index is not checked, so callers keep it within 0 to 4.
    static constexpr bool ChartDocument::*switches[] = {&ChartDocument::showMeridian, &ChartDocument::showEcliptic,
                                                        &ChartDocument::showConstellations,
                                                        &ChartDocument::showAsterisms, &ChartDocument::showDaylight};
    return switches[index];
}

}  // namespace

SpeedPanelViewController::SpeedPanelViewController(ChartViewController* controller, QWidget* parent)
    : controller_(controller)
{
    leftView_ = MakePanel(parent);
    rightView_ = MakePanel(parent);
    // The filter is how this object, which is no widget itself, learns that a panel is being
    // shown.
    leftView_->installEventFilter(this);
    rightView_->installEventFilter(this);

    auto* left = new QGridLayout(leftView_);
    auto* right = new QGridLayout(rightView_);
    const auto caption = [](const char* text, QWidget* panel) { return new QLabel(Localized(text), panel); };
    starMagLimitLabel_ = caption("Star Mag Limit:", leftView_);
    dsoMagLimitLabel_ = caption("DSO Mag Limit:", leftView_);
    ringsLabel_ = caption("Rings:", leftView_);
    flipLabel_ = caption("Flip:", rightView_);

    // The magnitude controls: minus, the value, plus. Their ends are the step buttons, which act
    // while held rather than on a click.
    starMagSegControl_ = addSegments(leftView_, {"-", "", "+"});
    dsoMagSegControl_ = addSegments(leftView_, {"-", "", "+"});
    // Created without a parent; adding a label to the layout of a middle segment gives it that
    // segment as parent, and so its owner.
    starMagLabel_ = new QLabel;
    dsoMagLabel_ = new QLabel;
    // Only the minus tag is listed, because the plus tag is taken as the next number: 1001 gives
    // 1002 and 1003 gives 1004. The tag constants must therefore stay consecutive in pairs.
    for (auto [control, label, minus] : {std::tuple{starMagSegControl_, starMagLabel_, kStarMinus},
                                         {dsoMagSegControl_, dsoMagLabel_, kDeepSkyMinus}}) {
        // The middle segment only carries the value, so it is disabled to keep it from being
        // tapped.
        control->segmentAt(1)->setEnabled(false);
        auto* middle = new QHBoxLayout(control->segmentAt(1));
        middle->setContentsMargins(0, 0, 0, 0);
        middle->addWidget(label, 0, Qt::AlignCenter);
        for (auto [segment, tag] : {std::pair{0, minus}, {2, minus + 1}}) {
            QToolButton* button = control->segmentAt(segment);
            button->setProperty("stepTag", tag);
            // The first step happens on the press itself. The tag is copied by an init capture,
            // since a structured binding could not be captured by plain name before C++20.
            connect(button, &QToolButton::pressed, this, [this, tag = tag] { touchDownOnSegControl(tag); });
            connect(button, &QToolButton::released, this, [this] { touchUpOnSegControl(); });
            // Qt emits released before clicked, so this second call clears a selection made
            // between the two. Running touchUpOnSegControl twice is harmless, as it only resets.
            connect(button, &QToolButton::clicked, this, [this] { touchUpOnSegControl(); });
        }
    }
    ringsSegControl_ = addSegments(leftView_, {"-", "-", "-"});
    // The segments work as independent switches rather than as one choice. The handler therefore
    // drops the selection after each tap, and the ring state lives in the segment's text instead.
    ringsSegControl_->sendsEventForTapOnSelected = true;
    ringsSegControl_->setValueChangedHandler([this](int segment) {
        ringSegControlTapped(segment);
        ringsSegControl_->setSelectedSegmentIndex(-1);
    });
    azSegControl_ = addSegments(leftView_, {Localized("N"), Localized("E"), Localized("S"), Localized("W")});
    // A tap on the segment already selected must still act: after the user has panned away from
    // north, tapping N again turns the chart back.
    azSegControl_->sendsEventForTapOnSelected = true;
    coordSystemSegControl_ = addSegments(
        leftView_, {Localized("Local"), Localized("Equatorial"), Localized("Ecliptic"), Localized("Galactic")});
    // These titles and the kFields values in segControlChanged describe the same four fields and
    // must change together.
    wideFovSegControl_ = addSegments(rightView_, {"180°", "90°", "45°", "20°"});
    wideFovSegControl_->sendsEventForTapOnSelected = true;
    // The dashes are placeholders; viewWillAppear replaces them with the fields of indicators 0 to
    // 2 where those exist.
    narrowFovSegControl_ = addSegments(rightView_, {"10°", "-", "-", "-"});
    narrowFovSegControl_->sendsEventForTapOnSelected = true;
    flipSegControl_ =
        addSegments(rightView_, {Localized("None"), Localized("Horz"), Localized("Vert"), Localized("Both")});
    for (kit::KVSegmentedControl* control :
         {azSegControl_, coordSystemSegControl_, wideFovSegControl_, narrowFovSegControl_, flipSegControl_})
        control->setValueChangedHandler([this, control](int) { segControlChanged(control); });

    int row = 0;
    left->addWidget(starMagLimitLabel_, row, 0);
    left->addWidget(starMagSegControl_, row++, 1);
    left->addWidget(dsoMagLimitLabel_, row, 0);
    left->addWidget(dsoMagSegControl_, row++, 1);
    left->addWidget(ringsLabel_, row, 0);
    left->addWidget(ringsSegControl_, row++, 1);
    left->addWidget(azSegControl_, row++, 0, 1, 2);
    left->addWidget(coordSystemSegControl_, row++, 0, 1, 2);

    row = 0;
    right->addWidget(wideFovSegControl_, row++, 0, 1, 2);
    right->addWidget(narrowFovSegControl_, row++, 0, 1, 2);
    right->addWidget(flipLabel_, row, 0);
    right->addWidget(flipSegControl_, row++, 1);
    auto* toggles = new QHBoxLayout;
    const char* titles[] = {"Meridian", "Ecliptic", "Constellations", "Asterisms", "Daylight"};
    // Pointers to the members, in the order of the titles, let one loop create each button and
    // store it in its own field.
    kit::KVRoundedBorderedButton** buttons[] = {&meridianButton_, &eclipticButton_, &constellationsButton_,
                                                &asterismsButton_, &daylightButton_};
    for (int i = 0; i < 5; ++i) {
        auto* button = new kit::KVRoundedBorderedButton(Localized(titles[i]), rightView_);
        button->addBorder();
        button->setToggleOnOff(true);
        connect(button, &QPushButton::clicked, this, [this, button] { toggleButtonTapped(button); });
        toggles->addWidget(button);
        *buttons[i] = button;
    }
    right->addLayout(toggles, row++, 0, 1, 2);

    if (kit::AppTheme::isNightVision()) {
        // Dark adaptation: the step buttons do not light up when held, and the texts are dim.
        for (kit::KVSegmentedControl* control : {starMagSegControl_, dsoMagSegControl_})
            for (int segment : {0, 2}) control->segmentAt(segment)->setCheckable(false);
        const QString text = QString("color: %1;").arg(kit::KVTableViewCell::textColor().name());
        // By now the two magnitude value labels are descendants of the left panel, so the
        // recursive search finds them along with the captions.
        for (QWidget* panel : {leftView_.data(), rightView_.data()})
            for (QLabel* label : panel->findChildren<QLabel*>()) label->setStyleSheet(text);
    }
    // Measured last, when the layouts hold all their controls.
    leftView_->adjustSize();
    rightView_->adjustSize();
}

SpeedPanelViewController::~SpeedPanelViewController()
{
    // A pending repeat holds this pointer and would otherwise run on a destroyed object.
    fnd::RunLoop::main().cancelPreviousPerformRequests(this);
    // The parent widget may have deleted the panels already. The QPointer is then null and the
    // delete does nothing.
    delete leftView_;
    delete rightView_;
}

kit::KVSegmentedControl* SpeedPanelViewController::addSegments(QWidget* panel, const QStringList& titles)
{
    return new kit::KVSegmentedControl(titles, panel);
}

QWidget* SpeedPanelViewController::stepButton(int tag) const
{
    // Finds the button by the stepTag property the constructor set, and gives null for a tag none
    // of the four buttons has.
    for (kit::KVSegmentedControl* control : {starMagSegControl_, dsoMagSegControl_})
        for (int segment : {0, 2})
            if (control->segmentAt(segment)->property("stepTag").toInt() == tag) return control->segmentAt(segment);
    return nullptr;
}

bool SpeedPanelViewController::eventFilter(QObject* watched, QEvent* event)
{
    // Returning false afterwards lets the panel still receive the event itself.
    if (event->type() == QEvent::Show && (watched == leftView_ || watched == rightView_)) viewWillAppear();
    return false;
}

FOVIndicator::Ptr SpeedPanelViewController::indicator(int index) const
{
    return fovIndicatorAtIndex ? fovIndicatorAtIndex(index) : nullptr;
}

bool SpeedPanelViewController::telescopeConnected() const
{
    CSkyChart* chart = controller_ ? controller_->pSkyChart() : nullptr;
    return chart && chart->telescopeIsOpen();
}

void SpeedPanelViewController::refreshMagnitudeLabels()
{
    CSkyChart* chart = controller_ ? controller_->pSkyChart() : nullptr;
    if (!chart) return;
    // The text is read back from the chart rather than computed from the step, so it shows the
    // value the chart really holds.
    starMagLabel_->setText(MagnitudeText(chart->getStarMagLimit()));
    dsoMagLabel_->setText(MagnitudeText(chart->getDeepSkyMagLimit()));
}

void SpeedPanelViewController::redraw()
{
    if (controller_) controller_->requestFrame();
}

void SpeedPanelViewController::viewWillAppear()
{
    CSkyChart* chart = controller_ ? controller_->pSkyChart() : nullptr;
    if (!chart) return;
    // The segments are none, horizontal, vertical and both, so the two flags add up to the index:
    // horizontal 1 plus vertical 2 selects 3.
    flipSegControl_->setSelectedSegmentIndex((chart->mechanics().isFlippedHoriz() ? 1 : 0) +
                                             (chart->mechanics().isFlippedVert() ? 2 : 0));
    const Settings* settings = controller_->settings();
    // An indicator can be switched on and yet not be drawn. The ring mark needs both, so with no
    // telescope and scopeDrawWhenDisconnected off every segment shows a dash.
    const bool drawRings = (settings && settings->scopeDrawWhenDisconnected) || telescopeConnected();
    for (int i = 0; i < kIndicatorRows; ++i) {
        const FOVIndicator::Ptr fov = indicator(i);
        narrowFovSegControl_->segmentAt(i + 1)->setText(fov ? QString::asprintf("%2.2f°", fov->getFOV()) : "-");
        ringsSegControl_->segmentAt(i)->setText(fov && fov->fovOn() && drawRings ? kRingOn : "-");
    }
    refreshMagnitudeLabels();
    // The inverse of kSystemOfSegment in segControlChanged: system 2 is segment 0 and system 1 is
    // segment 1. Entry 0 only fills the unused place, and a system outside 1 to 4 selects segment
    // 0.
    static constexpr int kSegmentOfSystem[] = {0, 1, 0, 2, 3};
    const int system = chart->mechanics().getDisplayCoordSystem();
    coordSystemSegControl_->setSelectedSegmentIndex(system >= 1 && system <= 4 ? kSegmentOfSystem[system] : 0);
    // In orbit mode there is no local horizon to look along, nor a whole sky to see.
    const bool orbit = chart->isInOrbitMode();
    coordSystemSegControl_->segmentAt(0)->setEnabled(!orbit);
    azSegControl_->setEnabled(!orbit);
    wideFovSegControl_->segmentAt(0)->setEnabled(!orbit);
    // The plus steps stop at the field's natural limits (or at a limit already beyond them).
    const double field = chart->mechanics().getDisplayFOV();
    // Both ceilings hold until this method runs again. With a natural limit of 11 the star ceiling
    // is 9.5; if the chart already stands at 10.2 it is 10.2, so plus does nothing there but the
    // value is not pulled down.
    starLimit_ = std::max(chart->getStarMagLimit(), std::min(MagLimitForFOV(9, field, 1), 9.5f));
    dsoLimit_ = std::max(chart->getDeepSkyMagLimit(), std::min(MagLimitForFOV(12, field, 1), 12.0f));
    const QColor tint = chart->colorStyle() == 2 ? QColor(Qt::white) : kit::AppTheme::defaultTintColor();
    for (QWidget* panel : {leftView_.data(), rightView_.data()}) {
        QPalette palette = panel->palette();
        palette.setColor(QPalette::ButtonText, tint);
        palette.setColor(QPalette::WindowText, tint);
        panel->setPalette(palette);
    }
    const ChartDocument& document = chart->document();
    kit::KVRoundedBorderedButton* toggles[] = {meridianButton_, eclipticButton_, constellationsButton_,
                                               asterismsButton_, daylightButton_};
    // The toggles are loaded from the document, so a change made elsewhere shows at the next
    // showing.
    for (int i = 0; i < 5; ++i) toggles[i]->setSelected(document.*ToggleSwitch(i));
    leftView_->update();
    rightView_->update();
}

void SpeedPanelViewController::segControlChanged(kit::KVSegmentedControl* control)
{
    CSkyChart* chart = controller_ ? controller_->pSkyChart() : nullptr;
    if (!chart || !control) return;
    const int segment = control->selectedSegmentIndex();
    if (control == azSegControl_ && segment >= 0) {
        // The azimuth and the altitude of 25° belong to the local system, number 2, so the chart
        // is switched to it before it is centred, and the coordinate control is made to agree.
        if (chart->mechanics().getDisplayCoordSystem() != 2) {
            controller_->setDisplayCoordSystem(2);
            coordSystemSegControl_->setSelectedSegmentIndex(0);
        }
        controller_->setDisplayFOV(90);
        // The lock on the selected object is released before the chart is turned to the new
        // direction.
        chart->setSelectedObjectLocked(false);
        // Each segment is a quarter turn: segment 1, east, gives 90°, which is passed on as about
        // 1.571 radians.
        const float azimuth = float(segment) * 360.0f * 0.25f;
        controller_->setDisplayCenterLon_lat(azimuth * kDegToRad, 25 * kDegToRad);
        refreshMagnitudeLabels();
    } else if (control == starMagSegControl_ || control == dsoMagSegControl_) {
        const bool stars = control == starMagSegControl_;
        // The middle segment and an empty selection give a step of 0 and leave the limit as it is.
        const float step = segment == 0 ? -0.1f : segment == 2 ? 0.1f : 0.0f;
        if (step != 0) {
            if (stars)
                chart->setStarMagLimit(chart->getStarMagLimit() + step);
            else
                chart->setDeepSkyMagLimit(chart->getDeepSkyMagLimit() + step);
        }
        refreshMagnitudeLabels();
    } else if (control == coordSystemSegControl_ && segment >= 0 && segment <= 3) {
        static constexpr int kSystemOfSegment[] = {2, 1, 3, 4};
        controller_->setDisplayCoordSystem(kSystemOfSegment[segment]);
    } else if (control == wideFovSegControl_ && segment >= 0 && segment <= 3) {
        static constexpr double kFields[] = {180, 90, 45, 20};
        controller_->setDisplayFOV(kFields[segment]);
    } else if (control == narrowFovSegControl_ && segment >= 0) {
        if (segment == 0) {
            // Segment 0 is the fixed field; segment n takes the field of indicator n - 1. Without
            // that indicator the field stays unchanged.
            controller_->setDisplayFOV(10);
        } else if (const FOVIndicator::Ptr fov = indicator(segment - 1)) {
            controller_->setDisplayFOV(fov->getFOV());
        }
    } else if (control == flipSegControl_ && segment >= 0) {
        // Segment 3 sets both flags, and segment 0 clears both, matching the sum made in
        // viewWillAppear.
        chart->setFlippedHoriz(segment == 1 || segment == 3);
        chart->setFlippedVert(segment == 2 || segment == 3);
    }
    redraw();
}

void SpeedPanelViewController::ringSegControlTapped(int segment)
{
    // Also drops the -1 that stands for no selection.
    if (segment < 0 || segment >= kIndicatorRows) return;
    Settings* settings = controller_ ? controller_->settings() : nullptr;
    QToolButton* title = ringsSegControl_->segmentAt(segment);
    // The text is tested rather than fovOn because it tells what is visible: an indicator that is
    // on but not drawn shows a dash, so a tap turns it on.
    const bool wasOn = title->text() == kRingOn;
    const bool connected = telescopeConnected();
    // Rings drawn without a telescope: switching one on first switches the first three off, so
    // that of those only the tapped one shows.
    if (!connected && !wasOn && settings && !settings->scopeDrawWhenDisconnected) {
        for (int i = 0; i < kIndicatorRows; ++i)
            if (const FOVIndicator::Ptr fov = indicator(i)) fov->setFovOn(false);
        settings->applyFOVs();
    }
    title->setText(wasOn ? "-" : kRingOn);
    if (const FOVIndicator::Ptr fov = indicator(segment)) {
        fov->setFovOn(!wasOn);
        if (settings) settings->applyFOVs();
    }
    // While a telescope is connected the stored choice is left alone. Otherwise it follows the
    // first five indicators, two more than have segments here, so switching off the last visible
    // ring keeps drawing enabled if indicator 4 or scopeDrawTelrad is on.
    if (!connected && settings) {
        bool anyOn = false;
        for (int i = 0; i < 5; ++i)
            if (const FOVIndicator::Ptr fov = indicator(i)) anyOn = anyOn || fov->fovOn();
        settings->scopeDrawWhenDisconnected = anyOn || settings->scopeDrawTelrad;
    }
    redraw();
}

void SpeedPanelViewController::toggleButtonTapped(kit::KVRoundedBorderedButton* button)
{
    CSkyChart* chart = controller_ ? controller_->pSkyChart() : nullptr;
    if (!chart) return;
    kit::KVRoundedBorderedButton* toggles[] = {meridianButton_, eclipticButton_, constellationsButton_,
                                               asterismsButton_, daylightButton_};
    for (int i = 0; i < 5; ++i)
        if (toggles[i] == button) {
            // The flag in the document is inverted, not copied from the button, and the edit goes
            // through changeDocument because document() is read here only as a const reference.
            chart->changeDocument([i](ChartDocument& d) { d.*ToggleSwitch(i) = !(d.*ToggleSwitch(i)); });
        }
    redraw();
}

void SpeedPanelViewController::touchDownOnSegControl(int tag)
{
    // The tag must be set before the call, since handleButtonRepeat returns at once on 0.
    buttonTag_ = tag;
    handleButtonRepeat();
}

void SpeedPanelViewController::touchUpOnSegControl()
{
    starMagSegControl_->setSelectedSegmentIndex(-1);
    dsoMagSegControl_->setSelectedSegmentIndex(-1);
    // This ends the repeat: a call still pending finds 0 and returns without scheduling another.
    buttonTag_ = 0;
}

void SpeedPanelViewController::handleButtonRepeat()
{
    CSkyChart* chart = controller_ ? controller_->pSkyChart() : nullptr;
    if (buttonTag_ == 0 || !chart) return;
    switch (buttonTag_) {
    case kStarMinus:
        chart->setStarMagLimit(chart->getStarMagLimit() - 0.1f);
        starMagSegControl_->setSelectedSegmentIndex(0);
        break;
    case kStarPlus:
        // At the ceiling the value stays, but the segment still lights and the repeat goes on
        // while the button is held.
        if (chart->getStarMagLimit() < starLimit_) chart->setStarMagLimit(chart->getStarMagLimit() + 0.1f);
        starMagSegControl_->setSelectedSegmentIndex(2);
        break;
    case kDeepSkyMinus: {
        // Infinity minus 0.1 is still infinity, so testing after the subtraction catches it.
        float limit = chart->getDeepSkyMagLimit() - 0.1f;
        // A limit that ran off to infinity starts again from the field's natural one.
        if (std::isinf(limit)) limit = MagLimitForFOV(12, chart->mechanics().getDisplayFOV(), 1);
        chart->setDeepSkyMagLimit(limit);
        dsoMagSegControl_->setSelectedSegmentIndex(0);
        break;
    }
    case kDeepSkyPlus:
        if (chart->getDeepSkyMagLimit() < dsoLimit_) chart->setDeepSkyMagLimit(chart->getDeepSkyMagLimit() + 0.1f);
        dsoMagSegControl_->setSelectedSegmentIndex(2);
        break;
    default: break;
    }
    // Follows the step, so that the label shows the new limit during a hold.
    refreshMagnitudeLabels();
    redraw();
    // Each run schedules just the next one, under this object as target, which is what lets the
    // destructor cancel it.
    fnd::RunLoop::main().performAfter(kRepeatInterval, this, "handleButtonRepeat", [this] { handleButtonRepeat(); });
}

}  // namespace app
