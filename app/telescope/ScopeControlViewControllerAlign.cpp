// The control panel's mount alignment assistant for Wi-Fi AUX mounts: the alignment panel's
// instruction, status line and two buttons, the state machine of dravAlignState that walks the
// user through star, manual, equatorial and camera alignments and the polar alignment after them,
// the watch over the camera alignment engine while it works, and the autoguider strips.
//
// The AUX session and the camera engine are process-wide records driven by the thread that polls
// the telescope, so every call into them goes through the session's link queue (perform).
#include "ScopeControlViewController.h"

#include "SkyConstants.h"
#include "TelescopeSession.h"

#include <AlignModel.h>
#include <AuxMountDriver.h>
#include <CTelescope.h>
#include <EngineBridge.h>
#include <EngineStrings.h>
#include <LumisightEngine.h>
#include <RunLoop.h>
#include <TelescopeResults.h>

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>

namespace app {

namespace {

// The translation context is the fixed string "ScopeControlViewController", so these texts are
// looked up under the panel's name. Renaming the context here would lose every translation stored
// for it.
QString TrScopeControlViewControllerAlign(const char* text)
{
    return QCoreApplication::translate("ScopeControlViewController", text);
}
std::string TextScopeControlViewControllerAlign(const char* text)
{
    return TrScopeControlViewControllerAlign(text).toStdString();
}

// The camera state and sub-state the watch saw last, for the whole process: each progress text is
// shown once per change.
int gLastCameraState = 0, gLastSubState = 0;

// Alignment types of the preset.
constexpr int kPivorant = 0, kManualAlign = 1, kEquatorialAlign = 2, kLumisightAuto = 3;

}  // namespace

// --- Views -----------------------------------------------------------------------------------------

void ScopeControlViewController::buildAlignPanel(QWidget* host)
{
    qvAlignMainView_ = new QWidget(host);
    qvAlignMainView_->setObjectName("QVAlignPanel");
    qvAlignMainView_->setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(qvAlignMainView_);
    column->setContentsMargins(10, 8, 10, 8);
    qvAlignStatusLabel_ = new QLabel(qvAlignMainView_);
    qvAlignStatusLabel_->setAlignment(Qt::AlignCenter);
    qvAlignMessageLabel_ = new QLabel(qvAlignMainView_);
    qvAlignMessageLabel_->setWordWrap(true);
    qvAlignMessageLabel_->setAlignment(Qt::AlignCenter);
    auto* buttons = new QHBoxLayout;
    qvAlignCancelOrDoneButton_ = new QPushButton(TrScopeControlViewControllerAlign("Cancel"), qvAlignMainView_);
    qvAlignAlignButton_ = new QPushButton(TrScopeControlViewControllerAlign("Enter"), qvAlignMainView_);
    // Neither button takes keyboard focus, so a click on the panel leaves the focus where it was.
    // The arrow keys drive the direction pads through the widget that has the focus, and the user
    // moves the mount between two taps here.
    for (QPushButton* b : {qvAlignCancelOrDoneButton_, qvAlignAlignButton_}) {
        b->setFocusPolicy(Qt::NoFocus);
        buttons->addWidget(b);
    }
    column->addWidget(qvAlignStatusLabel_);
    column->addWidget(qvAlignMessageLabel_, 1);
    column->addLayout(buttons);
    QObject::connect(qvAlignAlignButton_, &QPushButton::clicked, [this] { qvActionTouched(); });
    QObject::connect(qvAlignCancelOrDoneButton_, &QPushButton::clicked, [this] { qvCancelTouched(); });
    qvAlignMainView_->resize(360, 150);
    qvAlignMainView_->hide();
}

void ScopeControlViewController::buildAutoGuiderStrips(QWidget* host)
{
    lmagStatusView_ = new QWidget(host);
    lmagStatusView_->setObjectName("LumisightAutoguiderStrip");
    lmagStatusView_->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(lmagStatusView_);
    row->setContentsMargins(6, 2, 6, 2);
    lmagTrackingButton_ = new QPushButton(lmagStatusView_);
    lmagTrackingButton_->setFocusPolicy(Qt::NoFocus);
    lmagTrackingLabel_ = new QLabel(TrScopeControlViewControllerAlign("Start Guiding"), lmagStatusView_);
    row->addWidget(lmagTrackingButton_);
    row->addWidget(lmagTrackingLabel_, 1);
    QObject::connect(lmagTrackingButton_, &QPushButton::clicked, [this] { toggleLMAGTrackingTouched(); });
    lmagStatusView_->resize(300, 32);
    lmagStatusView_->hide();

    lumisightStatusView_ = new QWidget(host);
    lumisightStatusView_->setObjectName("LumisightStatusStrip");
    lumisightStatusView_->setAttribute(Qt::WA_StyledBackground);
    auto* strip = new QHBoxLayout(lumisightStatusView_);
    strip->setContentsMargins(6, 2, 6, 2);
    strip->addWidget(new QLabel(TrScopeControlViewControllerAlign("Star Sensing..."), lumisightStatusView_));
    lumisightStatusView_->resize(160, 28);
    lumisightStatusView_->hide();
    // The guiding button was built without text. This query gives it its first glyph once the
    // engine's tracking state has come back, and later refreshes go through the same method.
    handleLMAGTrackingStatus();
}

void ScopeControlViewController::setAlignActionTitle(const std::string& title)
{
    qvAlignAlignButton_->setText(QString::fromStdString(title));
}

void ScopeControlViewController::setAlignCancelTitle(const std::string& title)
{
    qvAlignCancelOrDoneButton_->setText(QString::fromStdString(title));
}

void ScopeControlViewController::showActivity(bool on, bool fullScreen)
{
    // The hook may be empty, in which case the activity indicator is simply left out. The walk
    // never waits on it, so nothing else has to change.
    if (hooks_.showActivity) hooks_.showActivity(on, fullScreen);
}

void ScopeControlViewController::showAlert(const std::string& message)
{
    if (hooks_.showAlertWithMessage)
        hooks_.showAlertWithMessage(message);
    else
        session_.presentAlert(
            {"", message, {{TextScopeControlViewControllerAlign("OK"), SessionAlert::Style::Cancel, nullptr}}});
}

void ScopeControlViewController::openAlignPanel()
{
    // Where the chart screen supplies the hook, it decides how the panel appears in place of the
    // control panel. Without it the panel widget is shown directly. closeAlignPanel takes the same
    // branch, so opening and closing stay paired.
    if (hooks_.showQVAlignPanel)
        hooks_.showQVAlignPanel(true);
    else
        qvAlignMainView_->show();
}

void ScopeControlViewController::closeAlignPanel()
{
    if (hooks_.showQVAlignPanel)
        hooks_.showQVAlignPanel(false);
    else
        qvAlignMainView_->hide();
}

// --- The walk --------------------------------------------------------------------------------------

int ScopeControlViewController::alignmentType() const
{
    const auto p = preset();
    // Without a selected preset the answer is 0, the plain star alignment, so callers need no null
    // check. Types 4 and 5 have no named constant. Like type 3 they start in state 5, but they go
    // on to state 7, where the user triggers each capture.
    return p ? p->scopeQVAlignmentType() : kPivorant;
}

bool ScopeControlViewController::doingManualOrEquatorialAlignment() const
{
    const int type = alignmentType();
    return type == kManualAlign || type == kEquatorialAlign;
}

// The configuration is zeroed until connectionChangedB has received the mount's own, so this
// answers false before the first connection has been read.
bool ScopeControlViewController::isEQMountAlign() const { return telescopeConfig_.telIsEqAlignB != 0; }

namespace {

// The count the status line and Cancel compare with, and the count that completes an alignment.
int ShownRequiredCount(int type, const sTelescopeConfigTg& config)
{
    // Type 5 is counted against one reference whatever the mount. Otherwise telIsGemB gives 4 and
    // anything else 3. CompletionCount reads another flag, telIsEqAlignB, and ignores the type, so
    // the two functions must not be swapped for each other.
    if (type == 5) return 1;
    return config.telIsGemB ? 4 : 3;
}
int CompletionCount(const sTelescopeConfigTg& config) { return config.telIsEqAlignB ? 4 : 3; }

int StartState(int type)
{
    // Indexed by alignment type: types 0 and 1 begin at state 1 (find the first object), type 2 at
    // state 4 (go to the start position), types 3 to 5 at state 5 (prepare the camera alignment).
    // A type outside 0 to 5 gives 0, a state for which updateAlignStatus has no instruction.
    static const int states[] = {1, 1, 4, 5, 5, 5};
    return type >= 0 && type <= 5 ? states[type] : 0;
}

}  // namespace

void ScopeControlViewController::connectionChangedB()
{
    // The configuration is read asynchronously, so the code after this block runs without waiting
    // for it. The walk's state, the stored settings and the mount options change only when the
    // callback arrives.
    if (telescopeOpen()) {
        session_.readAuxConfiguration(this, [this](const TelescopeSession::AuxConfiguration& r) {
            userSettings_ = r.settings;
            telescopeConfig_ = r.config;
            // The type is remembered before the preset is adjusted to the mount, because the
            // adjustment may change it. If type 0 has set state 1 and the adjusted preset answers
            // 2, the comparison further down moves the walk to state 4. An out-of-range type
            // leaves the state as it was.
            const int type = alignmentType();
            if (type >= 0 && type <= 5) dravAlignState = StartState(type);
            if (const auto p = preset()) {
                p->adjustSettingsForCorvantaAuxConfig(telescopeConfig_, userSettings_);
                // The mount follows the preset's options (alignment method, limits, tracking).
                const AuxMountOptions options = p->auxMountOptions(telescopeConfig_);
                // The options are captured by value because the command runs later on the link
                // queue, when this callback's locals are gone and the preset may have changed.
                session_.perform([options](CTelescope& t) { return AuxApplyMountOptions(t, options); });
                if (alignmentType() != type && alignmentType() >= 0 && alignmentType() <= 5)
                    dravAlignState = StartState(alignmentType());
            }
            // The pads are laid out a second time here, now that the mount's configuration is
            // known. The call at the end of the method covers the time until then, and the case of
            // a closed telescope.
            sizeAndPositionButtons();
        });
    }
    sizeAndPositionButtons();
}

void ScopeControlViewController::positionPrompt(bool wedge)
{
    // The equator counts as north. For a northern site the wedge prompt names South and the
    // counterweight prompt names North; for a southern site both are reversed.
    const bool north = session_.telescope().latitude >= 0;
    std::string prompt;
    if (wedge)
        prompt = setToIndexMarksMessageWithCardinalDirection(north ? TextScopeControlViewControllerAlign("South")
                                                                   : TextScopeControlViewControllerAlign("North"));
    else
        prompt = manuallyMoveScopeMessageWithCardinalDirection(north ? TextScopeControlViewControllerAlign("North")
                                                                     : TextScopeControlViewControllerAlign("South"));
    qvAlignMessageLabel_->setText(QString::fromStdString(prompt));
    // This is more than a text change: each call also queues the move to the equatorial start
    // position. updateAlignStatus reaches it in states 4 and 5 on mounts without switches, so
    // refreshing the panel in those states sends a mount command. Keep that in mind before adding
    // further refreshes.
    session_.perform([](CTelescope& t) { return AuxGotoEqAlignStartPosition(t); });
}

void ScopeControlViewController::updateAlignStatus()
{
    const CTelescope& t = session_.telescope();
    const auto p = preset();
    const int type = alignmentType();
    const int n = t.alignmentPointCount();
    const int required = ShownRequiredCount(type, telescopeConfig_);
    const bool manual = doingManualOrEquatorialAlignment();
    const bool eqMount = isEQMountAlign();
    const int state = dravAlignState;

    // The string starts empty and is written to the label even when no branch matches, so a type
    // outside 0 to 5 clears the status line. The polar alignment states come first because there
    // the heading replaces the count, whatever the alignment type.
    QString status;
    if (state >= 11 && state <= 14)
        status = QString::fromStdString(halvardPolarAlignmentMessage());
    else if (manual)
        status = n == required ? TrScopeControlViewControllerAlign("Alignment Succeeded.")
                               : TrScopeControlViewControllerAlign("Objects Aligned: %1").arg(n);
    else if (type >= 3 && type <= 5)
        status = TrScopeControlViewControllerAlign("%1 of %2 Aligned").arg(n).arg(required);
    else if (type == kPivorant)
        status = TrScopeControlViewControllerAlign("%1 of %2 Stars Aligned").arg(n).arg(required);
    qvAlignStatusLabel_->setText(status);

    auto message = [this](const char* text) { qvAlignMessageLabel_->setText(TrScopeControlViewControllerAlign(text)); };
    // States 8 and 10 have no case on purpose of the flow around them: the code that enters them
    // has already written the instruction and the button titles, and the default branch leaves
    // those standing. Adding a case for either would overwrite the result text.
    switch (state) {
    case 1:
        // The hint to select an object in the chart is given for the first object of a
        // non-equatorial manual alignment. Later objects, and all objects on an equatorial mount,
        // were already selected for the GoTo in state 3.
        if (manual && (n > 0 || eqMount))
            message("Use the on-screen buttons to move the scope's finder to the object in the sky and tap Enter.");
        else if (manual)
            message(
                "Tap an object in the chart to select it.  Then use the on-screen buttons to move the scope's "
                "finder to the object in the sky and tap Enter.");
        else
            message("Use the on-screen buttons to move the scope's finder to a bright star and tap Enter.");
        setAlignActionTitle(TextScopeControlViewControllerAlign("Enter"));
        break;
    case 2:
        if (manual)
            message("Use the on-screen buttons to center the object in the eyepiece and tap Align.");
        else
            message("Use the on-screen buttons to center the bright star in the eyepiece and tap Align.");
        setAlignActionTitle(TextScopeControlViewControllerAlign("Align"));
        break;
    case 3:
        // The count is of points already aligned, so with 0 or 1 the next object is the first or
        // second and must be in the east; from 2 on it must be in the west. qvActionTouched
        // enforces the same split by azimuth, so change both together.
        if (eqMount && n <= 1)
            message(
                "Tap an object in the EASTERN half of the chart to select it.  Then tap Go To to move the scope "
                "close to the object.");
        else if (eqMount)
            message(
                "Tap an object in the WESTERN half of the chart to select it.  Then tap Go To to move the scope "
                "close to the object.");
        else
            message(
                "Tap another object in the chart to select it.  Then tap Go To to move the scope close to the "
                "object.");
        setAlignActionTitle(TextScopeControlViewControllerAlign("GoTo"));
        break;
    case 4:
        if (telescopeConfig_.telHasSwitchesB)
            message("Tap OK to move the mount to its initial position.");
        else
            positionPrompt(p && p->scopeQVWedgeAlignment());
        qvAlignAlignButton_->setEnabled(true);
        setAlignActionTitle(TextScopeControlViewControllerAlign("OK"));
        break;
    case 5:
        // A camera alignment begun earlier takes precedence over the mount-specific prompts,
        // because OK then resets and continues that alignment instead of moving to a starting
        // position. The order of these tests mirrors the branches of state 5 in qvActionTouched.
        if (positionLumisightInitialized)
            message("Restarting Lumisight Alignment.");
        else if (telescopeConfig_.telHasSwitchesB)
            message("Tap OK to move the telescope to the starting position.");
        else if (eqMount)
            positionPrompt(p && p->scopeQVLumisightWedgeEnabled());
        else if (type == kLumisightAuto)
            message("Set the optical tube level to the base. Tap OK to start the Lumisight Auto Alignment.");
        else
            message("Tap OK to start Lumisight Manual Alignment.");
        qvAlignAlignButton_->setEnabled(true);
        setAlignActionTitle(TextScopeControlViewControllerAlign("OK"));
        break;
    case 6:
        message(
            "Starting Lumisight alignment. The telescope will slew to some positions and determine alignment "
            "references. Press Cancel to abort alignment.");
        break;
    case 7:
        message(
            "Slew the telescope to an alignment position. Tap Align to capture image and add Lumisight "
            "alignment reference.");
        qvAlignAlignButton_->setEnabled(true);
        setAlignActionTitle(TextScopeControlViewControllerAlign("Align"));
        break;
    case 11:
        message(
            "Tap a star low in the NORTHERN or SOUTHERN part of the chart to select it.  Then tap Go To to move "
            "the scope close to the object.");
        setAlignActionTitle(TextScopeControlViewControllerAlign("GoTo"));
        break;
    // This state changes the title alone and leaves the instruction of state 11 on screen. The
    // button offers Stop while the mount slews and the GoTo or push-to label when it stands still.
    case 12: setAlignActionTitle(t.isSlewing ? TextScopeControlViewControllerAlign("Stop") : goToPushToLabel()); break;
    case 13:
        message(
            "Use the mount's altitude and azimuth controls to center the star in the eyepiece. DO NOT use the "
            "slew buttons.  Tap OK when centered and the mount will be polar aligned.");
        setAlignActionTitle(TextScopeControlViewControllerAlign("OK"));
        // Cancel is locked while the user turns the mount's own controls. OK leads to state 14,
        // and that transition enables the button again under the title Done.
        qvAlignCancelOrDoneButton_->setEnabled(false);
        break;
    case 14:
        message(
            "HVPA is complete! It is recommended that you disconnect and redo the star alignment of your "
            "telescope before proceeding.");
        qvAlignAlignButton_->setEnabled(true);
        setAlignActionTitle(TextScopeControlViewControllerAlign("Disconnect"));
        break;
    default: break;
    }
}

void ScopeControlViewController::enableQVAlignActionButton(bool enable)
{
    // A request to enable is honoured only while no motion flag is set, so a point cannot be
    // accepted through this path while the mount moves. A request to disable takes effect at once.
    qvAlignAlignButton_->setEnabled(enable && session_.telescope().motionFlags == 0);
}

void ScopeControlViewController::resetCancelLabel()
{
    // Manual and equatorial alignments can be left early with some points kept, hence Done.
    // Leaving the others before they are complete disconnects the telescope (see qvCancelTouched),
    // hence Cancel.
    setAlignCancelTitle(doingManualOrEquatorialAlignment() ? TextScopeControlViewControllerAlign("Done")
                                                           : TextScopeControlViewControllerAlign("Cancel"));
}

void ScopeControlViewController::qvActionTouched()
{
    CTelescope& t = session_.telescope();
    const int type = alignmentType();
    const int n = t.alignmentPointCount();
    const int complete = CompletionCount(telescopeConfig_);
    auto precise = [this](bool on) {
        session_.perform([on](CTelescope& scope) {
            LumisightSetPreciseGoto(scope, on);
            return 0;
        });
    };
    // A GoTo started here runs on the session's link queue: the walk moves on at once and steps
    // back when the mount refuses it. When nothing was sent (no selection, or waiting behind the
    // Sun warning) the walk stays where it was.
    auto slewToSelection = [this](int stateIfRefused) {
        // slewScope reports no direct answer about whether a command went out, so the queue length
        // is compared before and after. With 2 commands pending before and 3 after, the GoTo was
        // queued; with 2 before and 2 after, nothing was sent and the state is put back.
        const int queued = session_.commandsPending();
        // The flag is raised before the call because the outcome callback tests it. Raised
        // afterwards, it could overwrite the result of a refusal that had already been handled.
        slewingToAlignmentStar = true;
        session_.slewScope([panel = QPointer<ScopeControlViewController>(this), stateIfRefused](int code) {
            if (!panel) return;
            panel->alignmentGoToQueued_ = false;
            // The walk steps back only for a GoTo that was refused and is still wanted. When the
            // flag has been cleared in the meantime, a late refusal must not pull the walk out of
            // the state it has reached since. The guarded pointer covers a panel destroyed while
            // the command waited.
            if (code == ScopeSuccess || !panel->slewingToAlignmentStar) return;
            panel->slewingToAlignmentStar = false;
            panel->dravAlignState = stateIfRefused;
            panel->setAlignActionTitle(stateIfRefused == 11 ? panel->goToPushToLabel()
                                                            : TextScopeControlViewControllerAlign("GoTo"));
        });
        alignmentGoToQueued_ = session_.commandsPending() > queued;
        if (!alignmentGoToQueued_) {
            slewingToAlignmentStar = false;
            dravAlignState = stateIfRefused;
            return false;
        }
        return true;
    };
    auto level = [this] {
        // The walk stays in state 4 or 5 while the mount levels itself.
        // updateScopeControllerForTelescopeDoingAlignment takes the next step from there, and
        // until then the button acts as Stop.
        slewingToAlignmentStar = true;
        setScopeMotionRate(4);
        setAlignActionTitle(TextScopeControlViewControllerAlign("Stop"));
        session_.perform([](CTelescope& scope) { return AuxStartLevelling(scope); });
    };

    // A tap during a slew, or while the walk's GoTo still waits in the queue, means Stop whatever
    // the state. Testing the queued flag as well closes the gap between the tap and the moment the
    // mount reports that it is slewing.
    if (t.isSlewing || alignmentGoToQueued_) {
        stopMount();
        updateAlignStatus();
    } else {
        switch (dravAlignState) {
        case 1:
            // With all points present Enter just closes the panel. Otherwise this tap sends no
            // alignment point: it goes from finder to eyepiece and sets motion rate 2 for the
            // centring, which fineAlignDone returns to 4.
            if (n == complete) {
                closeAlignPanel();
            } else {
                dravAlignState = 2;
                setScopeMotionRate(2);
                updateAlignStatus();
            }
            break;
        case 2:
            // This is the last point of an alignment that is neither manual nor equatorial, for
            // example the third with n = 2 and complete = 3. The 0.1 s delay returns to the run
            // loop first, so the waiting message, the locked buttons and the indicator can be
            // drawn before the work begins.
            if (n == complete - 1 && type != kManualAlign && type != kEquatorialAlign) {
                qvAlignMessageLabel_->setText(TrScopeControlViewControllerAlign("Aligning, please wait..."));
                qvAlignAlignButton_->setEnabled(false);
                qvAlignCancelOrDoneButton_->setEnabled(false);
                showActivity(true);
                fnd::RunLoop::main().performAfter(0.1, this, "doFineAlign", [this] { doFineAlign(); });
            } else {
                doFineAlign();
            }
            break;
        case 3: {
            if (isEQMountAlign()) {
                double ra = 0, dec = 0, azimuth = 0, altitude = 0;
                if (session_.selectedObjectJ2000(&ra, &dec)) t.j2000ToHorizon(ra, dec, &azimuth, &altitude);
                // Azimuth is in radians and grows from north through east, so values below pi are
                // east. At 90 degrees (1.57) the first object passes; at 270 degrees (4.71) it is
                // refused. Without a selection azimuth stays 0: the first two objects pass on to
                // slewToSelection, which sends nothing, and later ones get the western alert.
                if (n <= 1 && azimuth > kPi) {
                    showAlert(TextScopeControlViewControllerAlign(
                        "You must select an object in the EASTERN part of the sky."));
                    break;
                }
                if (n >= 2 && azimuth < kPi) {
                    showAlert(TextScopeControlViewControllerAlign(
                        "You must select an object in the WESTERN part of the sky."));
                    break;
                }
            }
            // The state stays 3 during the slew; the step to state 1 follows in
            // updateScopeControllerForTelescopeDoingAlignment. The rate and the Stop title change
            // only if a GoTo was really queued, since otherwise there is nothing to stop.
            if (slewToSelection(3)) {
                setScopeMotionRate(4);
                setAlignActionTitle(TextScopeControlViewControllerAlign("Stop"));
            }
            break;
        }
        case 4:
            if (telescopeConfig_.telHasSwitchesB) {
                level();
            } else {
                // A mount without switches cannot level itself, so the prompt had the user place
                // it by hand. The start position is sent and the walk goes straight to choosing
                // the first object.
                session_.perform([](CTelescope& scope) { return AuxGotoEqAlignStartPosition(scope); });
                dravAlignState = 3;
                updateAlignStatus();
            }
            break;
        case 5:
            if (positionLumisightInitialized) {
                if (type == kLumisightAuto) {
                    dravAlignState = 6;
                    showActivity(true, true);
                } else {
                    dravAlignState = 7;
                }
                // The reset and the continuation share one queued command, so no other command can
                // run between them and the engine continues from an empty alignment.
                session_.perform([](CTelescope& scope) {
                    AuxResetAlignment(scope);
                    return LumisightContinueAlignment(scope);
                });
                updateAlignStatus();
            } else if (telescopeConfig_.telHasSwitchesB) {
                level();
            } else {
                // The equatorial start position is queued ahead of the alignment command. The
                // engine's first pointing depends on where the mount believes it is, so keep this
                // order.
                if (isEQMountAlign())
                    session_.perform([](CTelescope& scope) { return AuxGotoEqAlignStartPosition(scope); });
                if (type == kLumisightAuto) {
                    dravAlignState = 6;
                    session_.perform([](CTelescope& scope) { return LumisightBeginAlignment(scope); });
                    qvAlignAlignButton_->setEnabled(false);
                    showActivity(true, true);
                } else {
                    dravAlignState = 7;
                    session_.perform([](CTelescope& scope) { return LumisightBeginManualAlignment(scope); });
                }
                // From here on, a return to state 5 counts as a restart: the alignment is reset
                // and continued instead of begun anew.
                positionLumisightInitialized = true;
                updateAlignStatus();
            }
            break;
        case 7:
            // The button is locked so that a second capture cannot be requested while one is being
            // worked on. showLumisightAlignStatus ends the indicator when a result or a
            // recoverable error arrives, and updateAlignStatus enables the button again in state
            // 7.
            showActivity(true);
            qvAlignAlignButton_->setEnabled(false);
            session_.perform([](CTelescope& scope) {
                LumisightCaptureSingleReference(scope);
                return 0;
            });
            break;
        case 10:
            dravAlignState = 11;
            precise(false);
            updateAlignStatus();
            break;
        case 11:
            // The polar correction is queued before the GoTo, so the slew is computed with it.
            // Swapping the two would send the mount to the uncorrected position.
            session_.perform([](CTelescope&) {
                AlignModelApplyPolarCorrection();
                return 0;
            });
            precise(false);
            // State 12 must be set before slewToSelection is called, because that lambda writes
            // state 11 itself when nothing was sent. Set afterwards, it would leave the walk
            // waiting for a slew that does not exist.
            dravAlignState = 12;
            setAlignActionTitle(TextScopeControlViewControllerAlign("Stop"));
            if (!slewToSelection(11)) setAlignActionTitle(goToPushToLabel());
            break;
        case 12:
            // A running or queued slew was already handled as Stop above, so this tap comes from a
            // mount at rest. It returns to the choice of a star and drops the slew flag, so a late
            // refusal is ignored.
            dravAlignState = 11;
            slewingToAlignmentStar = false;
            precise(false);
            setAlignActionTitle(goToPushToLabel());
            break;
        default: break;
        }
    }

    // These tests run after the switch, and state 14 is tested before 13. A tap in state 13
    // therefore advances to 14 and stops there; with two independent tests in the opposite order,
    // the same tap would also close the panel and disconnect.
    if (dravAlignState == 14) {
        precise(true);
        closeAlignPanel();
        disconnectTouched();
    } else if (dravAlignState == 13) {
        precise(false);
        dravAlignState = 14;
        setAlignCancelTitle(TextScopeControlViewControllerAlign("Done"));
        qvAlignCancelOrDoneButton_->setEnabled(true);
        qvAlignAlignButton_->setEnabled(false);
        updateAlignStatus();
    }
}

void ScopeControlViewController::doFineAlign()
{
    double ra = 0, dec = 0;
    // Without a selected object both coordinates stay 0 and the sync is still sent. The star
    // alignment's prompts in states 1 and 2 ask the user for any bright star and not for a
    // selection, so this is a normal case there.
    session_.selectedObjectJ2000(&ra, &dec);
    session_.perform([ra, dec](CTelescope& t) { return t.syncRaDec(ra, dec); }, this,
                     [this](int result) { fineAlignDone(result); });
}

void ScopeControlViewController::fineAlignDone(int result)
{
    // The first refresh still runs in state 2 and brings the count up to date. When points are
    // missing, a second one follows with the new state's instruction; when the alignment is
    // complete, the result texts below replace what it wrote.
    updateAlignStatus();
    setScopeMotionRate(4);

    const bool manual = doingManualOrEquatorialAlignment();
    const int complete = CompletionCount(telescopeConfig_);
    const int n = session_.telescope().alignmentPointCount();
    // Manual and equatorial alignments need a selected target for the next point and go to state
    // 3, the GoTo. The star alignment returns to state 1, where the user finds the next star. With
    // 2 of 3 points, type 1 therefore lands in 3 and type 0 in 1.
    dravAlignState = manual && n != complete ? 3 : 1;
    if (n != complete) {
        updateAlignStatus();
        return;
    }
    showActivity(false);
    qvAlignAlignButton_->setEnabled(true);
    qvAlignCancelOrDoneButton_->setEnabled(true);
    setAlignActionTitle(TextScopeControlViewControllerAlign("Enter"));
    // The sync's result is judged only here, once the full number of points exists. After a
    // failure the points are thrown away, so the next Enter starts from the first object.
    if (result != 0) {
        qvAlignStatusLabel_->setText(QString::fromStdString(alignmentFailedMessage()));
        qvAlignMessageLabel_->setText(
            manual ? TrScopeControlViewControllerAlign(
                         "Please start over. Select an object.  Then use the on-screen buttons to move the scope's "
                         "finder to the object in the sky and tap Enter.")
                   : TrScopeControlViewControllerAlign(
                         "Please start over. Use the on-screen buttons to move the finder to a bright star and tap "
                         "Enter."));
        const auto p = preset();
        // The protocol is read on this side and passed as a plain flag, so the queued command does
        // not touch the preset, which the user may switch meanwhile.
        const bool aux = p && p->deviceProtocolType() == EquipmentSettings::kCorvantaAux;
        session_.perform([aux](CTelescope& t) {
            if (aux)
                AuxResetAlignment(t);
            else
                t.resetAlignment();
            return 0;
        });
    } else {
        saveCorvantaAuxAlignmentFile();
        qvAlignStatusLabel_->setText(QString::fromStdString(alignmentSucceededMessage()));
        // An equatorial mount keeps its action button, which becomes HVPA. On other mounts nothing
        // remains but Done, so the button is disabled after the message has been chosen.
        if (isEQMountAlign()) {
            setUpForPossibleHVPA();
        } else {
            if (manual) {
                qvAlignMessageLabel_->setText(TrScopeControlViewControllerAlign(
                    "Three star alignment is complete.\nTap Done to begin using your telescope."));
            } else {
                // The matched names belong to the alignment model, which the link queue's commands
                // also use. They are read there and shown when the answer returns, so the previous
                // instruction stays visible until then.
                session_.query(
                    [](CTelescope&) { return AlignModelData(); }, this,
                    [this](const std::string& match) {
                        qvAlignMessageLabel_->setText(
                            TrScopeControlViewControllerAlign("Matched: %1.\nTap Done to begin using your telescope.")
                                .arg(QString::fromStdString(match)));
                    });
            }
            qvAlignAlignButton_->setEnabled(false);
        }
    }
    setAlignCancelTitle(TextScopeControlViewControllerAlign("Done"));
}

void ScopeControlViewController::updateScopeControllerForTelescopeDoingAlignment()
{
    const int type = alignmentType();
    auto begin = [this, type] {
        if (type == kLumisightAuto) {
            dravAlignState = 6;
            session_.perform([](CTelescope& t) { return LumisightBeginAlignment(t); });
            positionLumisightInitialized = true;
            showActivity(true, true);
        } else {
            dravAlignState = 7;
            session_.perform([](CTelescope& t) { return LumisightBeginManualAlignment(t); });
            positionLumisightInitialized = true;
        }
    };
    // The walk advances here without a tap: levelling done in state 4 leads to choosing an object,
    // in state 5 to the camera alignment, and the polar alignment's slew in 12 leads to adjusting
    // the mount in 13. State 11 waits for the user. Any other state, such as 3 after its GoTo,
    // goes to 1.
    switch (dravAlignState) {
    case 4:
        session_.perform([](CTelescope& t) { return AuxGotoEqAlignStartPosition(t); });
        dravAlignState = 3;
        break;
    case 5:
        if (isEQMountAlign()) session_.perform([](CTelescope& t) { return AuxGotoEqAlignStartPosition(t); });
        begin();
        break;
    case 11: break;
    case 12: dravAlignState = 13; break;
    default: dravAlignState = 1; break;
    }
    updateAlignStatus();
}

void ScopeControlViewController::qvCancelTouched()
{
    // The state on entry decides the whole method, so it is copied before anything is closed or
    // cancelled. In state 14 the polar alignment is finished, and Done closes the panel without
    // cancelling, warning or disconnecting.
    const int state = dravAlignState;
    if (state == 14) {
        closeAlignPanel();
        return;
    }
    closeAlignPanel();
    session_.perform([](CTelescope& t) {
        LumisightCancelAlignment(t);
        return 0;
    });
    showActivity(false);
    const int n = session_.telescope().alignmentPointCount();
    const int required = ShownRequiredCount(alignmentType(), telescopeConfig_);
    bool calibrationChecks = false;
    // Manual and equatorial alignments may be left incomplete. With 3 required, 2 points give a
    // warning and keep the connection, and 0 points disconnect. Other alignments disconnect at 2
    // of 3 as well. States 5 and 6 are excluded for equatorial mounts because a camera alignment
    // being prepared or running has no usable partial result.
    if (doingManualOrEquatorialAlignment() || (isEQMountAlign() && state != 5 && state != 6)) {
        if (n >= required) {
            calibrationChecks = true;
        } else if (n >= 1) {
            session_.presentAlert(
                {TextScopeControlViewControllerAlign("Alignment incomplete"),
                 TrScopeControlViewControllerAlign(
                     "You haven't completed aligning on %1 stars.  GoTo commands may not be accurate.")
                     .arg(required)
                     .toStdString(),
                 {{TextScopeControlViewControllerAlign("OK"), SessionAlert::Style::Cancel, nullptr}}});
        } else if (telescopeOpen()) {
            disconnectTouched();
        }
    } else if (n < required) {
        if (telescopeOpen()) disconnectTouched();
    } else {
        calibrationChecks = true;
    }
    // Calibration is raised when the user leaves after a finished camera alignment (8) or from the
    // polar alignment offer (10).
    if (calibrationChecks && (state == 8 || state == 10 || state == 14)) {
        // Camera readiness is worth a query only on a mount with the autoguider. Passing true
        // otherwise rules out the autoguider warning, so only the preset's calibration flag can
        // still raise an alert.
        if (telescopeConfig_.telCanDoLumisightAutoGuiderB)
            session_.query([](CTelescope& t) { return LumisightCameraReady(t); }, this,
                           [this](bool cameraReady) { warnOfCalibration(cameraReady); });
        else
            warnOfCalibration(true);
    }
    // Leaving during the centring must end that state, otherwise doingFineAlignment() would go on
    // answering true with the panel closed.
    if (dravAlignState == 2) dravAlignState = 0;
}

void ScopeControlViewController::warnOfCalibration(bool cameraReady)
{
    const auto p = preset();
    const char* tail =
        "\nSelect a bright star from the map that is visible at your location. Tap 'Goto' then center the star "
        "in the finder and then in the eyepiece.\nWhen the star is centered in the eyepiece, tap 'Align', and "
        "select the 'Calibrate' option.";
    // At most one alert is shown, and the preset's requirement wins over the autoguider's. If
    // neither condition holds, the method does nothing, so callers can use it without checking
    // first.
    if (p && p->scopeQVLumisightCalRequired() && telescopeConfig_.telCanDoLumisightB) {
        session_.presentAlert({TextScopeControlViewControllerAlign("Calibration Required"),
                               TextScopeControlViewControllerAlign(
                                   "User settings were reset.\nIf this is the first time using Lumisight on this "
                                   "telescope, you will need to calibrate the camera.") +
                                   TextScopeControlViewControllerAlign(tail),
                               {{TextScopeControlViewControllerAlign("OK"), SessionAlert::Style::Cancel, nullptr}}});
    } else if (telescopeConfig_.telCanDoLumisightAutoGuiderB && !cameraReady) {
        session_.presentAlert({TextScopeControlViewControllerAlign("Calibration Required"),
                               TextScopeControlViewControllerAlign(
                                   "This seems to be the first time you're using Lumisight Autoguider on this "
                                   "telescope.\nYou will need to calibrate the camera.") +
                                   TextScopeControlViewControllerAlign(tail),
                               {{TextScopeControlViewControllerAlign("OK"), SessionAlert::Style::Cancel, nullptr}}});
    }
}

// --- Polar alignment -------------------------------------------------------------------------------

void ScopeControlViewController::setUpForPossibleHVPA()
{
    struct Error {
        double azimuth = 0, altitude = 0, rotation = 0;
    };
    session_.query(
        [](CTelescope&) {
            // The errors come back in radians, and the callback turns them into degrees with two
            // decimals: 0.01 rad in altitude reads as 0.57. They travel as one struct, so the
            // values shown belong to a single reading.
            Error e;
            AlignModelPolarAxisError(e.azimuth, e.altitude, e.rotation);
            return e;
        },
        this,
        [this](const Error& e) {
            char text[64];
            std::snprintf(text, sizeof text, "%0.2f", e.altitude * kRadToDeg);
            const QString north = text;
            std::snprintf(text, sizeof text, "%0.2f", e.azimuth * kRadToDeg);
            const QString east = text;
            qvAlignMessageLabel_->setText(TrScopeControlViewControllerAlign(
                                              "Polar alignment deviation: \n%1\u00ba N, %2\u00ba E.\nTap Done to begin "
                                              "using your telescope or HVPA to start an Halvard Polar Alignment.")
                                              .arg(north, east));
            qvAlignAlignButton_->setEnabled(true);
            setAlignActionTitle(TextScopeControlViewControllerAlign("HVPA"));
            // updateAlignStatus has no instruction for state 10, so this last refresh renews the
            // status line and leaves the deviation text and the HVPA title in place. The next tap
            // on the action button then starts the polar alignment from state 10.
            dravAlignState = 10;
            updateAlignStatus();
        });
}

void ScopeControlViewController::startHVPA()
{
    // The polar error is derived from the alignment model, so a complete set of points is
    // required. The panel opens at once, while state 10 and the deviation text follow when the
    // query answers.
    if (session_.telescope().alignmentPointCount() == CompletionCount(telescopeConfig_)) {
        hideMorePanel();
        openAlignPanel();
        setUpForPossibleHVPA();
    } else {
        session_.presentAlert({halvardPolarAlignmentMessage(),
                               TextScopeControlViewControllerAlign(
                                   "You must do a complete star alignment before you can use Halvard Polar Alignment."),
                               {{TextScopeControlViewControllerAlign("OK"), SessionAlert::Style::Cancel, nullptr}}});
    }
}

// --- Messages --------------------------------------------------------------------------------------

std::string ScopeControlViewController::alignmentFailedMessage()
{
    return TextScopeControlViewControllerAlign("Alignment Failed.");
}
std::string ScopeControlViewController::alignmentSucceededMessage()
{
    return TextScopeControlViewControllerAlign("Alignment Succeeded.");
}
std::string ScopeControlViewController::halvardPolarAlignmentMessage()
{
    return TextScopeControlViewControllerAlign("Halvard Polar Alignment");
}

std::string ScopeControlViewController::setToIndexMarksMessageWithCardinalDirection(const std::string& direction)
{
    return TrScopeControlViewControllerAlign(
               "Set telescope to the index marks. Optical tube should be level to the base, pointing towards the %1.  "
               "Tap OK when done.")
        .arg(QString::fromStdString(direction))
        .toStdString();
}

std::string ScopeControlViewController::manuallyMoveScopeMessageWithCardinalDirection(const std::string& direction)
{
    return TrScopeControlViewControllerAlign(
               "Manually move the scope so it is pointing %1 with the counterweight down.  Tap OK when done.")
        .arg(QString::fromStdString(direction))
        .toStdString();
}

// --- Alignment file --------------------------------------------------------------------------------

std::string ScopeControlViewController::corvantaAuxAlignmentFilePath()
{
    char path[256] = {};
    GetDocumentsDirectory(path, sizeof path);
    SafeStrCat(path, "/Corvanta.dat", sizeof path);
    return path;
}

void ScopeControlViewController::readCorvantaAuxAlignmentFile(std::function<void()> then)
{
    const std::string path = corvantaAuxAlignmentFilePath();
    // The path is captured as a string by value, so its characters are still valid when the queue
    // runs the command. The continuation runs whatever the load answered, which means a missing or
    // unreadable file does not hold the caller up.
    session_.perform([path](CTelescope& t) { return AuxLoadAlignmentFile(t, path.c_str()); }, this,
                     [then = std::move(then)](int) {
                         if (then) then();
                     });
}

void ScopeControlViewController::saveCorvantaAuxAlignmentFile()
{
    const std::string path = corvantaAuxAlignmentFilePath();
    session_.perform([path](CTelescope& t) { return AuxSaveAlignmentFile(t, path.c_str()); }, this,
                     [this](int result) {
                         // A failed save affects later connections, not the alignment in use, so
                         // the walk goes on and the user is only told.
                         if (result != 0)
                             showAlert(TextScopeControlViewControllerAlign(
                                 "Failed to save Corvanta AUX alignment file.  Not critical, but you'll need to "
                                 "realign every time you reconnect to the scope."));
                     });
}

// --- Camera alignment progress -------------------------------------------------------------------

std::string ScopeControlViewController::lumisightAlignmentProgressStatusMessage() const
{
    const int required = telescopeConfig_.telIsGemB ? 4 : 3;
    return TrScopeControlViewControllerAlign("%1 of %2 Aligned")
        .arg(session_.telescope().alignmentPointCount())
        .arg(required)
        .toStdString();
}

std::string ScopeControlViewController::lumisightAlignmentMessageForError(int code)
{
    // The texts of errors 2 and 3 end with the result's number, where the user can quote it.
    const QString detail = TrScopeControlViewControllerAlign("(error %1)").arg(code);
    // Code 1 is the one that shouldContinueLumisightAlignAfterError treats as final, and its text
    // asks for a reconnection. If another code becomes final, its text has to change with it.
    switch (code) {
    case 1:
        return TextScopeControlViewControllerAlign(
            "Lumisight Error:\nError communicating to Lumisight camera. You will need to reconnect and start a "
            "new alignment.");
    case 2:
        return TrScopeControlViewControllerAlign("Lumisight Error:\nToo few stars found in image. %1")
            .arg(detail)
            .toStdString();
    case 3:
        return TrScopeControlViewControllerAlign("Lumisight Error:\nCould not plate-solve the image. %1")
            .arg(detail)
            .toStdString();
    case 4: return TextScopeControlViewControllerAlign("Lumisight Auto Failed. No more auto align positions to try.");
    default: return TextScopeControlViewControllerAlign("Lumisight Error:\nUnknown error. Will retry at new position");
    }
}

std::string ScopeControlViewController::lumisightAlignmentMessageForCameraState(int cameraState, int resultCode,
                                                                                int starCount) const
{
    switch (cameraState) {
    case 1:
        // In state 6 the engine moves the mount and the text says so. In the other states it stays
        // silent. An empty answer from this method tells showLumisightAlignStatus to leave the
        // panel's current text alone.
        return dravAlignState == 6 ? TextScopeControlViewControllerAlign("Lumisight:\nMoving to alignment position...")
                                   : std::string();
    case 2:
    case 3: return TextScopeControlViewControllerAlign("Lumisight:\nCapturing Image...");
    case 4:
    case 5: return TextScopeControlViewControllerAlign("Lumisight:\nProcessing Image...");
    case 6: return TextScopeControlViewControllerAlign("Lumisight:\nGetting Plate...");
    case 7:
        return TrScopeControlViewControllerAlign("Lumisight:\nFound %1 Stars.\nSolving Plate...")
            .arg(starCount)
            .toStdString();
    case 8: return resultCode == 0 ? TextScopeControlViewControllerAlign("Lumisight:\nSolved Plate!") : std::string();
    default: return {};
    }
}

void ScopeControlViewController::updateScopeControllerForLumisightAlign()
{
    // Both calls run inside one queued function, so the status and the result code come from the
    // same turn on the link thread. The labels are touched only in the callback.
    session_.query(
        [](CTelescope& t) {
            LumisightStatus status;
            int region = 0;
            LumisightGetStatus(t, region, status.cameraState, status.subState, status.engineState, status.starCount);
            LumisightGetResultCode(t, status.resultCode);
            return status;
        },
        this, [this](const LumisightStatus& status) { showLumisightAlignStatus(status); });
}

void ScopeControlViewController::showLumisightAlignStatus(const LumisightStatus& status)
{
    const int type = alignmentType();
    const int n = session_.telescope().alignmentPointCount();
    const int d = status.cameraState, g = status.subState, e = status.engineState, s = status.starCount,
              x = status.resultCode;
    auto stopEngine = [this] {
        session_.perform([](CTelescope& t) {
            LumisightStopEngine(t);
            return 0;
        });
    };
    auto pollState = [this] { session_.perform([](CTelescope&) { return LumisightPollState(); }); };
    auto resetAlignment = [this] {
        session_.perform([](CTelescope& t) {
            AuxResetAlignment(t);
            return 0;
        });
    };
    auto progress = [this] {
        qvAlignStatusLabel_->setText(QString::fromStdString(lumisightAlignmentProgressStatusMessage()));
    };
    auto instruction = [this](const std::string& text) { qvAlignMessageLabel_->setText(QString::fromStdString(text)); };
    // State 8 is set first because setUpForPossibleHVPA replaces it with 10 when its query
    // answers. If the camera still needs calibration the polar offer is skipped and the walk stays
    // in 8. Either state makes Done run the calibration checks in qvCancelTouched.
    auto complete = [&] {
        dravAlignState = 8;
        if (isEQMountAlign() && !(preset() && preset()->scopeQVLumisightCalRequired()))
            setUpForPossibleHVPA();
        else
            instruction(TextScopeControlViewControllerAlign("Lumisight Alignment Complete."));
        setAlignCancelTitle(TextScopeControlViewControllerAlign("Done"));
        stopEngine();
    };
    const std::string pointingTooLarge =
        TextScopeControlViewControllerAlign("Alignment pointing error is too large. Please try another alignment.");

    // Errors are handled before the comparison with the last seen state and return without storing
    // it, so an error that persists is handled again on each poll.
    if (d == 9) {
        std::string r = lumisightAlignmentMessageForError(x);
        if (shouldContinueLumisightAlignAfterError(x)) {
            if (dravAlignState == 7) showActivity(false);
            if (dravAlignState != 6)
                r = TextScopeControlViewControllerAlign(
                    "Lumisight Error:\nAn error occurred. Move telescope to a new position and try again.");
            pollState();
            // The refresh comes before the error text. It enables the Align button again in state
            // 7 but also writes that state's standard instruction, which the error message below
            // must then replace.
            updateAlignStatus();
        } else {
            stopEngine();
        }
        progress();
        instruction(r);
        return;
    }
    if (e == kLumisightFailed) {
        // Running out of automatic positions ends the attempt, so the engine is stopped. After any
        // other failure it is polled so that it can go on.
        if (x == kLumisightNoPositionLeft)
            stopEngine();
        else
            pollState();
        progress();
        instruction(lumisightAlignmentMessageForError(x));
        return;
    }
    // The engine's verdict is acted on only when the camera state has not changed since the last
    // poll. When the camera goes from 7 to 8, the first poll stores 8 and may show the solved
    // text; the next poll, again with 8, looks at the engine state.
    if (d == gLastCameraState && g == gLastSubState) {
        if (type == kLumisightAuto && e == kLumisightAlignedWell) {
            // The save is queued before complete() queues the engine's stop, so the alignment is
            // written while the engine still runs.
            saveCorvantaAuxAlignmentFile();
            showActivity(false);
            qvAlignStatusLabel_->setText(QString::fromStdString(alignmentSucceededMessage()));
            complete();
        } else if (type == kLumisightAuto && e == kLumisightAlignedPoorly) {
            showActivity(false);
            qvAlignStatusLabel_->setText(QString::fromStdString(alignmentFailedMessage()));
            instruction(pointingTooLarge);
            // An alignment with too large an error is discarded in the mount before the engine
            // stops, so later GoTo commands do not build on it.
            resetAlignment();
            stopEngine();
        } else if ((type == 4 || type == 5) && dravAlignState == 7) {
            if (e == kLumisightSinglePoorly) {
                qvAlignStatusLabel_->setText(QString::fromStdString(alignmentFailedMessage()));
                instruction(pointingTooLarge);
                resetAlignment();
                stopEngine();
            } else if (e == kLumisightSingleWell) {
                showActivity(false);
                const int required = telescopeConfig_.telIsGemB ? 4 : 3;
                // While references are missing, the refresh returns the panel to the capture
                // instruction and enables Align again. With 3 required, the first and second good
                // captures take this branch, and the third saves the alignment and completes the
                // walk.
                if (n < required) {
                    updateAlignStatus();
                } else {
                    saveCorvantaAuxAlignmentFile();
                    qvAlignAlignButton_->setEnabled(false);
                    progress();
                    complete();
                }
            }
        }
        return;
    }
    gLastCameraState = d;
    gLastSubState = g;
    if (d == 7 || d == 8) pollState();
    const std::string r = lumisightAlignmentMessageForCameraState(d, x, s);
    // Camera states without a text, and a plate result that is not zero, leave both labels as they
    // are, so the last useful message stays readable.
    if (!r.empty()) {
        progress();
        instruction(r);
    }
}

// --- Autoguider ------------------------------------------------------------------------------------

void ScopeControlViewController::handleLMAGTrackingStatus()
{
    // Stop and play glyphs stand for the system images of the guiding button.
    session_.query(
        [](CTelescope&) { return LumisightAutoguiderIsTracking(); }, this,
        [this](bool tracking) {
            // A closed telescope shows the play glyph even if the engine still reports tracking,
            // because there is no mount to guide.
            const bool guiding = telescopeOpen() && tracking;
            lmagTrackingButton_->setText(guiding ? QString::fromUtf8("\u25A0") : QString::fromUtf8("\u25B6"));
        });
}

void ScopeControlViewController::toggleLMAGTrackingTouched()
{
    if (!telescopeOpen()) return;
    // The guiding is turned over on the link queue, where the mount's state is read.
    session_.perform([](CTelescope& t) { return LumisightAutoguiderSetTracking(t, !LumisightAutoguiderIsTracking()); });
    handleLMAGTrackingStatus();
}

void ScopeControlViewController::updateLMAGTrackingStatusWithRaError(float raError, float decError, int numGuideStars,
                                                                     int quality)
{
    char text[96];
    // The plus flag keeps a sign on both errors, so the direction is visible at a glance: 0.5,
    // -1.25, 8 stars and quality 3 give "TrkErr RA: +0.50 DE: -1.25 s=8 q=3".
    std::snprintf(text, sizeof text, "TrkErr RA: %+0.2f DE: %+0.2f s=%i q=%i", raError, decError, numGuideStars,
                  quality);
    lmagTrackingLabel_->setText(text);
}

void ScopeControlViewController::updateLMAGTrackingStatusWithIdle()
{
    lmagTrackingLabel_->setText(TrScopeControlViewControllerAlign("Start Guiding"));
}

void ScopeControlViewController::updateLMAGTrackingStatusWithCalibration()
{
    lmagTrackingLabel_->setText(TrScopeControlViewControllerAlign("Calibrating..."));
}

void ScopeControlViewController::updateLumisightAutoGuiderUI()
{
    struct Guider {
        bool busy = false, tracking = false, guiding = false;
        double raError = 0, decError = 0;
        int guideStars = 0, calibrating = 0, quality = 0;
    };
    session_.query(
        [](CTelescope& t) {
            Guider r;
            r.busy = LumisightAutoguiderBusy();
            r.tracking = LumisightAutoguiderIsTracking();
            // The detailed status is read only while the guider tracks. Otherwise the zeros stand,
            // and showAutoGuiderState ignores them because it shows the idle text.
            if (r.tracking)
                LumisightAutoguiderStatus(t, r.raError, r.decError, r.guideStars, r.calibrating, r.guiding, r.quality);
            return r;
        },
        this,
        [this](const Guider& r) {
            showAutoGuiderState(r.busy, r.tracking, r.guiding, r.raError, r.decError, r.guideStars, r.calibrating,
                                r.quality);
        });
}

void ScopeControlViewController::showAutoGuiderState(bool busy, bool tracking, bool guiding, double raError,
                                                     double decError, int guideStars, int calibrating, int quality)
{
    // Shown or hidden at once while the strips are on the chart (they fade in and out with the
    // pads).
    lumisightStatusWanted_ = busy;
    // The star sensing strip follows the guider only while the autoguider strip is visible and
    // takes mouse input. At other times the wish is merely kept in lumisightStatusWanted_, so a
    // poll cannot bring one strip up alone.
    if (lmagStatusView_->isVisible() && !lmagStatusView_->testAttribute(Qt::WA_TransparentForMouseEvents))
        lumisightStatusView_->setVisible(busy);
    // Tracking without guiding counts as calibration too, so the error figures appear only once
    // the guider is really correcting.
    if (!tracking)
        updateLMAGTrackingStatusWithIdle();
    else if (calibrating == 1 || !guiding)
        updateLMAGTrackingStatusWithCalibration();
    else
        updateLMAGTrackingStatusWithRaError(float(raError), float(decError), guideStars, quality);
    handleLMAGTrackingStatus();
}

}  // namespace app
