// An on/off switch painted in the kit's colours: the on track in the theme highlight colour (dim
// red in night vision, with a red thumb). It takes the theme when made or when colorize runs.
#pragma once

#include <QAbstractButton>
#include <QColor>

#include <optional>

namespace kit {

class KVSwitch : public QAbstractButton {
public:
    explicit KVSwitch(QWidget* parent = nullptr);

    bool isOn() const { return isChecked(); }
    void setOn(bool on) { setChecked(on); }
    void colorize();
    const QColor& onTintColor() const { return onTint_; }
    void setOnTintColor(const QColor& color);
    // None: the platform's white thumb.
    const std::optional<QColor>& thumbTintColor() const { return thumbTint_; }
    QSize sizeHint() const override { return {51, 31}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // Return and Enter flip the switch as Space does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QColor onTint_;
    std::optional<QColor> thumbTint_;
};

}  // namespace kit
