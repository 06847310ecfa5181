/*
 * Shows one page at a time from a list that a subclass supplies. The first show, or an earlier
 * call of viewDidLoad, builds the list once, puts the pages in the stack and selects the first.
 * After that pages change in two ways: by index from code, which records the presentation index,
 * or by key through turnPage, which looks up the neighbour of the current page and reports the
 * turn to a hook.
 */
#include "MultiPageViewController.h"

#include <QKeyEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace kit {

MultiPageViewController::MultiPageViewController(QWidget* parent)
    : KVViewController(parent), pageController_(new QStackedWidget(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pageController_);
    // Lets the widget take the keyboard focus by click or Tab, so that keyPressEvent receives the
    // paging keys.
    setFocusPolicy(Qt::StrongFocus);
}

void MultiPageViewController::buildViewControllers()
{
    // An override has to fill viewControllers_, which viewDidLoad reads straight afterwards.
    throw std::logic_error("You must override buildViewControllers in a subclass");
}

void MultiPageViewController::viewDidLoad()
{
    if (loaded_) return;
    // Set before building, so neither a later show nor a nested call adds the pages twice. If
    // building throws, the flag stays set and the build is not tried again.
    loaded_ = true;
    buildViewControllers();
    for (QWidget* page : viewControllers_) pageController_->addWidget(page);
    showViewControllerAtIndex_animated_completion(0, false, nullptr);
}

void MultiPageViewController::showEvent(QShowEvent* event)
{
    // Runs before the base class handles the event, so the pages are in place by then.
    viewDidLoad();
    KVViewController::showEvent(event);
}

void MultiPageViewController::showViewControllerAtIndex_animated_completion(size_t index, bool /*animated*/,
                                                                            std::function<void(bool)> completion)
{
    QWidget* page = viewControllerAtIndex(index);
    // An index past the end, or an empty list, changes nothing and does not call completion.
    if (!page) return;
    presentationPageIndex_ = static_cast<long long>(index);
    pageController_->setCurrentWidget(page);
    // The switch is immediate, so completion runs before this method returns.
    if (completion) completion(true);
}

QWidget* MultiPageViewController::viewControllerAtIndex(size_t index) const
{
    return index < viewControllers_.size() ? viewControllers_[index] : nullptr;
}

QWidget* MultiPageViewController::pageViewController_viewControllerBeforeViewController(QWidget* page) const
{
    const auto found = std::find(viewControllers_.begin(), viewControllers_.end(), page);
    // Gives null for the first page and for a page not in the list, so paging does not wrap
    // around.
    return found == viewControllers_.end() || found == viewControllers_.begin() ? nullptr : *(found - 1);
}

QWidget* MultiPageViewController::pageViewController_viewControllerAfterViewController(QWidget* page) const
{
    const auto found = std::find(viewControllers_.begin(), viewControllers_.end(), page);
    // The check for an unknown page must come first, because found + 1 is not valid at the end of
    // the list.
    return found == viewControllers_.end() || found + 1 == viewControllers_.end() ? nullptr : *(found + 1);
}

// Closes the whole top-level window that contains this view, not just the view.
void MultiPageViewController::doneTouched() { window()->close(); }

bool MultiPageViewController::turnPage(int direction)
{
    // With no pages this is null, which is not found in the list either, so the method returns
    // false.
    QWidget* current = pageController_->currentWidget();
    QWidget* next = direction < 0 ? pageViewController_viewControllerBeforeViewController(current)
                                  : pageViewController_viewControllerAfterViewController(current);
    if (!next) return false;
    // Turning pages by hand leaves the presentation index where it was.
    pageController_->setCurrentWidget(next);
    // Called after the switch, with the page just left as the previous one. After code shows index
    // 0 and the user turns once, page 1 is visible while presentationPageIndex_ is still 0.
    pageViewController_didFinishAnimating_previousViewControllers_transitionCompleted(true, current, true);
    return true;
}

void MultiPageViewController::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    // The result is ignored: at the first or last page the key is still consumed and not passed to
    // the base class.
    case Qt::Key_PageUp: turnPage(-1); return;
    case Qt::Key_Right:
    case Qt::Key_PageDown: turnPage(1); return;
    case Qt::Key_Escape: doneTouched(); return;
    default: KVViewController::keyPressEvent(event); return;
    }
}

}  // namespace kit
