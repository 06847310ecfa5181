// The first-use hints: an overlay that dims the screen except around one mark at a time, shows
// the mark's caption in a bubble, and steps to the next mark on every click; it removes itself
// after the last one.
#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace app {

struct CoachMark {
    enum class Shape { Default, Circle, RoundedRectangle };
    QRect rect;
    // Where the caption sits when it is not beside the highlighted rectangle.
    std::optional<QRect> captionRect;
    QString caption;
    Shape shape = Shape::Default;
    bool showArrow = true;
    // A swipe from right to left is shown across the mark.
    bool swipeRightToLeft = false;
};

class CoachMarksView : public QWidget {
public:
    CoachMarksView(std::vector<CoachMark> marks, QWidget* parent);

    const std::vector<CoachMark>& marks() const { return marks_; }
    // Moves a mark (one that circles an object that has moved).
    void setMarkRect(int index, const QRect& rect)
    {
        if (index >= 0 && index < int(marks_.size())) marks_[index].rect = rect;
    }
    int index() const { return index_; }
    // Caption width limit (0: none).
    void setMaxCaptionWidth(int width) { maxCaptionWidth_ = width; }
    int maxCaptionWidth() const { return maxCaptionWidth_; }
    // Called before a mark is shown (with its index).
    std::function<void(int)> willNavigateToIndex;
    // Shows the first mark after the delay (seconds, on the main run loop).
    void start(double delay);
    // The next mark; after the last one the overlay closes and deletes itself.
    void next();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::vector<CoachMark> marks_;
    int index_ = -1;
    int maxCaptionWidth_ = 0;
};

}  // namespace app
