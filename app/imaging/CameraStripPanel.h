// The common look of the views of the smart telescope's camera strip: a rounded box (corner
// radius 16) on the controls' background with a thin border, a back button and themed texts. In
// night vision the box is black and every line and text is the theme's red.
#pragma once

#include "KVView.h"

#include <QString>

class QAbstractButton;
class QLabel;

namespace fnd {
class UserDefaults;
}

namespace kit {
class KVButton;
class KVLabel;
}  // namespace kit

namespace app {

class CameraStripPanel : public kit::KVView {
public:
    static constexpr int kCornerRadius = 16;
    static constexpr int kValueBoxCornerRadius = 12;
    static constexpr int kStripHeight = 64;

    explicit CameraStripPanel(QWidget* parent = nullptr);

    // Re-reads the theme's colours for the box and its texts.
    virtual void applyTheme();

    QSize sizeHint() const override { return {420, kStripHeight}; }

    // The framed box (corner radius 12, a 1-point border in the text colour) around a panel's value.
    class ValueBox : public QWidget {
    public:
        using QWidget::QWidget;

    protected:
        void paintEvent(QPaintEvent* event) override;
    };

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

    // A "<" button that sends the view back to where it came from.
    kit::KVButton* makeBackButton();
    kit::KVButton* makeTextButton(const QString& title);
    kit::KVLabel* makeLabel(const QString& text, int pointSize = 12);
    // The texts' colour: white, the theme's red in night vision.
    static QColor textColor();
    static void styleText(QWidget* widget, int pointSize = 12);
};

}  // namespace app
