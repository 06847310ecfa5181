// Two navigation stacks side by side: the master column (320 points wide unless changed), a
// gutter of 1 point that shows the container's background, and the detail column in the rest.
#pragma once

#include "KVViewController.h"

namespace kit {

class KVNavigationController;

class CustomSplitViewController : public KVViewController {
public:
    // detail may be null: the detail column then starts empty.
    CustomSplitViewController(QWidget* master, QWidget* detail, QWidget* parent = nullptr);

    KVNavigationController* masterNavigationController() const { return master_; }
    KVNavigationController* detailNavigationController() const { return detail_; }
    float masterColumnWidth() const { return masterColumnWidth_; }
    void setMasterColumnWidth(float width) { masterColumnWidth_ = width; }
    float gutterWidth() const { return gutterWidth_; }
    void setGutterWidth(float width) { gutterWidth_ = width; }
    void layoutSplitViews();
    void applyTheme() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    KVNavigationController* master_;
    KVNavigationController* detail_;
    float masterColumnWidth_ = 320;
    float gutterWidth_ = 1;
};

}  // namespace kit
