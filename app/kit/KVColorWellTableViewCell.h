// An option row with a colour well as its accessory: a 25-point swatch that opens the colour
// dialog (without alpha). The owning screen reads and sets the colour and adds its own action.
#pragma once

#include "KVTableViewCell.h"

#include <functional>

class QToolButton;

namespace kit {

class KVColorWellTableViewCell : public KVTableViewCell {
public:
    explicit KVColorWellTableViewCell(CellStyle style = CellStyle::Default, QWidget* parent = nullptr);

    QToolButton* colorWell() const { return well_; }
    const QColor& selectedColor() const { return color_; }
    void setSelectedColor(const QColor& color);
    // Called after the user picked a colour.
    void setColorChangedHandler(std::function<void(const QColor&)> handler) { changed_ = std::move(handler); }
    // What picking a colour does (the dialog calls it).
    void selectedColorChanged(const QColor& color);

private:
    QToolButton* well_;
    QColor color_ = Qt::white;
    std::function<void(const QColor&)> changed_;
};

}  // namespace kit
