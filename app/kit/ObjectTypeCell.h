// The tile of one object category: its name in a rounded box (1-point border, 12-point corners)
// that is filled while the category is chosen. Day themes: the theme's second highlight colour
// when chosen, clear otherwise, white text, dark grey border. Night vision: red with dark red text
// when chosen, dark red with red text otherwise, dark red border. Clicking it (or Space) reports a
// tap; the owner flips the category and sets the tile up again.
#pragma once

#include <QAbstractButton>
#include <QColor>

class QLabel;

namespace kit {

class CategoryInformation;

class ObjectTypeCell : public QAbstractButton {
public:
    static constexpr const char* kReuseIdentifier = "ObjectTypeCell";
    static constexpr double kCornerRadius = 12;
    static constexpr double kBorderWidth = 1;

    explicit ObjectTypeCell(QWidget* parent = nullptr);

    QLabel* objectTypeLabel() const { return objectTypeLabel_; }
    // Shows the category's name and colours the tile by its selection and the current theme.
    void setupCategory(const CategoryInformation& category);

    const QColor& fillColor() const { return fill_; }
    const QColor& textColor() const { return text_; }
    const QColor& borderColor() const { return border_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Return and Enter pick the tile as Space does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* objectTypeLabel_;
    QColor fill_ = Qt::transparent;
    QColor text_ = Qt::white;
    QColor border_;
};

}  // namespace kit
