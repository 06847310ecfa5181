// What the kit does for people who use a screen reader or the keyboard alone: names, roles and
// values for the kit's own painted controls (a table row reads its title and detail, a stepper
// reads as a spin box with its value), the Enter key on buttons, and the ring that shows which
// control the keyboard is on.
#pragma once

#include <QRectF>
#include <QString>

class QAbstractButton;
class QKeyEvent;
class QLabel;
class QPainter;
class QWidget;

namespace kit {

class KitAccessibility {
public:
    KitAccessibility() = delete;

    // Makes the kit's own controls known to assistive technology; once per process, from the
    // first control that needs it.
    static void install();
    // A label's text as it is read aloud: rich text (a search highlight) without its markup;
    // nothing for a hidden label.
    static QString readableText(const QLabel* label);
    // Return and Enter click a focused button as Space does; true when the key was taken.
    static bool clickOnEnter(QAbstractButton& button, QKeyEvent& event);
    // Whether the widget shows the focus ring: it has the focus and the keyboard moved it there.
    static bool showsFocusRing(const QWidget& widget);
    // The ring: 2 points wide inside the rectangle, in the theme's highlight colour (pure red in
    // night vision).
    static void drawFocusRing(QPainter& painter, const QRectF& rect, double radius);
    // Both of the above for a widget that paints itself: the ring around its whole rectangle.
    static void paintFocusRingIfFocused(QWidget& widget, double radius);
};

}  // namespace kit
