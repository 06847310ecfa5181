/*
 * Decides when the telescope panel, the alignment panel, the focuser page and the setup page
 * appear, and places or fades them over the chart. The control panel is built on first need,
 * whether the controls or the alignment panel are asked for first, and is then reused. panelShown_
 * holds what the user asked for and changes at once, while the widgets' own visibility lags behind
 * by the length of a fade or slide. Positions are measured upward from the toolbar's top edge, or
 * from the chart's bottom edge when the toolbar's frame is null.
 */
#include "ChartScopeControls.h"

#include "ScopeControlViewController.h"
#include "ScopeFocuserControlViewController.h"
#include "ScopeGatewiseViewController.h"

#include <CSkyChart.h>
#include <CTelescope.h>
#include <KVNavigationController.h>
#include <LoopAnimation.h>

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

QString Tr(const char* text) { return QCoreApplication::translate("ChartScopeControls", text); }
// The same translation as UTF-8, the form the session's alerts take.
std::string Text(const char* text) { return Tr(text).toStdString(); }

// The panel's width the first time it was laid out, kept for the process.
int gDesignWidth = 0;
// The alignment panel switched the meridian line on and switches it off again.
bool gMeridianForced = false;

constexpr int kGap = 8;
constexpr double kPanelFadeSeconds = 0.5;
constexpr double kAlignSlideSeconds = 0.75;

}  // namespace

int ChartScopeControls::designWidth() { return gDesignWidth; }
bool ChartScopeControls::meridianForced() { return gMeridianForced; }

ChartScopeControls::ChartScopeControls(TelescopeSession& session, TelescopeSession::PresetProvider selectedPreset,
                                       Screen screen)
    : session_(session), selectedPreset_(std::move(selectedPreset)), screen_(std::move(screen))
{}

ChartScopeControls::~ChartScopeControls()
{
    // A panel going away stops what its pads hold (its destructor sends the releases).
    panel_.reset();
    // The focuser page's sound player calls back into this object, so the page must not outlive
    // it. When its dialog was closed before, the pointer is already null and the delete does
    // nothing.
    delete focuser_.data();
}

void ChartScopeControls::alert(const std::string& title, const std::string& message,
                               std::vector<SessionAlert::Action> actions)
{
    session_.presentAlert({title, message, std::move(actions)});
}

// Turns false as soon as a fade out begins, so a toggle during that half second shows the panel
// again instead of hiding it twice.
bool ChartScopeControls::scopeControlsVisible() const { return panel_ && panelShown_; }

void ChartScopeControls::toggleScopeControlView(QWidget* sender)
{
    if (scopeControlsVisible()) {
        showScopeControl(false);
        return;
    }
    // Orbit mode blocks a user's request alone; a call with a null sender passes this test.
    if (sender && session_.chart().isInOrbitMode()) {
        alert("",
              Text("The telescope controls cannot be used while in Orbit mode.  To use them, return to Earth by "
                   "tapping the Home icon below."),
              {{Text("OK"), SessionAlert::Style::Cancel, nullptr}});
        return;
    }
    if (selectedPreset_ && selectedPreset_()) {
        showScopeControl(true);
        return;
    }
    noPresetsAlert();
}

void ChartScopeControls::noPresetsAlert()
{
    alert(Text("No Telescope Presets"),
          // "Add Preset" opens the preset list itself; no menu path is named that could be wrong.
          Text("You must create a telescope preset before attempting to connect."),
          {{Text("Add Preset"), SessionAlert::Style::Default,
            [this] {
                if (screen_.showScopePresets) screen_.showScopePresets();
            }},
           {Text("Cancel"), SessionAlert::Style::Cancel, nullptr}});
}

void ChartScopeControls::createScopeControl()
{
    // Both showScopeControl and showQVAlignPanel come through here, so a second call must change
    // nothing: the created handler runs once for the panel.
    if (panel_) return;
    panel_ =
        std::make_unique<ScopeControlViewController>(session_, selectedPreset_, screen_.chartView, screen_.chartView);
    // Stays hidden until a caller has placed it, so it never flashes at its default position.
    panel_->hide();
    if (panelCreated_) panelCreated_(*panel_);
}

void ChartScopeControls::showScopeControl(bool show)
{
    if (show) {
        // An existing panel may still have its extra panel open from the last showing; a new one,
        // made below, has none to close.
        if (panel_) panel_->hideMorePanel();
        if (screen_.dismissTimeDateEditor) screen_.dismissTimeDateEditor();
        if (screen_.hideMenus) screen_.hideMenus();
        createScopeControl();
        if (screen_.timeFlowVisible && screen_.timeFlowVisible() && screen_.hideTimeFlow) screen_.hideTimeFlow();
        positionScopeControlView();
        panelShown_ = true;
        // Fades in from where a fade out left it (a show during the fade out keeps the panel).
        panel_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        // While the alignment panel stands in for the control panel, it is the one to fade in, and
        // the control panel stays as it is.
        QWidget* align = panel_->qvAlignMainView();
        if (align->isVisible()) {
            kit::LoopAnimation::fade(align, 1, kPanelFadeSeconds);
        } else {
            if (!panel_->isVisible()) kit::LoopAnimation::setOpacity(panel_.get(), 0);
            panel_->show();
            kit::LoopAnimation::fade(panel_.get(), 1, kPanelFadeSeconds);
        }
        panel_->raise();
        if (screen_.setScopeControlVisible) screen_.setScopeControlVisible(true);
        panel_->sizeAndPositionButtons();
        panel_->showSlewButtons();
        // The motion rate is taken from the selected preset at each showing, so a change of preset
        // takes effect here; without a preset the panel keeps its rate.
        if (const auto p = selectedPreset_ ? selectedPreset_() : nullptr)
            panel_->setScopeMotionRate(p->scopeMotionRate());
        if (screen_.setScopeButtonShown) screen_.setScopeButtonShown(true);
        return;
    }
    if (panel_) {
        panel_->hideMorePanel();
        panelShown_ = false;
        // The pads let go at once; the panel fading out takes no more clicks.
        panel_->releaseAllMotion();
        panel_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        QWidget* align = panel_->qvAlignMainView();
        if (align->isVisible()) kit::LoopAnimation::fade(align, 0, kPanelFadeSeconds);
        // Runs when the fade has ended. Opacity and mouse handling are put back while the panel is
        // hidden, so that later code that merely calls show() gets a visible, clickable panel.
        kit::LoopAnimation::fade(panel_.get(), 0, kPanelFadeSeconds, [this] {
            panel_->hide();
            panel_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
            kit::LoopAnimation::setOpacity(panel_.get(), 1);
            // The alignment panel has faded to nothing but still counts as visible. Closing it
            // this way also restores the meridian line, and since panelShown_ is false by now, the
            // end of its slide leaves the control panel hidden.
            if (panel_->qvAlignMainView()->isVisible()) showQVAlignPanel(false);
        });
        if (screen_.setScopeControlVisible) screen_.setScopeControlVisible(false);
        panel_->hideSlewButtons();
    }
    // Runs even when no panel was ever made, so the button's picture agrees with the hidden state.
    if (screen_.setScopeButtonShown) screen_.setScopeButtonShown(false);
}

void ChartScopeControls::positionScopeControlView()
{
    if (!panel_ || !screen_.chartView) return;
    const QRect toolbar = screen_.toolbarFrame ? screen_.toolbarFrame() : QRect();
    const int chartWidth = screen_.chartView->width();
    // The panel is as wide as the toolbar, or as the chart when there is no toolbar.
    int width = toolbar.isNull() ? chartWidth : toolbar.width();
    // Must be read before setGeometry below changes the width. It is set once for the process, so
    // later panels are capped by the first one's width.
    if (gDesignWidth == 0) gDesignWidth = panel_->width() > 0 ? panel_->width() : width;
    if (screen_.landscapeOrTablet && screen_.landscapeOrTablet()) width = std::min(width, gDesignWidth);
    const double offset = screen_.chartXOffset ? screen_.chartXOffset() : 0;
    // Centres the panel in the part of the chart right of the offset. With a chart 1000 wide, a
    // panel 400 wide and an offset of 100, x is 100 + (1000 - 400 - 100) / 2 = 350.
    const int x = int(offset + (chartWidth - width - offset) / 2);
    const int top = toolbar.isNull() ? screen_.chartView->height() : toolbar.top();
    panel_->setGeometry(x, top - panel_->height() - kGap, width, panel_->height());
}

void ChartScopeControls::showQVAlignPanel(bool show)
{
    createScopeControl();
    QWidget* align = panel_->qvAlignMainView();
    QWidget* rates = panel_->ratePanel();
    align->update();
    // The meridian line is touched for an equatorial alignment alone. It counts as forced when it
    // was off before, so closing the panel leaves a line the user had switched on.
    if (panel_->isEQMountAlign()) {
        if (show) {
            oldDrawMeridian_ = screen_.meridianShown && screen_.meridianShown();
            gMeridianForced = !oldDrawMeridian_;
            if (screen_.setMeridianShown) screen_.setMeridianShown(true);
        } else if (gMeridianForced) {
            if (screen_.setMeridianShown) screen_.setMeridianShown(oldDrawMeridian_);
            gMeridianForced = false;
        }
    }
    const QRect toolbar = screen_.toolbarFrame ? screen_.toolbarFrame() : QRect();
    const int chartWidth = screen_.chartView ? screen_.chartView->width() : align->width();
    const int top = toolbar.isNull() ? (screen_.chartView ? screen_.chartView->height() : 0) : toolbar.top();
    if (show) {
        // The alignment panel rises into the control panel's place while the rate panel rides
        // up above it.
        const int x = (chartWidth - align->width()) / 2;
        // With the toolbar's top at 700 and a panel 300 high, y is 700 - 300 - 8 = 392. The slide
        // starts one panel height lower, at 692.
        const int y = top - align->height() - kGap;
        panel_->hide();
        kit::LoopAnimation::setOpacity(align, 1);
        align->move(x, y + align->height());
        align->show();
        align->raise();
        slide(align, QPoint(x, y), rates, QPoint((chartWidth - rates->width()) / 2, y - rates->height() - kGap), {});
        return;
    }
    // Slides down out of sight, the rate panel back onto the control panel's top edge; then the
    // control panel returns.
    slide(align, align->pos() + QPoint(0, align->height()), rates, QPoint(rates->x(), panel_->y() - rates->height()),
          [this] {
              // An earlier fade may have left either widget at opacity 0, so both go back to 1 for
              // their next showing. The control panel returns only if the user has not closed the
              // controls in the meantime.
              QWidget* alignView = panel_->qvAlignMainView();
              alignView->hide();
              kit::LoopAnimation::setOpacity(alignView, 1);
              kit::LoopAnimation::setOpacity(panel_.get(), 1);
              if (panelShown_) panel_->show();
          });
}

void ChartScopeControls::slide(QWidget* first, QPoint firstTo, QWidget* second, QPoint secondTo,
                               std::function<void()> finished)
{
    const QPoint firstFrom = first->pos(), secondFrom = second->pos();
    // The animation is run on the first widget; the second may be destroyed while it runs, so it
    // is held by a guarded pointer and tested at each step.
    QPointer<QWidget> other(second);
    // Linear in t and rounded to whole pixels: from 692 to 392, t = 0.5 gives 542, and t = 1 lands
    // exactly on the target.
    const auto along = [](QPoint from, QPoint to, double t) {
        return QPoint(int(std::lround(from.x() + (to.x() - from.x()) * t)),
                      int(std::lround(from.y() + (to.y() - from.y()) * t)));
    };
    kit::LoopAnimation::run(
        first, "slide", kAlignSlideSeconds,
        [=](double t) {
            first->move(along(firstFrom, firstTo, t));
            if (other) other->move(along(secondFrom, secondTo, t));
        },
        std::move(finished));
}

void ChartScopeControls::presentModally(kit::SettingsSubviewTableController* page, QWidget* sender, QSize size)
{
    // Without a sender the dialog belongs to the chart view's window.
    auto* dialog = new QDialog(sender ? sender->window() : screen_.chartView);
    // The dialog deletes itself on closing and takes the navigation controller, its child, along.
    // Nothing here may keep a plain pointer to it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    page->setModalDismiss(true);
    auto* navigation = new kit::KVNavigationController(page, dialog);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(navigation);
    dialog->resize(size);
    // show() returns at once, unlike exec(), so the caller goes on while the dialog is open.
    dialog->show();
}

void ChartScopeControls::showFocuserControlView(QWidget* sender)
{
    CTelescope& t = session_.telescope();
    // Both tests are needed: the connection must be open and the telescope must report a focuser.
    if (!session_.scopeOpen() || !t.hasFocuser()) {
        alert(Text("No Focuser Found"),
              Text("This feature requires a connection to a telescope with a Corvanta Focus Motor."),
              {{Text("Cancel"), SessionAlert::Style::Cancel, nullptr}});
        return;
    }
    auto* focuser = new ScopeFocuserControlViewController(session_, selectedPreset_);
    focuser->setSoundPlayer([this](const std::string& name) { session_.playSound(name.c_str()); });
    // A guarded pointer, so focuserControlViewController() gives null once the page is gone.
    focuser_ = focuser;
    presentModally(focuser, sender, {420, 520});
}

void ChartScopeControls::showScopeSetup(QWidget* sender)
{
    const auto preset = selectedPreset_ ? selectedPreset_() : nullptr;
    if (!preset) {
        noPresetsAlert();
        return;
    }
    auto* setup = new ScopeGatewiseViewController(session_, preset);
    // Passing the setup page as the sender puts the focuser's dialog over the setup's own window
    // rather than over the chart.
    setup->setFocuserOpener([this, setup] { showFocuserControlView(setup); });
    presentModally(setup, sender, {460, 640});
}

void ChartScopeControls::installScopeStatus(QWidget* statusView, bool installIt)
{
    if (!statusView) return;
    // A view that is hidden, or that sits in another parent, counts as not installed and is set up
    // afresh.
    const bool installed = statusView->parentWidget() == screen_.chartView && statusView->isVisible();
    if (installIt) {
        if (installed) return;
        const QRect bar = screen_.statusBarFrame ? screen_.statusBarFrame() : QRect();
        statusView->setParent(screen_.chartView);
        // QRect::bottom() is the last row inside the bar, hence the + 1. A bar at 0 and 24 high
        // gives y = 23 + 1 + 8 = 32 and a height of 48; the width leaves 20 pixels at either side.
        statusView->setGeometry(20, bar.bottom() + 1 + kGap, (screen_.chartView ? screen_.chartView->width() : 0) - 40,
                                2 * bar.height());
        // Needed because setParent() hides a widget.
        statusView->show();
        if (panel_) panel_->sizeAndPositionButtons();
        if (screen_.updateHUD) screen_.updateHUD();
        return;
    }
    if (!installed) return;
    // The view stays a child of the chart; a later install finds it invisible and places it again.
    statusView->hide();
    if (screen_.updateHUD) screen_.updateHUD();
}

}  // namespace app
