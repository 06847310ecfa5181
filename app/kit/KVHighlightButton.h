// A plain button that shows its selection as a translucent fill of the default tint colour over
// its bounds; its title takes the tint colour.
#pragma once

#include <QAbstractButton>
#include <QColor>

namespace kit {

class KVHighlightButton : public QAbstractButton {
public:
    explicit KVHighlightButton(const QString& title = {}, QWidget* parent = nullptr);

    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    // Also the normal title colour.
    void setTintColor(const QColor& color);
    const QColor& tintColor() const { return tint_; }
    const QColor& titleColor() const { return title_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Return and Enter click the button as Space does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QColor tint_;
    QColor title_;
    bool selected_ = false;
};

}  // namespace kit
