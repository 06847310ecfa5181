// The chart screen's circular Coview, Relayo and special-event buttons with their badges, drawn
// from the controller's state, and the questions and link sheet the sharing commands ask for.
#include "ChartScreen.h"

#include "AppTheme.h"
#include "ChartArtwork.h"
#include "ChartScreenToolbar.h"
#include "ChartViewController.h"
#include "KVAlertController.h"
#include "KVColor.h"
#include "KVRoundedButton.h"
#include "MailComposer.h"
#include "ScreenDirectory.h"
#include "Utility.h"
#include "ZenitharaAppDelegate.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStandardPaths>

namespace app {

namespace {

// Side of the square buttons in pixels. layoutSharingButtons counts with this constant instead of
// asking the widgets for their size, so it must agree with the setFixedSize call in the setup.
constexpr int kSide = 44;

// The badge is a child of the screen and not of its button, so it can stick out over the button's
// corner without being clipped. In return it has to be shown, moved and raised separately from the
// button.
QLabel* MakeBadge(QWidget* parent, const char* name)
{
    auto* badge = new QLabel(parent);
    badge->setObjectName(name);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet("color: white; background: #d32f2f; border-radius: 9px; padding: 0 4px; font-size: 11px;");
    badge->hide();
    return badge;
}

// The image in red for night vision.
QImage Tinted(QImage image, const QColor& colour)
{
    // SourceIn keeps the alpha already in the image and replaces its colour, so the icon's shape
    // survives. That needs an alpha channel, hence the conversion first; in an opaque format the
    // fill would give a solid rectangle.
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), colour);
    return image;
}

}  // namespace

// Builds the buttons and badges hidden; sharingButtonsChanged later fills them from the
// controller's state and shows them. That method and layoutSharingButtons take a null
// coviewButton_ as the sign that this setup has not run yet.
void ChartScreen::setupSharingButtons()
{
    auto make = [this](const char* name, const char* image) {
        auto* button = new kit::KVRoundedButton({}, this);
        button->setObjectName(name);
        button->setImage_forState(ChartArtwork::imageNamed(image, 24));
        button->setFixedSize(kSide, kSide);
        button->hide();
        return button;
    };
    coviewButton_ = make("toggleCoviewButton", "v7-Coview");
    relayoButton_ = make("toggleRelayoingButton", "v7-Relayo-connected");
    specialEventButton_ = make("specialEventButton", "v7-Events");
    coviewBadge_ = MakeBadge(this, "coviewActiveUsersBadge");
    relayoBadge_ = MakeBadge(this, "relayoFollowersBadge");
    specialEventBadge_ = MakeBadge(this, "specialEventBadge");
    // This text stays as set here, while the other two badges get theirs from the state at each
    // update.
    specialEventBadge_->setText("!");
    // The handlers test the controller at the moment of the click, so the setup may run before a
    // controller is set.
    connect(coviewButton_, &QPushButton::clicked, this, [this] {
        if (controller_) controller_->coviewButtonTapped();
    });
    connect(relayoButton_, &QPushButton::clicked, this, [this] {
        if (controller_) controller_->toggleRelayoMode();
    });
    connect(specialEventButton_, &QPushButton::clicked, this, [this] {
        if (controller_) controller_->specialEventButtonTapped();
    });
    // The main menu's Coview and Relayo buttons.
    ScreenDirectory::shared().setOpener("coview", [this](QWidget*) {
        // The menu toggles the mode directly, whereas the button on the chart goes through
        // coviewButtonTapped.
        if (controller_) controller_->toggleCoviewMode();
    });
    ScreenDirectory::shared().setOpener("relayo", [this](QWidget*) {
        if (controller_) controller_->toggleRelayoMode();
    });
}

// Copies the controller's whole sharing state into the widgets, so it can be called after any
// change without knowing what changed. Does nothing before the setup or without a controller.
void ChartScreen::sharingButtonsChanged()
{
    if (!coviewButton_ || !controller_) return;
    const ChartViewController::SharingButtons& state = controller_->sharingButtons();
    // Live adjusting and orbit mode override the shown flags: all three buttons and their badges
    // disappear, whatever the state says.
    const bool hidden = controller_->doingLiveAdjust() || controller_->orbitMode();
    const bool night = ZenitharaAppDelegate::isNightVision();
    const QColor red(Qt::red);

    // Badges: white on red by day, black on red in night vision.
    for (QLabel* badge : {coviewBadge_, relayoBadge_, specialEventBadge_})
        badge->setStyleSheet(QString("color: %1; background: %2; border-radius: 9px; padding: 0 4px; font-size: 11px;")
                                 .arg(night ? "black" : "white", night ? "#ff0000" : "#d32f2f"));
    coviewButton_->setVisible(state.coviewShown && !hidden);
    coviewBadge_->setText(QString::fromStdString(state.coviewBadge));
    coviewBadge_->setVisible(state.coviewShown && !hidden);

    using Border = ChartViewController::SharingButtons::Border;
    // Any border value other than Red or Green falls back to the theme's tint. Night vision
    // replaces the result with red below, so the green and tinted borders appear by day only.
    QColor border = state.relayoBorder == Border::Red     ? red
                    : state.relayoBorder == Border::Green ? kit::KVColor::green500()
                                                          : kit::AppTheme::themeTintColor();
    // Loaded afresh at each update because the state names the image, and because the tint is then
    // applied to a clean copy and is gone again by day.
    QImage image = ChartArtwork::imageNamed(QString::fromStdString(state.relayoImage), 24);
    if (night) {
        image = Tinted(image, red);
        border = red;
    }
    relayoButton_->setImage_forState(image);
    relayoButton_->setBorder(border, 2);
    relayoButton_->setVisible(state.relayoShown && !hidden);
    relayoBadge_->setText(QString::fromStdString(state.relayoBadge));
    // Unlike the other two badges, this one has a flag of its own, so the button can stand without
    // it.
    relayoBadge_->setVisible(state.relayoShown && state.relayoBadgeShown && !hidden);

    specialEventButton_->setVisible(state.specialEventShown && !hidden);
    specialEventBadge_->setVisible(state.specialEventShown && !hidden);
    // The events' screens open the featured event; until they are there the button says why not.
    ScreenDirectory::shared().describe(*specialEventButton_, "featuredEvent");
    if (night) specialEventButton_->setImage_forState(Tinted(ChartArtwork::imageNamed("v7-Events", 24), red));
    // Comes last because the badges' positions depend on their widths, which change with the texts
    // set above.
    layoutSharingButtons();
}

// With a width of 400 and the toolbar at y 700, x is 344 and bottom is 740. Coview then lies at
// 648 and ends at 692, 8 pixels above the toolbar; Relayo lies at 598, 50 pixels higher.
void ChartScreen::layoutSharingButtons()
{
    if (!coviewButton_ || !controller_) return;
    // The buttons stand at the right edge above the toolbar; their vertical constants count from
    // a line that puts the Coview button (-92) just above it.
    const int x = width() - kSide - 12;
    // Without a visible toolbar the buttons drop to the screen's lower edge. A toolbar also counts
    // as not visible while the window holding it is not shown.
    const int above = toolbar_ && toolbar_->isVisible() ? toolbar_->y() : height();
    const int bottom = above - kSide - 8 + 92;
    coviewButton_->move(x, bottom - 92);
    relayoButton_->move(x, bottom - 142);
    // The controller supplies this offset, counted from the same line as -92 and -142, so a more
    // negative value puts the button higher.
    specialEventButton_->move(x, bottom + controller_->sharingButtons().specialEventConstant);
    for (auto [button, badge] : {std::pair{coviewButton_, coviewBadge_},
                                 {relayoButton_, relayoBadge_},
                                 {specialEventButton_, specialEventBadge_}}) {
        // The size must follow the current text before the width is used. The badge is then
        // centred 40 pixels right of the button's left edge: for a button at 344 and a badge 20
        // wide, it starts at 374 and its centre is at 384.
        badge->adjustSize();
        badge->move(button->x() + kSide - badge->width() / 2 - 4, button->y() - 4);
        // The button is raised first and the badge after it, or the button would cover the
        // overlapping part of its badge.
        button->raise();
        badge->raise();
    }
}

// The first entry is the cancel button, and a leading "!" marks a destructive one and is cut from
// the text. With "Cancel", "!Delete", "Keep" an alert appears, and choosing Delete calls
// chosen(1). More than three entries give an action sheet instead.
void ChartScreen::ask(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
                      std::function<void(int)> chosen)
{
    kit::KVAlertController* alert =
        buttons.size() > 3
            ? kit::Utility::makeActionSheetWithTitle_message(QString::fromStdString(title),
                                                             QString::fromStdString(message))
            : kit::Utility::makeAlertWithTitle_message(QString::fromStdString(title), QString::fromStdString(message));
    for (size_t i = 0; i < buttons.size(); ++i) {
        const bool destructive = !buttons[i].empty() && buttons[i][0] == '!';
        const QString text = QString::fromStdString(destructive ? buttons[i].substr(1) : buttons[i]);
        // Holds its own copy of the callback and the index, so it does not depend on this call's
        // parameters still existing. An empty callback is allowed.
        auto handler = [chosen, i] {
            if (chosen) chosen(int(i));
        };
        // Position is tested before the mark, so a first entry with "!" loses the mark but is
        // still the cancel button.
        if (i == 0)
            kit::Utility::addCancelAlertAction_toAlert_handler(text, alert, handler);
        else if (destructive)
            kit::Utility::addDestructiveAlertAction_toAlert_handler(text, alert, handler);
        else
            kit::Utility::addAlertAction_toAlert_handler(text, alert, handler);
    }
    kit::Utility::showAlert(alert);
}

void ChartScreen::shareLink(const std::string& link, const std::string& subject)
{
    // The desktop's ways to pass a link on: the clipboard, and the mail program when there is one.
    const QString url = QString::fromStdString(link), title = QString::fromStdString(subject);
    kit::KVAlertController* sheet = kit::Utility::makeActionSheetWithTitle_message(title, url);
    kit::Utility::addAlertAction_toAlert_handler("Copy Link", sheet,
                                                 [url] { QApplication::clipboard()->setText(url); });
    // The lookup searches the PATH and returns an empty string when the program is not found; the
    // sheet then offers copying alone.
    if (!QStandardPaths::findExecutable("xdg-email").isEmpty())
        kit::Utility::addAlertAction_toAlert_handler("Email Link", sheet,
                                                     [url, title] { MailComposer::mailLink(title, url); });
    kit::Utility::addCancelAlertAction_toAlert_handler("Cancel", sheet, nullptr);
    kit::Utility::showAlert(sheet);
}

void ChartScreen::showCoachMarksForCoview()
{
    // The explanation goes out as an ordinary screen message, so it needs neither the controller
    // nor the Coview button.
    showMessage("Coview",
                "Coview allows you to see what other users are observing, in real time. Objects highlighted in the "
                "chart indicate the number of users who are observing that object right now.",
                6.0);
}

}  // namespace app
