// The interface-side operations of Utility: recolouring, alerts, the controller on top, widget
// helpers and the pictures of catalogue objects.
#include "AppTheme.h"
#include "CustomSplitViewController.h"
#include "KVAlertController.h"
#include "KVNavigationController.h"
#include "KVThemeColors.h"
#include "KVUtility.h"
#include "NavigationController.h"
#include "Paths.h"
#include "RunLoop.h"
#include "Sizing.h"
#include "Utility.h"

#include "KVTableViewCell.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTabWidget>
#include <QTextEdit>
#include <QThread>

#include <condition_variable>
#include <map>
#include <mutex>

#include "CObjectInfo.h"
#include "CSkyObject.h"
#include "SkyObjects.h"

namespace kit {

namespace {

// Carries out interface chores on Qt widget trees: recolouring, enabling, showing alerts over the
// right window, and finding or drawing pictures of sky objects. The tree operations recurse
// through one list of direct child widgets that leaves out separate windows, so work on a screen
// does not spill into a dialog it owns. Alerts are built first, given their actions, and then
// shown over whatever controller is found on top. Picture lookup goes from an object's names to a
// file path, falling back to a moon phase and then to a generic picture for the type.
std::vector<QWidget*> ChildWidgets(QWidget* view)
{
    std::vector<QWidget*> children;
    for (QObject* child : view->children()) {
        if (auto* widget = qobject_cast<QWidget*>(child); widget && !widget->isWindow()) children.push_back(widget);
    }
    return children;
}

// The three classes are tested one by one because the single-line and multi-line Qt editors share
// no text-input base class.
bool IsTextInput(QWidget* widget)
{
    return qobject_cast<QLineEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget) ||
           qobject_cast<QTextEdit*>(widget);
}

// Any widget can count as a controller by carrying a true "kvController" property; where the
// property is unset, toBool gives false.
bool IsController(QWidget* widget)
{
    return dynamic_cast<ui::NavigationController*>(widget) || qobject_cast<QTabWidget*>(widget) ||
           widget->property("kvController").toBool();
}

// The first visible controller below view, not looking inside other controllers.
QWidget* FirstChildController(QWidget* view)
{
    for (QWidget* child : ChildWidgets(view)) {
        if (!child->isVisible()) continue;
        if (IsController(child)) return child;
        if (QWidget* found = FirstChildController(child)) return found;
    }
    return nullptr;
}

// Takes the last visible dialog among the direct children, so of two open dialogs the later child
// wins. A dialog marked "kvDismissing" is passed over, since anything placed on it would go away
// with it.
QWidget* PresentedController(QWidget* controller)
{
    QWidget* presented = nullptr;
    for (QObject* child : controller->children()) {
        auto* dialog = qobject_cast<QDialog*>(child);
        if (dialog && dialog->isVisible() && !dialog->property("kvDismissing").toBool()) presented = dialog;
    }
    return presented;
}

// With a null alert the handler is dropped without being called.
void AddAction(const QString& title, KVAlertController* alert, KVAlertController::ActionStyle style,
               Utility::AlertHandler handler)
{
    if (alert) alert->addAction(title, style, std::move(handler));
}

QString OK() { return QCoreApplication::translate("Utility", "OK"); }

bool IsFile(const std::string& path) { return QFileInfo(QString::fromStdString(path)).isFile(); }

bool StartsWith(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

// Recolours the widgets below view but not view itself, each parent before its own children. A
// themed widget without colours is skipped, yet its children are still visited.
void Utility::colorizeSubviewsOf(QWidget* view)
{
    if (!view) return;
    for (QWidget* child : ChildWidgets(view)) {
        if (auto* themed = dynamic_cast<KVThemeColorsDelegate*>(child); themed && themed->colors()) {
            themed->colors()->colorize();
        }
        colorizeSubviewsOf(child);
    }
}

// Labels and check boxes end the descent: a label is coloured but not entered, a check box is
// neither.
void Utility::setUILabelsOf_textColor(QWidget* view, const QColor& color)
{
    if (!view) return;
    for (QWidget* child : ChildWidgets(view)) {
        if (qobject_cast<QLabel*>(child)) {
            QPalette palette = child->palette();
            palette.setColor(QPalette::WindowText, color);
            // Highlight is the background of selected text, so a selection in the label follows
            // the same colour.
            palette.setColor(QPalette::Highlight, color);
            child->setPalette(palette);
        } else if (!qobject_cast<QCheckBox*>(child)) {
            setUILabelsOf_textColor(child, color);
        }
    }
}

void Utility::setTextTintColor_tintColor(QWidget* view, const QColor& color)
{
    if (!view) return;
    for (QWidget* child : ChildWidgets(view)) {
        if (IsTextInput(child)) {
            QPalette palette = child->palette();
            palette.setColor(QPalette::Highlight, color);
            child->setPalette(palette);
        } else if (!qobject_cast<QCheckBox*>(child)) {
            setUILabelsOf_textColor(child, color);
        }
    }
}

// Halves the three colour channels and keeps alpha: red 200, green 100, blue 50 become about 100,
// 50, 25 at the same opacity.
QColor Utility::darkerColor(const QColor& color)
{
    return QColor::fromRgbF(color.redF() / 2, color.greenF() / 2, color.blueF() / 2, color.alphaF());
}

// The alert has no parent yet. showAlert makes it delete itself on closing; an alert that is never
// shown stays the caller's to delete.
KVAlertController* Utility::makeAlertWithTitle_message(const QString& title, const QString& message)
{
    return new KVAlertController(title, message, KVAlertController::Style::Alert);
}

KVAlertController* Utility::makeActionSheetWithTitle_message(const QString& title, const QString& message)
{
    // A desktop screen is a large screen: a sheet of choices shows as an alert there.
    const QScreen* screen = QGuiApplication::primaryScreen();
    // The shorter side decides, so turning the screen changes nothing: 1920 by 1080 gives an
    // alert, 800 by 480 an action sheet. Having no screen counts as large.
    const bool large = !screen || std::min(screen->size().width(), screen->size().height()) >= 500;
    return new KVAlertController(title, message,
                                 large ? KVAlertController::Style::Alert : KVAlertController::Style::ActionSheet);
}

void Utility::addAlertAction_toAlert_handler(const QString& title, KVAlertController* alert, AlertHandler handler)
{
    AddAction(title, alert, KVAlertController::ActionStyle::Default, std::move(handler));
}

void Utility::addCancelAlertAction_toAlert_handler(const QString& title, KVAlertController* alert, AlertHandler handler)
{
    AddAction(title, alert, KVAlertController::ActionStyle::Cancel, std::move(handler));
}

void Utility::addDestructiveAlertAction_toAlert_handler(const QString& title, KVAlertController* alert,
                                                        AlertHandler handler)
{
    AddAction(title, alert, KVAlertController::ActionStyle::Destructive, std::move(handler));
}

namespace {

// The answered alert that is or holds the widget; null when there is none.
KVAlertController* AnsweredAlertHolding(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* alert = dynamic_cast<KVAlertController*>(w); alert && alert->answered()) return alert;
    return nullptr;
}

}  // namespace

// Must run on the main thread, as it works on widgets directly. It returns as soon as the alert is
// open, without waiting for an answer, so whatever depends on the choice belongs in an action's
// handler. After closing, the alert deletes itself and the caller's pointer is no longer valid.
void Utility::showAlert(KVAlertController* alert)
{
    if (!alert) return;
    QWidget* top = topMostController();
    // An alert whose choice is being carried out (a question asked by one of its actions) closes
    // and takes its children along: the new alert goes over what that alert was shown over.
    for (auto* closing = AnsweredAlertHolding(top); closing; closing = AnsweredAlertHolding(top))
        top = closing->parentWidget();
    // The alert never lies over itself: with no other window it stands alone.
    if (top && (top == alert || alert->isAncestorOf(top))) top = nullptr;
    if (top) {
        // The Dialog flag keeps the alert a window of its own; with a parent and no window flag it
        // would be embedded in the parent as an ordinary child.
        alert->setParent(top, alert->windowFlags() | Qt::Dialog);
        alert->setWindowModality(Qt::WindowModal);
    }
    alert->setAttribute(Qt::WA_DeleteOnClose);
    // The mark is set once the dialog has finished, so that PresentedController stops choosing it
    // while its deletion is still pending.
    QObject::connect(alert, &QDialog::finished, alert, [alert] { alert->setProperty("kvDismissing", true); });
    alert->open();
}

// May be called from any thread: the widgets are created inside the posted task, on the main loop.
// The strings are captured by value because the caller may have returned by then. Nothing is on
// screen yet when this call returns.
void Utility::showAlertWithTitle_message(const QString& title, const QString& message)
{
    fnd::RunLoop::main().post([title, message] {
        KVAlertController* alert = makeAlertWithTitle_message(title, message);
        addAlertAction_toAlert_handler(OK(), alert, nullptr);
        showAlert(alert);
    });
}

void Utility::showAlertWithMessage(const QString& message) { showAlertWithTitle_message(QString(), message); }

// Unlike the form without a handler, this one builds and shows the alert at once, so it must be
// called on the main thread.
void Utility::showAlertWithTitle_message_handler(const QString& title, const QString& message, AlertHandler handler)
{
    KVAlertController* alert = makeAlertWithTitle_message(title, message);
    addAlertAction_toAlert_handler(OK(), alert, std::move(handler));
    showAlert(alert);
}

void Utility::showUnrecognizedAlert()
{
    const QString message =
        QCoreApplication::translate("Utility", "This object cannot be found in the %1 database.")
            .arg(QStringLiteral("Zenithara 7")) +
        QStringLiteral(
            "  \n\nIt may have come from a different version of this app or from an entirely different "
            "application.");
    showAlertWithTitle_message(QCoreApplication::translate("Utility", "Unrecognized Object"), message);
}

// The action belongs to target and is deleted with it. Target is also the context of the
// connection, so the callback cannot run after target is gone.
QAction* Utility::tintedDoneButtonWithTarget_action(QObject* target, std::function<void()> action)
{
    auto* done = new QAction(QCoreApplication::translate("Utility", "Close"), target);
    done->setShortcut(QKeySequence::Close);
    done->setToolTip(done->text());
    const QColor tint = AppTheme::isNightVision() ? QColor(Qt::red) : AppTheme::defaultTintColor();
    done->setProperty("kvTint", tint);
    if (action) QObject::connect(done, &QAction::triggered, target, [action = std::move(action)] { action(); });
    return done;
}

// Prefers Qt's active window, which is absent when, for example, another application has the
// focus.
QWidget* Utility::activeWindow()
{
    if (QWidget* active = QApplication::activeWindow()) return active;
    // Without an active window: a shown screen window, else a shown dialog (the last one Qt lists);
    // never a hidden window, such as an alert about to be shown.
    QWidget* dialog = nullptr;
    // The first visible window that is not a dialog ends the search; dialogs are only remembered,
    // each replacing the one before.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || window->windowOpacity() <= 0) continue;
        if (!qobject_cast<QDialog*>(window)) return window;
        dialog = window;
    }
    return dialog;
}

// Open dialogs come first, then the container's current page. For a tab widget whose current page
// is a navigation controller, the search goes from tabs to page to that controller's top view, and
// on until nothing deeper is found. Each step moves down the tree, which ends the recursion. A
// split or navigation controller with no current view gives null.
QWidget* Utility::topControllerFrom(QWidget* controller)
{
    if (!controller) return nullptr;
    while (QWidget* presented = PresentedController(controller)) controller = presented;
    if (auto* split = dynamic_cast<CustomSplitViewController*>(controller)) {
        return topControllerFrom(split->detailNavigationController());
    }
    if (auto* navigation = dynamic_cast<ui::NavigationController*>(controller)) {
        return topControllerFrom(navigation->topViewController());
    }
    if (auto* tabs = qobject_cast<QTabWidget*>(controller)) {
        return tabs->currentWidget() ? topControllerFrom(tabs->currentWidget()) : controller;
    }
    if (QWidget* child = FirstChildController(controller)) return topControllerFrom(child);
    return controller;
}

// On the main thread the answer is computed directly. From another thread the search is posted to
// the main loop and the caller blocks until it has run, so the main thread must not be waiting for
// that caller, or neither would go on.
QWidget* Utility::topMostController()
{
    if (!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread()) {
        return topControllerFrom(activeWindow());
    }
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    QWidget* result = nullptr;
    fnd::RunLoop::main().post([&] {
        QWidget* top = topControllerFrom(activeWindow());
        // The notification is sent with the lock still held. The mutex and condition variable live
        // on the waiting thread's stack, and that thread cannot leave wait and destroy them until
        // the lock is released.
        std::lock_guard lock(mutex);
        result = top;
        finished = true;
        done.notify_one();
    });
    std::unique_lock lock(mutex);
    // The predicate covers both spurious wake-ups and a task that finished before the wait began.
    done.wait(lock, [&] { return finished; });
    return result;
}

double Utility::screenScale()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

// Labels, buttons, text inputs and widgets that take focus are switched themselves; anything else
// is treated as a container and only its children are switched.
void Utility::setView_enabled(QWidget* view, bool enabled)
{
    if (!view) return;
    if (auto* label = qobject_cast<QLabel*>(view)) {
        // Under night vision a label is faded through its own text colour, to alpha 0.5, and its
        // enabled state is left alone. A disabled label would be drawn with the palette's disabled
        // colours instead.
        if (AppTheme::isNightVision()) {
            QPalette palette = label->palette();
            QColor text = palette.color(QPalette::WindowText);
            text.setAlphaF(enabled ? 1.0f : 0.5f);
            palette.setColor(QPalette::WindowText, text);
            label->setPalette(palette);
        } else {
            label->setEnabled(enabled);
        }
    } else if (qobject_cast<QAbstractButton*>(view) || IsTextInput(view) || view->focusPolicy() != Qt::NoFocus) {
        view->setEnabled(enabled);
    } else {
        setSubviewsOf_enabled(view, enabled);
    }
}

void Utility::setSubviewsOf_enabled(QWidget* view, bool enabled)
{
    if (!view) return;
    for (QWidget* child : ChildWidgets(view)) setView_enabled(child, enabled);
}

// Only an enabled cell with a disclosure accessory shows a selection; every other combination gets
// the None style.
void Utility::setCell_enabled(KVTableViewCell* cell, bool enabled)
{
    if (!cell) return;
    const int accessory = cell->accessoryType();
    const bool disclosure =
        accessory == KVTableViewCell::kDisclosureIndicator || accessory == KVTableViewCell::kDetailDisclosureButton;
    cell->setSelectionStyle(enabled && disclosure ? KVTableViewCell::SelectionStyle::Blue
                                                  : KVTableViewCell::SelectionStyle::None);
    // The contents are switched as well as the cell: in Qt a child that was disabled explicitly
    // stays disabled when its parent is enabled again.
    setView_enabled(cell, enabled);
    cell->setEnabled(enabled);
}

// Only text inputs are affected; labels and buttons met on the way down keep their state.
void Utility::setView_userInteractionEnabled(QWidget* view, bool enabled)
{
    if (!view) return;
    if (IsTextInput(view)) {
        // With this attribute mouse events pass through to the widget beneath, while the disabled
        // state also keeps out the keyboard.
        view->setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
        view->setEnabled(enabled);
    } else {
        setSubviewsOf_userInteractionEnabled(view, enabled);
    }
}

void Utility::setSubviewsOf_userInteractionEnabled(QWidget* view, bool enabled)
{
    if (!view) return;
    for (QWidget* child : ChildWidgets(view)) setView_userInteractionEnabled(child, enabled);
}

namespace {

// Calls apply on every text field below view, depth first; check boxes are not entered.
void ForEachTextField(QWidget* view, const std::function<void(QWidget*)>& apply)
{
    for (QWidget* child : ChildWidgets(view)) {
        if (qobject_cast<QCheckBox*>(child)) continue;
        if (IsTextInput(child)) {
            apply(child);
        } else {
            ForEachTextField(child, apply);
        }
    }
}

}  // namespace

void Utility::setUITextFieldsStyleOf(QWidget* view)
{
    if (!view) return;
    ForEachTextField(view, [](QWidget* field) {
        // A rounded one-point frame in the theme's colours, so night vision keeps it red.
        field->setStyleSheet(QStringLiteral("border: 1px solid palette(mid); border-radius: 4px;"));
        // Starting from the field's current font keeps its family and weight; only the size
        // changes.
        QFont font = field->font();
        font.setPointSizeF(12);
        field->setFont(font);
    });
}

void Utility::setUITextFieldsOf_keyboardAppearance(QWidget* view, KeyboardAppearance appearance)
{
    if (!view) return;
    // A desktop types on its own keyboard: the appearance is kept for an on-screen keyboard.
    ForEachTextField(view, [appearance](QWidget* field) {
        field->setProperty("kvKeyboardAppearance", static_cast<int>(appearance));
    });
}

// Unlike the other tree operations here, this one also treats view itself, so it can be given a
// single segment button. The walk goes on below a segment too.
void Utility::changeUISegmentFont(QWidget* view)
{
    if (!view) return;
    // A segment is a checkable button of a button group.
    if (auto* button = qobject_cast<QAbstractButton*>(view); button && button->group()) {
        QFont font = button->font();
        font.setBold(true);
        font.setPointSizeF(14);
        button->setFont(font);
    }
    for (QWidget* child : ChildWidgets(view)) changeUISegmentFont(child);
}

// The action is created without a parent, so the caller has to take ownership of it.
QAction* Utility::actionWithTitle_imageName_identifier_handler(const QString& title, const QString& imageName,
                                                               const QString& identifier, std::function<void()> handler)
{
    auto* action = new QAction(title);
    action->setObjectName(identifier);
    const bool night = AppTheme::isNightVision();
    if (!imageName.isEmpty()) {
        QImage image = KVUtility::imageNamed_ofType(imageName.toStdString(), "png");
        // The picture is tinted only under night vision; otherwise it keeps its own colours. A
        // picture that could not be loaded leaves the action with its title alone.
        if (night && !image.isNull()) image = Sizing::tintedImageUsingColor(image, AppTheme::defaultTintColor());
        if (!image.isNull()) action->setIcon(QIcon(QPixmap::fromImage(image)));
    }
    // Drawn red like a destructive action while night vision is on.
    action->setProperty("kvDestructive", night);
    if (handler) QObject::connect(action, &QAction::triggered, [handler = std::move(handler)] { handler(); });
    return action;
}

// Looks only below view: if view itself is the focused text input, the result is null. Text inputs
// are not searched inside.
QWidget* Utility::findTextFirstResponder(QWidget* view)
{
    if (!view) return nullptr;
    for (QWidget* child : ChildWidgets(view)) {
        if (IsTextInput(child)) {
            if (child->hasFocus()) return child;
        } else if (QWidget* found = findTextFirstResponder(child)) {
            return found;
        }
    }
    return nullptr;
}

// Types outside these ranges, such as 0 or 36 to 39, have no category, and imagePathForNames then
// looks in the parent folder itself.
std::string Utility::categoryFolderForType(int type)
{
    if (type >= 1 && type <= 9) return "Stars";
    if (type >= 10 && type <= 29) return "DeepSky";
    if (type >= 30 && type <= 35) return "SolarSystem";
    if (type == 40) return "Constellations";
    if (type == 41) return "Asterisms";
    if (type == 42) return "Meteors";
    return "";
}

// An empty result means that the type has no generic picture, as for 8, 9, 24 or 36. The groups
// differ from the category folders: type 10 is filed under DeepSky but shares the star picture
// with type 1.
std::string Utility::genericImageForType(int type)
{
    switch (type) {
    case 1:
    case 10: return "generic_star.png";
    case 2:
    case 3: return "generic_doublestar.png";
    case 4:
    case 5: return "generic_doublevariablestar.png";
    case 6: return "generic_variablestar.png";
    case 7: return "generic_supernovaremnant.png";
    case 11: return "generic_opencluster.png";
    case 12: return "generic_globularcluster.png";
    case 13: return "generic_galacticnebula.png";
    case 14: return "generic_darknebula.png";
    case 15: return "generic_planetarynebula.png";
    case 16:
    case 17:
    case 18:
    case 19: return "generic_galaxy.png";
    case 20:
    case 21:
    case 22:
    case 23: return "generic_quasar.png";
    case 25: return "generic_galaxycluster.png";
    case 30: return "generic_planet.png";
    case 31: return "generic_moon.png";
    case 32:
    case 35: return "generic_satellite.png";
    case 33: return "generic_minorplanet.png";
    case 34: return "generic_comet.png";
    case 39: return "generic_feature.png";
    case 40: return "generic_constellation.png";
    case 41: return "generic_asterism.png";
    case 42: return "generic_meteorshower.png";
    default: return "";
    }
}

// Tries the names in order and returns the first file that exists, then the moon phase, then the
// generic picture. With parent "Icons", type 16 and the name "Messier 31", it looks for
// "Icons/DeepSky/M 31.jpg" and, if allowed, "Icons/Generic/generic_galaxy.png". Without any match
// the result is empty, so a returned path named a file at the time of the check.
std::optional<std::string> Utility::imagePathForNames(const std::vector<std::string>& names, int type, bool isMoon,
                                                      const std::string& moonPhaseName, const std::string& parent,
                                                      bool allowGeneric)
{
    std::string folder = fnd::Paths::join(fnd::Paths::bundleDirectory(), parent);
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    const std::string category = categoryFolderForType(type);
    const std::string categoryFolder = category.empty() ? folder : folder + "/" + category;
    const auto candidate = [&](std::string name) {
        // Slashes are removed so that a name cannot add a folder level: "73P/Schwassmann-Wachmann
        // 3" becomes "73PSchwassmann-Wachmann 3.jpg".
        std::erase(name, '/');
        // "Messier" has 7 characters and the space after it is kept, so "Messier 31" gives "M 31".
        // In the same way "Sharpless 2-155" loses 11 characters and becomes "Sh 2-155".
        if (StartsWith(name, "Messier")) name = "M" + name.substr(7);
        if (StartsWith(name, "Sharpless 2")) name = "Sh 2" + name.substr(11);
        return categoryFolder + "/" + name + ".jpg";
    };
    for (std::string name : names) {
        // Several objects share one picture here: whatever follows the matched prefix is dropped,
        // so "IRIDIUM 33" of type 35 looks for "IRIDIUM.jpg". The prefixes contain slashes, so
        // they must be matched before candidate removes them.
        if (type == 34 && StartsWith(name, "73P/Schwassmann-Wachmann 3")) name = "73P/Schwassmann-Wachmann 3";
        if (type == 34 && StartsWith(name, "D/1993 F2")) name = "D/1993 F2 (Shoemaker-Levy 9";
        if (type == 35 && StartsWith(name, "IRIDIUM")) name = "IRIDIUM";
        if (name.empty()) continue;
        if (const std::string path = candidate(name); IsFile(path)) return path;
    }
    if (isMoon && !moonPhaseName.empty()) {
        // The phase picture is sought in the same category folder as the names, and only after all
        // of them have failed.
        if (const std::string path = candidate(moonPhaseName); IsFile(path)) return path;
    }
    const std::string generic = genericImageForType(type);
    if (allowGeneric && !generic.empty()) {
        const std::string path = folder + "/Generic/" + generic;
        if (IsFile(path)) return path;
    }
    return std::nullopt;
}

std::optional<std::string> Utility::imagePathForCSkyObject_inParentFolder_allowGeneric(CObjectInfo& info,
                                                                                       CSkyObject* object,
                                                                                       const std::string& parent,
                                                                                       bool allowGeneric)
{
    if (!object) return std::nullopt;
    constexpr int kNames = 16;
    constexpr size_t kNameSize = 256;
    // One block of 16 slots of 256 bytes per thread, reused by later calls. The names are copied
    // into strings below, so nothing returned points into it.
    static thread_local std::vector<char> workspace(kNames * kNameSize);
    // The clamp keeps the loop inside the workspace: a negative count reads no names, and one
    // above 16 reads 16.
    const int count = std::clamp(info.getObjectDesignations(object, workspace.data(), kNames, kNameSize), 0, kNames);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        // Slots have a fixed width, so name 2 starts at byte 512.
        const char* name = workspace.data() + i * kNameSize;
        names.emplace_back(name, strnlen(name, kNameSize - 1));
    }
    std::string phase;
    const bool moon = IsMoonObject(object);
    if (moon) {
        char buffer[kNameSize] = {};
        // The text written here serves as the file name of the phase picture; if it stays empty,
        // that step is skipped.
        info.getMoonElongation(object, buffer, sizeof buffer);
        phase.assign(buffer, strnlen(buffer, sizeof buffer - 1));
    }
    return imagePathForNames(names, CSkyObject::getType(object), moon, phase, parent, allowGeneric);
}

std::optional<std::string> Utility::iconPathForCSkyObject_allowGeneric(CObjectInfo& info, CSkyObject* object,
                                                                       bool allowGeneric)
{
    return imagePathForCSkyObject_inParentFolder_allowGeneric(info, object, "Icons", allowGeneric);
}

std::optional<std::string> Utility::objectInfoImagePathForCSkyObject_allowGeneric(CObjectInfo& info, CSkyObject* object,
                                                                                  bool allowGeneric)
{
    return imagePathForCSkyObject_inParentFolder_allowGeneric(info, object, "SkyInfo/ObjectInfoImages/", allowGeneric);
}

// Fits the image inside the button with its proportions kept, by changing only the pixel ratio of
// a copy; no pixels are resampled. An image of 200 by 100 at ratio 1 in a 50 by 50 button gets
// ratio 200 / 50 = 4 and shows as 50 by 25. A smaller image is enlarged in the same way. A null
// image or an empty button returns the image unchanged.
QImage Utility::getScaledImage_insideButton(const QImage& image, const QWidget& button)
{
    QImage scaled = image;
    const double frameWidth = button.width();
    const double frameHeight = button.height();
    if (image.isNull() || frameWidth <= 0 || frameHeight <= 0) return scaled;
    // The ratio of the image's point size to the frame (as the source scale's points).
    const QSizeF points = QSizeF(image.size()) / image.devicePixelRatio();
    // Compares the two aspect ratios by cross-multiplying; the side that is relatively longer sets
    // the scale, so the other one fits as well.
    const bool relativelyWider = points.width() * frameHeight > points.height() * frameWidth;
    scaled.setDevicePixelRatio(relativelyWider ? points.width() / frameWidth : points.height() / frameHeight);
    return scaled;
}

QImage Utility::rotate_andOrientation(const QImage& image, long long /*orientation*/)
{
    // The copy has one pixel per point: 200 by 100 pixels at ratio 2 become 100 by 50.
    const QSize size = (QSizeF(image.size()) / image.devicePixelRatio()).toSize();
    QImage copy(size, QImage::Format_ARGB32_Premultiplied);
    copy.fill(Qt::transparent);
    QPainter painter(&copy);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint(0, 0), size), image);
    return copy;
}

QImage Utility::makeGenericImage(const QString& text)
{
    static std::map<QString, QImage> cache;
    // A text drawn before is returned from the cache, whose entries stay until the program ends.
    if (auto found = cache.find(text); found != cache.end()) return found->second;
    const double scale = screenScale();
    QImage image(QSize(256, 256) * scale, QImage::Format_ARGB32_Premultiplied);
    // Set before painting starts, so the drawing below can use 256 by 256 points on any screen; at
    // scale 2 the image holds 512 by 512 pixels.
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(Qt::darkGray));
    painter.drawEllipse(QRectF(0, 0, 256, 256));
    QFont font = QApplication::font();
    font.setPointSizeF(100);
    painter.setFont(font);
    painter.setPen(QColor(Qt::lightGray));
    painter.drawText(QRectF(0, 0, 256, 256), Qt::AlignCenter, text);
    // Painting ends before the image is copied into the cache, so the entry and the result can
    // share their pixels.
    painter.end();
    cache.emplace(text, image);
    return image;
}

}  // namespace kit
