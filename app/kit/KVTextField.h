// A single-line text input in the kit's look: rounded by 4 points with a 1-point border (the
// theme highlight colour while editing), white text on black (light grey on dark grey while
// disabled), dim red in night vision with a red placeholder. A desktop has no on-screen keyboard,
// so the keyboard's Done bar is not needed: Return (or leaving the field) ends editing.
#pragma once

#include "KVThemeColors.h"

#include <QLineEdit>

#include <memory>

namespace kit {

class KVTextField : public QLineEdit, public KVThemeColorsDelegate {
public:
    explicit KVTextField(QWidget* parent = nullptr);

    // The kit's look for any text field (shape, font, colours).
    static void setStyle(QLineEdit* field);
    // The most characters a name the user types (a site's, a list's, a session's) may have.
    static constexpr int kNameMaxLength = 100;
    // Bounds the field to max characters and shows the limit: the tooltip names it, and once the
    // text comes within a fifth of it a count "n/max" stands at the field's right end (at the
    // bound, so a longer paste that was cut says so). The count is the child "lengthCounter".
    static void limitLength(QLineEdit* field, int max = kNameMaxLength);
    // Colours any text field for the current theme (no accessory bar on a desktop).
    static void addDoneToolbarToField(QLineEdit* field);
    void keyboardDoneButtonTapped() { clearFocus(); }
    void highlightBorder();
    void unhighlightBorder();
    void setBorderColorWithAnimation(const QColor& color);
    void setPlaceholder(const QString& text);
    void setEnabled(bool enabled);

    KVThemeColors* colors() override { return colors_.get(); }
    void applyNightVisionColors(KVThemeColors& colors) override;
    void applyStandardColors(KVThemeColors& colors) override;

    const QColor& textColor() const { return text_; }
    const QColor& fieldBackgroundColor() const { return background_; }
    const QColor& borderColor() const { return border_; }
    QColor placeholderColor() const { return palette().color(QPalette::PlaceholderText); }
    bool isHighlightedBorder() const { return highlighted_; }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    static void colorField(QLineEdit* field, bool highlighted);
    void apply(const QColor& text, const QColor& background, const QColor& border, const QColor& placeholder);

    std::unique_ptr<KVThemeColors> colors_;
    QColor text_;
    QColor background_;
    QColor border_;
    bool highlighted_ = false;
};

}  // namespace kit
