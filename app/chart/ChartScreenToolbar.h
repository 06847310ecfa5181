// The row of icon buttons along the bottom of the chart screen. The buttons are shown in the
// sequence of the toolbar order (a list of tags, a negative tag standing for its absolute value);
// a button whose tag the order lacks stays hidden. When the icons do not fit they scroll.
#pragma once

#include <QFrame>

#include <map>
#include <vector>

class QHBoxLayout;
class QScrollArea;

namespace kit {
class KVToolbarButton;
}

namespace app {

class ChartScreenToolbar : public QFrame {
public:
    explicit ChartScreenToolbar(QWidget* parent = nullptr);

    // Adds a button carrying the tag (hidden until an order shows it).
    void addButton(int tag, kit::KVToolbarButton* button);
    kit::KVToolbarButton* button(int tag) const;
    // Removes the button (the chart screen drops the buttons it does not offer).
    void removeButton(int tag);

    // For each entry at position i the button of |entry| is moved to position i and shown, so
    // that when a tag appears twice the later entry decides its place.
    void layoutToolbarIcons(const std::vector<int>& order);
    // The tags of the shown buttons, left to right.
    std::vector<int> visibleTags() const;
    // Fades a hidden toolbar in, or a shown one out, over 0.2 s.
    void toggleToolbar();
    void adjustColorScheme();
    // The height that shows the buttons whole at this width, with room for the scroll bar when
    // the shown buttons are wider than the bar.
    int preferredHeight(int width) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QScrollArea* scrollArea_;
    QWidget* stack_;
    QHBoxLayout* layout_;
    std::map<int, kit::KVToolbarButton*> buttons_;
    QColor background_;
};

}  // namespace app
