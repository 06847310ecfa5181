// The message panel every screen may show over the whole window: a rounded panel with a title
// and a text that hides itself after a given time, fading out over half a second. A message shown
// while another is visible takes its place without moving the panel and hides after its own
// time. Main thread; the timers are the main run loop's.
#pragma once

#include "RoundedRectView.h"

#include <QPointer>

#include <functional>
#include <string>

class QGraphicsOpacityEffect;
class QLabel;
class QWidget;

namespace app {

class MessagePanel {
public:
    static constexpr double kFadeSeconds = 0.5;
    static constexpr int kWidth = 300;
    static constexpr int kMargin = 8;
    static constexpr int kTitleHeight = 22;

    // The panel belongs to window (the program's main window) and is laid over its views.
    explicit MessagePanel(QWidget* window);
    ~MessagePanel();
    MessagePanel(const MessagePanel&) = delete;
    MessagePanel& operator=(const MessagePanel&) = delete;

    // Shows the message (no title: the text takes the title's place) and hides it after the
    // given seconds, then runs onHide.
    void showMessage(const std::string& title, const std::string& text, double hideAfter,
                     std::function<void()> onHide = {});
    // Fades the panel out, then removes it and runs the block.
    void hideMessage(std::function<void()> onHidden = {});
    void hideMessageImmediately();

    bool isShown() const;
    kit::RoundedRectView* view() const { return panel_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* textLabel() const { return text_; }
    double opacity() const;

private:
    void fadeStep();

    QPointer<QWidget> window_;
    QPointer<kit::RoundedRectView> panel_;
    QLabel* title_ = nullptr;
    QLabel* text_ = nullptr;
    QGraphicsOpacityEffect* effect_ = nullptr;
    double fadeStart_ = 0;
    std::function<void()> onHidden_;
};

}  // namespace app
