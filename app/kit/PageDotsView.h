// The row of page dots under a paged screen: one dot per page, the current one filled in the
// theme's tint colour, the others dimmed; a click on a dot asks for that page.
#pragma once

#include "NotificationCenter.h"

#include <QWidget>

#include <functional>

namespace kit {

class PageDotsView : public QWidget {
public:
    explicit PageDotsView(QWidget* parent = nullptr);
    ~PageDotsView() override;

    void setNumberOfPages(int count);
    int numberOfPages() const { return count_; }
    void setCurrentPage(int page);
    int currentPage() const { return current_; }
    // Called with the page of a clicked dot.
    std::function<void(int page)> onPageSelected;
    // The centre of a dot, in the view's coordinates.
    QPointF dotCenter(int page) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int count_ = 0;
    int current_ = 0;
    fnd::NotificationCenter::ObserverId themeObserver_ = 0;
};

}  // namespace kit
