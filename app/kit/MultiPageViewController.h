// The base of paged screens: the pages a subclass builds (once, when the screen is first shown),
// page 0 first, the Left and Right keys (or Page Up and Page Down) to turn pages, and a close
// action on Escape.
#pragma once

#include "KVViewController.h"

#include <functional>
#include <vector>

class QStackedWidget;

namespace kit {

class MultiPageViewController : public KVViewController {
public:
    explicit MultiPageViewController(QWidget* parent = nullptr);

    // Fills viewControllers(); a subclass must provide it.
    virtual void buildViewControllers();
    std::vector<QWidget*>& viewControllers() { return viewControllers_; }
    QStackedWidget* pageController() const { return pageController_; }
    long long presentationPageIndex() const { return presentationPageIndex_; }

    // Shows the page and makes it the presentation index; an index outside the pages does nothing.
    void showViewControllerAtIndex_animated_completion(size_t index, bool animated,
                                                       std::function<void(bool)> completion);
    QWidget* viewControllerAtIndex(size_t index) const;
    QWidget* pageViewController_viewControllerBeforeViewController(QWidget* page) const;
    QWidget* pageViewController_viewControllerAfterViewController(QWidget* page) const;
    long long presentationCountForPageViewController() const { return static_cast<long long>(viewControllers_.size()); }
    long long presentationIndexForPageViewController() const { return presentationPageIndex_; }
    // Turns to the page before (direction < 0) or after (direction > 0) the one shown, as the
    // arrow keys and a swipe do; false when there is none.
    bool turnPage(int direction);
    // After a page turned by hand (keys or swipe), with the page shown before; a subclass follows
    // the page shown (its title, its dots).
    virtual void pageViewController_didFinishAnimating_previousViewControllers_transitionCompleted(
        bool /*finished*/, QWidget* /*previous*/, bool /*completed*/)
    {}
    // Closes the screen (its window, or the dialog it is shown in).
    void doneTouched();
    // Builds the pages and shows page 0; runs once, before the screen is first shown.
    void viewDidLoad();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QStackedWidget* pageController_;
    std::vector<QWidget*> viewControllers_;
    long long presentationPageIndex_ = 0;
    bool loaded_ = false;
};

}  // namespace kit
