/*
 * Shows one saved-settings record and lets the user rename, describe, refresh, preview, apply or
 * mail it. The views of both modes exist from the start, and setEditing_animated fades one group
 * out and the other in. Edits do not reach the record at once: the end-of-editing handlers and the
 * update button leave them in pendingName_, pendingDescription_ and markedForUpdate_, and
 * applyPending writes them when Done passes its name check or edit mode ends. Cancel therefore
 * clears these three before it leaves edit mode. With initialEditMode_ set, the page opens in edit
 * mode, Done returns to the list, and Cancel removes the record.
 */
#include "SavedSettingsEditViewController.h"
#include "ChartModel.h"

#include "AppTheme.h"
#include "Files.h"
#include "KVAlertController.h"
#include "KVButton.h"
#include "KVRoundedBorderedButton.h"
#include "KVTableView.h"
#include "KVTableViewCell.h"
#include "KVTextField.h"
#include "KVTextView.h"
#include "NavigationController.h"
#include "RemoteConfig.h"
#include "RunLoop.h"
#include "SavedSettingsListEntry.h"
#include "SavedSettingsListViewController.h"
#include "Settings.h"
#include "SettingsPages.h"
#include "URLCommands.h"
#include "UserProfile.h"
#include "Utility.h"
#include "ZenitharaAppDelegate.h"

#include <QAction>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QStackedLayout>
#include <QStandardPaths>
#include <QTextDocumentFragment>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>
#include <filesystem>

namespace settings {

namespace {

constexpr const char* kNameKey = "SavedSettingsName";
constexpr const char* kDescriptionKey = "SavedSettingsDescription";
constexpr const char* kAlphaProperty = "savedSettingsAlpha";

// The mail functions are shared by all instances and start as the defaults on first use;
// setMailServices replaces the whole set.
SavedSettingsEditViewController::MailServices& Mail()
{
    static SavedSettingsEditViewController::MailServices services =
        SavedSettingsEditViewController::defaultMailServices();
    return services;
}

QColor LabelColor() { return kit::KVTableViewCell::textColor(); }

}  // namespace

void SavedSettingsEditViewController::setMailServices(MailServices services) { Mail() = std::move(services); }

SavedSettingsEditViewController::SavedSettingsEditViewController(app::ChartModel& model, app::UserProfile& profile,
                                                                 QWidget* parent)
    : SettingsSubviewController(parent), model_(model), profile_(profile)
{
    setObjectName("SavedSettingsEditView");
    setWindowTitle(L("Saved Settings"));
    setWantsDone(true);
    // This page fills its own scroll area, so the table of the base class is hidden and not used.
    tableView()->hide();

    edit_ = new QAction(L("Edit"), this);
    edit_->setObjectName("editButton");
    connect(edit_, &QAction::triggered, this, [this] {
        if (!editing_) editTouched();
    });
    addAction(edit_);

    // The bar: the edit button on the left, the cancel control on the right.
    cancel_ = new kit::KVButton(L("Cancel"));
    cancel_->setObjectName("cancelButton");
    cancel_->setFixedSize(90, 30);
    connect(cancel_, &QAbstractButton::clicked, this, [this] { cancelTouched(); });
    QWidget* bar = PageBar(this, edit_, cancel_);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    content_ = new QWidget;
    content_->setObjectName("contentView");
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(12);

    // The name: a label outside edit mode, a field in it, in one place.
    auto* nameArea = new QWidget(content_);
    auto* nameStack = new QStackedLayout(nameArea);
    // StackAll keeps both widgets shown in the same place, so which of them the user sees and can
    // click is decided by setAlpha and not by the layout.
    nameStack->setStackingMode(QStackedLayout::StackAll);
    nameLabel_ = new QLabel(nameArea);
    nameLabel_->setObjectName("nameLabel");
    QFont nameFont = nameLabel_->font();
    nameFont.setPixelSize(20);
    nameFont.setBold(true);
    nameLabel_->setFont(nameFont);
    nameLabel_->setTextFormat(Qt::PlainText);
    nameField_ = new kit::KVTextField(nameArea);
    nameField_->setObjectName("nameField");
    nameField_->setPlaceholder(L("Name for Saved Settings"));
    nameStack->addWidget(nameField_);
    nameStack->addWidget(nameLabel_);
    nameArea->setFixedHeight(36);
    column->addWidget(nameArea);
    connect(nameField_, &QLineEdit::editingFinished, this, [this] { nameFieldDidEndEditing(); });
    // Return only gives up the focus; the text is taken over by the editingFinished handler.
    connect(nameField_, &QLineEdit::returnPressed, this, [this] { nameField_->clearFocus(); });

    // The description, with "No Description" over it when it is empty outside edit mode.
    auto* descriptionArea = new QWidget(content_);
    auto* descriptionStack = new QStackedLayout(descriptionArea);
    descriptionStack->setStackingMode(QStackedLayout::StackAll);
    description_ = new kit::KVTextView(descriptionArea);
    description_->setObjectName("descriptionView");
    // The end of editing is noticed through the view's FocusOut event, which eventFilter turns
    // into descriptionDidEndEditing.
    description_->installEventFilter(this);
    noDescription_ = new QLabel(L("No Description"), descriptionArea);
    noDescription_->setObjectName("noDescriptionLabel");
    noDescription_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    noDescription_->setContentsMargins(6, 6, 6, 6);
    // The label lies over the text view, so clicks have to pass through it to reach the
    // description.
    noDescription_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Added first on purpose: the first widget becomes the layout's current one and stays on top,
    // and later ones are placed beneath it.
    descriptionStack->addWidget(noDescription_);
    descriptionStack->addWidget(description_);
    descriptionArea->setFixedHeight(140);
    column->addWidget(descriptionArea);

    auto button = [this, column](const char* title, const char* name, std::function<void()> action) {
        auto* made = new kit::KVRoundedBorderedButton(L(title), content_);
        made->setObjectName(name);
        // The kit's light border would glow in night vision: a dim red one there.
        if (kit::AppTheme::isNightVision())
            made->setBorder(QColor(0x50, 0, 0), 1);
        else
            made->addBorder();
        made->setFixedHeight(40);
        connect(made, &QAbstractButton::clicked, this, std::move(action));
        column->addWidget(made);
        return made;
    };
    preview_ = button("Preview Settings", "previewButton", [this] { viewSettings(); });
    apply_ = button("Apply Settings", "applyButton", [this] { applySettings(); });
    share_ = button("Share Settings via Email", "shareButton", [this] { shareSettings(); });
    column->addSpacing(12);
    update_ = button("Update With Main Chart Settings", "updateButton", [this] { saveCurrentSettingsTouched(); });
    updateLabel_ = new QLabel(L("Copies all current application settings \ninto this Saved Settings"), content_);
    updateLabel_->setObjectName("updateLabel");
    updateLabel_->setAlignment(Qt::AlignHCenter);
    column->addWidget(updateLabel_);
    column->addStretch();
    scroll_->setWidget(content_);

    // The cast relies on the base class having given the page a QVBoxLayout. Inserting at 0 and 1
    // puts the bar, then the scroll area, ahead of whatever the base already laid out.
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    layout->insertWidget(0, bar);
    layout->insertWidget(1, scroll_);

    // The page's colours: the table background behind everything, the cells' text colour on
    // every label.
    QPalette palette = content_->palette();
    palette.setColor(QPalette::Window, kit::KVTableView::tableBackgroundColor());
    content_->setPalette(palette);
    content_->setAutoFillBackground(true);
    scroll_->setPalette(palette);
    scroll_->viewport()->setAutoFillBackground(true);
    scroll_->viewport()->setPalette(palette);
    // Runs after the labels have been made, since they must exist to be coloured.
    kit::Utility::setUILabelsOf_textColor(content_, LabelColor());
}

SavedSettingsEditViewController::~SavedSettingsEditViewController()
{
    // Drops calls still queued for this page on the main run loop, which would otherwise reach a
    // destroyed object.
    fnd::RunLoop::main().cancelPreviousPerformRequests(this);
}

void SavedSettingsEditViewController::setSavedSettingsListEntry(std::shared_ptr<app::SavedSettingsListEntry> entry)
{
    entry_ = std::move(entry);
    updateForSettingsListEntry();
}

// Reads the alpha last asked for, not the one on screen: during a fade to 0 it already returns 0
// while the effect is still partly opaque. A null view, or one never passed to setAlpha, counts as
// 1.
double SavedSettingsEditViewController::alphaOf(const QWidget* view)
{
    const QVariant alpha = view ? view->property(kAlphaProperty) : QVariant();
    return alpha.isValid() ? alpha.toDouble() : 1.0;
}

void SavedSettingsEditViewController::setAlpha(QWidget* view, double alpha, bool animated)
{
    view->setProperty(kAlphaProperty, alpha);
    // A transparent view takes no input, as on a touch screen.
    view->setAttribute(Qt::WA_TransparentForMouseEvents, alpha == 0.0);
    // A hidden field must not keep receiving keys. For the name field, losing the focus also ends
    // its editing, so the text typed is noted before setEditing_animated reaches applyPending.
    if (alpha == 0.0 && view->hasFocus()) view->clearFocus();
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(view);
        // Qt creates this effect with an opacity of 0.7; without this line the first fade would
        // start from there and not from a fully visible view.
        effect->setOpacity(1.0);
        view->setGraphicsEffect(effect);
    }
    if (!animated) {
        effect->setOpacity(alpha);
        return;
    }
    // No start value is set, so the fade begins at the opacity of the moment, and a change of mode
    // during a fade does not jump. The animation deletes itself when it stops.
    auto* fade = new QPropertyAnimation(effect, "opacity", view);
    fade->setDuration(static_cast<int>(kAnimationDuration * 1000));
    fade->setEndValue(alpha);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

// Puts the record's stored title and description into the views, replacing whatever was typed;
// without a record they become empty. Cancel uses it to undo the visible text.
void SavedSettingsEditViewController::updateForSettingsListEntry()
{
    const QString title = entry_ ? QString::fromStdString(entry_->title()) : QString();
    nameField_->setText(title);
    nameLabel_->setText(title);
    description_->setPlainText(entry_ ? QString::fromStdString(entry_->fileDescription()) : QString());
    noDescription_->setVisible(!editing_ && description_->toPlainText().isEmpty());
}

void SavedSettingsEditViewController::viewWillAppear()
{
    // A page opened in initial edit mode does not offer the copy from the main chart.
    update_->setVisible(!initialEditMode_);
    updateLabel_->setVisible(!initialEditMode_);
    setEditing_animated(initialEditMode_, false);
    if (initialEditMode_) nameField_->setFocus();
    layoutViews();
}

void SavedSettingsEditViewController::viewWillDisappear()
{
    // Going away during an edit ends it, and that writes the pending changes through applyPending.
    if (editing_) setEditing_animated(false, false);
}

void SavedSettingsEditViewController::layoutViews()
{
    // The content spans the page less its margins; its height follows its rows.
    const QMargins margins = contentsMargins();
    // The width is held at zero or more while the viewport is narrower than the margins: 400
    // pixels with margins of 10 and 10 give 380, and 15 pixels give 0.
    content_->setMinimumWidth(std::max(0, scroll_->viewport()->width() - margins.left() - margins.right()));
}

void SavedSettingsEditViewController::resizeEvent(QResizeEvent* event)
{
    SettingsSubviewController::resizeEvent(event);
    layoutViews();
}

void SavedSettingsEditViewController::colorDescription()
{
    const bool night = kit::AppTheme::isNightVision();
    // Night vision uses a dark red in both modes, slightly transparent outside edit mode.
    // Otherwise the text is white on black while editing, and light grey on a transparent ground
    // when not.
    QColor text = night ? QColor::fromRgbF(0.7, 0, 0) : (editing_ ? QColor(Qt::white) : QColor(Qt::lightGray));
    if (night && !editing_) text.setAlphaF(0.8);
    description_->setTextColor(text);
    if (!night) description_->setBackgroundColor(editing_ ? QColor(Qt::black) : QColor(Qt::transparent));
}

void SavedSettingsEditViewController::setEditing_animated(bool editing, bool animated)
{
    // The former mode is kept because only the step from editing to not editing may save. A call
    // with false on a page that is not being edited, as in viewWillAppear, changes the views but
    // writes nothing.
    const bool wasEditing = editing_;
    editing_ = editing;
    edit_->setText(editing ? L("End Edit") : L("Edit"));
    const double shown = editing ? 0.0 : 1.0;
    const double edited = editing ? 1.0 : 0.0;
    for (QWidget* view : std::initializer_list<QWidget*>{preview_, apply_, share_, nameLabel_})
        setAlpha(view, shown, animated);
    for (QWidget* view : std::initializer_list<QWidget*>{update_, updateLabel_, nameField_, cancel_})
        setAlpha(view, edited, animated);
    description_->setReadOnly(!editing);
    nameField_->setEnabled(editing);
    if (editing) {
        noDescription_->hide();
        nameField_->setFocus();
    } else {
        // Clearing the focus makes the fields report their last text, so it has to come before
        // applyPending at the end of this method.
        nameField_->clearFocus();
        description_->clearFocus();
        noDescription_->setVisible(description_->toPlainText().isEmpty());
    }
    // Reads editing_, so it needs the new mode to be set already.
    colorDescription();
    if (wasEditing && !editing) applyPending();
}

void SavedSettingsEditViewController::nameFieldDidEndEditing()
{
    const QString text = nameField_->text();
    nameLabel_->setText(text);
    const std::string title = entry_ ? entry_->title() : std::string();
    // Only a text that differs from the stored title becomes pending. An emptied field counts as a
    // difference and leaves an empty pending name, which Done then refuses.
    if (text.toStdString() != title) pendingName_ = text.toStdString();
}

void SavedSettingsEditViewController::descriptionDidEndEditing()
{
    const std::string text = description_->toPlainText().toStdString();
    if (entry_ && text != entry_->fileDescription()) pendingDescription_ = text;
    // Moving the cursor to the start scrolls a long description back to its first line for
    // reading.
    if (!text.empty()) description_->moveCursor(QTextCursor::Start);
}

bool SavedSettingsEditViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == description_ && event->type() == QEvent::FocusOut) descriptionDidEndEditing();
    // The event is only observed here; it still goes on, so that the text view handles its own
    // loss of focus.
    return SettingsSubviewController::eventFilter(watched, event);
}

void SavedSettingsEditViewController::mousePressEvent(QMouseEvent* event)
{
    // A click on the background puts the keyboard away.
    nameField_->clearFocus();
    description_->clearFocus();
    SettingsSubviewController::mousePressEvent(event);
}

// Writes the pending changes into the record and persists it. The order matters: the copy of the
// chart's settings replaces the record's data first, and the name and description are put into
// that data afterwards. For a record "Winter" that is both updated and renamed "Summer", the new
// data first gets "Winter" and then "Summer".
void SavedSettingsEditViewController::applyPending()
{
    // A record removed by Cancel is not saved again.
    if (!entry_ || entry_->isDeleted()) return;
    if (markedForUpdate_) {
        // The settings are saved to a temporary file and read back as text, since that text is
        // what the record stores. If saving or reading fails, the record keeps its old data, and
        // the name and description are still applied.
        const std::string path = kit::Utility::temporaryFilePath() + ".skyset";
        app::Settings* settings = model_.settings();
        if (settings && settings->saveToPath(path)) {
            if (std::optional<std::string> text = kit::Utility::readStringFromPath(path)) {
                entry_->setSkysetData(*text);
                entry_->setRevision(kRevision);
                // The copy carries the chart's own document name; the record keeps its own.
                entry_->replaceValueForKey(kNameKey, entry_->title());
                entry_->replaceValueForKey(kDescriptionKey, entry_->fileDescription());
            }
        }
        std::error_code error;
        // remove returns false without an error when there is no file, so a save that wrote
        // nothing is not reported; only a real failure is.
        if (!std::filesystem::remove(path, error) && error)
            std::fprintf(stderr, "Error removing file at path: %s\n", path.c_str());
    }
    if (pendingDescription_) {
        entry_->setFileDescription(*pendingDescription_);
        entry_->replaceValueForKey(kDescriptionKey, *pendingDescription_);
    }
    if (pendingName_) {
        entry_->setTitle(*pendingName_);
        entry_->replaceValueForKey(kNameKey, *pendingName_);
    }
    entry_->persistForUserProfile_withBlock(profile_, nullptr);
}

void SavedSettingsEditViewController::showNameRequired()
{
    kit::KVAlertController* alert = kit::Utility::makeAlertWithTitle_message(
        L("Untitled Settings"), L("Please choose a name for this Saved Settings."));
    kit::Utility::addAlertAction_toAlert_handler(L("OK"), alert, nullptr);
    kit::Utility::showAlert(alert);
    nameField_->setFocus();
}

void SavedSettingsEditViewController::doneClicked_withCompletion(std::function<void()> completion)
{
    // A field that still has the focus has not reported its text yet, so it is taken over here,
    // before the name is checked.
    if (nameField_->hasFocus()) nameFieldDidEndEditing();
    if (description_->hasFocus()) descriptionDidEndEditing();
    nameField_->clearFocus();
    description_->clearFocus();
    // A pending name goes before the stored title even when it is empty: clearing the field of
    // "Winter" gives an empty name, and the alert appears although the record still has its title.
    // The page then stays in edit mode, and the completion is not run.
    const std::string name = pendingName_ ? *pendingName_ : entry_ ? entry_->title() : std::string();
    if (name.empty()) {
        showNameRequired();
        return;
    }
    applyPending();
    if (initialEditMode_) {
        setEditing_animated(false, false);
        popToList();
    } else {
        setEditing_animated(false, true);
    }
    SettingsSubviewController::doneClicked_withCompletion(std::move(completion));
}

void SavedSettingsEditViewController::popToList()
{
    auto* stack = dynamic_cast<ui::NavigationController*>(navigationStack());
    // Pops only while this page is on top, so that it never removes another page that has been
    // pushed above it. Outside a navigation controller it does nothing.
    if (stack && stack->topViewController() == this) stack->popViewController();
}

void SavedSettingsEditViewController::cancelTouched()
{
    if (initialEditMode_) {
        pendingName_.reset();
        pendingDescription_.reset();
        markedForUpdate_ = false;
        // The removal reports through a callback, and the page may be gone by then; the guarded
        // pointer turns null in that case.
        QPointer<SavedSettingsEditViewController> self(this);
        profile_.removeSettingsFile_withBlock(entry_, [self](bool, const fnd::Error*) {
            if (!self) return;
            self->setEditing_animated(false, false);
            self->popToList();
        });
        return;
    }
    pendingName_.reset();
    pendingDescription_.reset();
    markedForUpdate_ = false;
    // The stored texts go back into the fields before edit mode ends. Ending it takes the focus
    // away, and the name field would otherwise report the abandoned text as a new pending name.
    updateForSettingsListEntry();
    setEditing_animated(false, true);
}

// Only sets a mark. The copy is taken in applyPending, so it holds the settings as they are when
// the edit is finished, and Cancel can still drop it.
void SavedSettingsEditViewController::saveCurrentSettingsTouched()
{
    markedForUpdate_ = true;
    const std::string title = entry_ ? entry_->title() : std::string();
    kit::Utility::showAlertWithMessage(
        L("The current application settings have been copied to \"%1\".").arg(QString::fromStdString(title)));
}

void SavedSettingsEditViewController::viewSettings()
{
    if (app::ZenitharaAppDelegate* delegate = list_ ? list_->appDelegate() : nullptr)
        delegate->showSettings_parent(entry_, this);
}

void SavedSettingsEditViewController::applySettings()
{
    kit::KVAlertController* alert = kit::Utility::makeAlertWithTitle_message(
        L("Apply Settings"), L("Apply these settings to the Main Chart?  This cannot be undone."));
    // The alert is answered later, so the page is held through a guarded pointer, and an answer
    // after the page has gone does nothing.
    QPointer<SavedSettingsEditViewController> self(this);
    kit::Utility::addAlertAction_toAlert_handler(L("Apply"), alert, [self] {
        if (!self) return;
        // The settings are passed as a function that looks them up when called, and that gives
        // null once the chart model no longer exists.
        app::ZenitharaAppDelegate::applySettings(self->entry_, [model = QPointer<app::ChartModel>(&self->model_)] {
            return model ? model->settings() : nullptr;
        });
        self->doneClicked_withCompletion(nullptr);
    });
    kit::Utility::addCancelAlertAction_toAlert_handler(L("Cancel"), alert, nullptr);
    kit::Utility::showAlert(alert);
}

// Checks connection, mail and data in turn, and stops with an alert at the first that is lacking;
// a service function that is not set counts as a failed check. The record's stored data goes out
// as the attachment.
void SavedSettingsEditViewController::shareSettings()
{
    const QString title = L("Email Saved Settings");
    const MailServices& mail = Mail();
    if (!mail.internetConnected || !mail.internetConnected()) {
        kit::Utility::showAlertWithTitle_message(title,
                                                 L("You must be connected to the internet to use this function."));
        return;
    }
    if (!mail.canSendMail || !mail.canSendMail()) {
        kit::Utility::showAlertWithTitle_message(title, L("This Device Cannot Send Email"));
        return;
    }
    if (!entry_ || !entry_->isDataAvailable() || entry_->skysetData().empty()) {
        kit::Utility::showAlertWithTitle_message(title, L("Could Not Export Settings File. No data available."));
        return;
    }
    const QString portal =
        QString::fromStdString(app::RemoteConfig::getWebPortalURLwithCurrentUsername(profile_.defaults(), true));
    const QString site = QString::fromStdString(app::URLCommands::accountWebHost(profile_.defaults()));
    MailMessage message;
    message.subject = L("Zenithara Settings File: %1").arg(QString::fromStdString(entry_->title())).toStdString();
    message.htmlBody = (L("Tap the .skyset item below to import it into Zenithara and be sure to visit ") +
                        QString("<a href=\"%1\">%2</a>").arg(portal.toHtmlEscaped(), site.toHtmlEscaped()) +
                        L(" for more import, export and sharing options."))
                           .toStdString();
    message.attachment = entry_->skysetData();
    message.mimeType = "application/x-zenithara_settings";
    message.fileName = entry_->title() + ".skyset";
    if (mail.compose) mail.compose(message);
}

}  // namespace settings
