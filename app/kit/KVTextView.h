// A multi-line text input in the kit's look: rounded by 4 points with a 1-point border in the
// theme highlight colour, white text on black; dim red text with a dark red border in night
// vision, where autocorrection is off. A desktop has no on-screen keyboard, so there is no Done
// bar: Escape (or leaving the view) ends editing.
#pragma once

#include "KVThemeColors.h"

#include <QPlainTextEdit>

#include <memory>

namespace kit {

class KVTextView : public QPlainTextEdit, public KVThemeColorsDelegate {
public:
    explicit KVTextView(QWidget* parent = nullptr);

    void keyboardDoneButtonTapped() { clearFocus(); }

    KVThemeColors* colors() override { return colors_.get(); }
    void applyNightVisionColors(KVThemeColors& colors) override;
    void applyStandardColors(KVThemeColors& colors) override;
    bool setBackgroundColor(const QColor& color) override;
    bool setTextColor(const QColor& color) override;

    const QColor& textColor() const { return text_; }
    const QColor& backgroundColor() const { return background_; }
    const QColor& borderColor() const { return border_; }
    // Spelling correction (for a spell-checking highlighter); off in night vision.
    bool autocorrection() const { return autocorrection_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void paint();

    std::unique_ptr<KVThemeColors> colors_;
    QColor text_ = Qt::white;
    QColor background_ = Qt::black;
    QColor border_;
    bool autocorrection_ = true;
};

}  // namespace kit
