/*
 * Shows a title and text on a panel over a window, then fades the panel out and calls back.
 * Showing a message schedules the hide, the hide starts a chain of short fade steps, and the last
 * step hides the panel and runs the callback. All the timing consists of main-loop requests
 * registered under this object, so one cancel call drops whichever hide or fade is pending. The
 * panel is a child of the window and can be destroyed with it, which is why it is checked before
 * use.
 */
#include "MessagePanel.h"

#include "AppTheme.h"
#include "RoundedRectView.h"
#include "RunLoop.h"

#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QLabel>

#include <algorithm>

namespace app {

namespace {
constexpr const char* kHide = "hideMessage";
constexpr const char* kFade = "fadeMessage";
constexpr double kFadeInterval = 1.0 / 60;
}  // namespace

MessagePanel::MessagePanel(QWidget* window) : window_(window)
{
    panel_ = new kit::RoundedRectView(window);
    panel_->setObjectName("MessagePanel");
    panel_->hide();
    panel_->hideBottomEdge = false;
    title_ = new QLabel(panel_);
    title_->setObjectName("MessageTitle");
    title_->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    text_ = new QLabel(panel_);
    text_->setObjectName("MessageText");
    text_->setWordWrap(true);
    text_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Plain text: messages may carry names and texts from outside.
    title_->setTextFormat(Qt::PlainText);
    text_->setTextFormat(Qt::PlainText);
    // The effect covers the panel with both labels in it, so one opacity value fades them
    // together. The panel takes ownership of it.
    effect_ = new QGraphicsOpacityEffect(panel_);
    effect_->setOpacity(1);
    panel_->setGraphicsEffect(effect_);
}

MessagePanel::~MessagePanel()
{
    // Pending requests capture this object and would run on a destroyed one if they were left in
    // the loop. Deleting the panel does nothing when the window has already destroyed it.
    fnd::RunLoop::main().cancelPreviousPerformRequests(this);
    delete panel_.data();
}

bool MessagePanel::isShown() const { return panel_ && panel_->isVisible(); }

double MessagePanel::opacity() const { return effect_ && panel_ ? effect_->opacity() : 0; }

void MessagePanel::showMessage(const std::string& title, const std::string& text, double hideAfter,
                               std::function<void()> onHide)
{
    // With the panel or window gone nothing is scheduled, so onHide is not called either.
    if (!panel_ || !window_) return;
    fnd::RunLoop& loop = fnd::RunLoop::main();
    title_->setText(QString::fromStdString(title));
    text_->setText(QString::fromStdString(text));
    // Without a title the text moves up into the title's place.
    const bool hasTitle = !title.empty();
    title_->setVisible(hasTitle);
    const int textTop = kMargin + (hasTitle ? kTitleHeight : 0);
    const int textWidth = kWidth - 2 * kMargin;
    // The rectangle's height of 9999 is only a generous limit: the text wraps at textWidth and the
    // height it really takes is returned.
    const int textHeight = QFontMetrics(text_->font())
                               .boundingRect(QRect(0, 0, textWidth, 9999), Qt::TextWordWrap, text_->text())
                               .height();
    if (isShown()) {
        // The panel stays where it is; only the pending hide is replaced.
        loop.cancelPreviousPerformRequests(this);
        // The earlier message may have been partway through its fade, so full opacity is restored.
        // Its onHide callback is dropped and does not run.
        effect_->setOpacity(1);
        text_->setGeometry(kMargin, textTop, textWidth, textHeight);
    } else {
        effect_->setOpacity(1);
        // The colours are read at each fresh showing, so a switch to or from night vision reaches
        // the panel the next time it appears.
        const bool night = kit::AppTheme::isNightVision();
        QColor background = kit::AppTheme::controlBackgroundColor();
        background.setAlphaF(0.9f);
        panel_->setBackgroundColor(background);
        const QString color = night ? "red" : "white";
        title_->setStyleSheet("color: " + color);
        text_->setStyleSheet("color: " + color);
        title_->setGeometry(kMargin, kMargin, textWidth, kTitleHeight);
        text_->setGeometry(kMargin, textTop, textWidth, textHeight);
        // The top at a third of the room the panel's previous height left.
        const int previousHeight = panel_->height();
        const int height = (hasTitle ? kTitleHeight : 0) + textHeight + 2 * kMargin;
        // In a window 900 high with a previous panel height of 150, the top is at 250. The limit
        // of 0 keeps the top inside a window lower than the panel was.
        panel_->setGeometry((window_->width() - kWidth) / 2, std::max(0, (window_->height() - previousHeight) / 3),
                            kWidth, height);
        panel_->show();
        panel_->raise();
    }
    loop.performAfter(hideAfter, this, kHide, [this, onHide = std::move(onHide)] { hideMessage(onHide); });
}

void MessagePanel::hideMessage(std::function<void()> onHidden)
{
    fnd::RunLoop& loop = fnd::RunLoop::main();
    loop.cancelPreviousPerformRequests(this);
    // The callback is kept in a member because the fade is spread over many separate loop
    // requests. A new call replaces one still waiting.
    onHidden_ = std::move(onHidden);
    fadeStart_ = loop.now();
    loop.performAfter(kFadeInterval, this, kFade, [this] { fadeStep(); });
}

void MessagePanel::fadeStep()
{
    // Progress comes from elapsed time and not from a count of steps, so late steps do not
    // lengthen the fade. Halfway through, t is 0.5 and so is the opacity; the cap at 1 keeps a
    // late last step from going below zero.
    const double t = std::min(1.0, (fnd::RunLoop::main().now() - fadeStart_) / kFadeSeconds);
    if (effect_) effect_->setOpacity(1 - t);
    if (t < 1) {
        fnd::RunLoop::main().performAfter(kFadeInterval, this, kFade, [this] { fadeStep(); });
        return;
    }
    hideMessageImmediately();
    // The callback is moved out of the member and runs after the panel is hidden, so it can show
    // another message, or start another hide, without disturbing the function being run.
    if (std::function<void()> block = std::move(onHidden_)) block();
}

void MessagePanel::hideMessageImmediately()
{
    // Ends a pending hide or fade as well; a callback waiting for that fade is not run from here.
    fnd::RunLoop::main().cancelPreviousPerformRequests(this);
    if (!panel_) return;
    panel_->hide();
    // The fade leaves the opacity at 0, so it is reset for the next showing.
    effect_->setOpacity(1);
}

}  // namespace app
