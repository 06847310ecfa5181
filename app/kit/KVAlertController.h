// An alert of the kit: a message box whose buttons are the alert's actions, each calling its
// handler once when chosen (Escape chooses the cancel action). In night vision it is painted
// black with a red border and dim red text before its first frame, so that no light frame of it
// is ever seen.
#pragma once

#include <QMessageBox>

#include <functional>
#include <vector>

namespace kit {

class KVAlertController : public QMessageBox {
public:
    enum class Style { Alert, ActionSheet };
    enum class ActionStyle { Default = 0, Cancel = 1, Destructive = 2 };

    KVAlertController(const QString& title, const QString& message, Style style, QWidget* parent = nullptr);

    Style preferredStyle() const { return style_; }
    QAbstractButton* addAction(const QString& title, ActionStyle style, std::function<void()> handler);
    // The titles of the actions in the order they were added.
    QStringList actionTitles() const;
    // True once an action was chosen: the alert is closing.
    bool answered() const { return answered_; }

    void colorizeForNightVision();

    // The width a window manager's title bar needs for the whole title: the title in a bold font a
    // fifth larger than the alert's, and room for the bar's buttons. The alert is never narrower,
    // so no title bar cuts its title short.
    static constexpr int kTitleBarButtonsWidth = 160;
    int titleBarWidth() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void actionChosen(QAbstractButton* button);

    struct Action {
        QAbstractButton* button;
        ActionStyle style;
        std::function<void()> handler;
    };
    Style style_;
    std::vector<Action> actions_;
    bool answered_ = false;
    bool titleFitted_ = false;
};

}  // namespace kit
