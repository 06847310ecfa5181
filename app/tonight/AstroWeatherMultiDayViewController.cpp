/*
 * Shows the observing conditions of several nights as pages to leaf through, with a title above
 * and page dots below. When the pager is shown it uses the two weather documents it was given, or
 * fetches the hourly one and then the nightly summaries, and hands both to each page. A failure in
 * either step puts a message on the pages instead. The documents sit behind a mutex and are passed
 * around as copies; fetching_ keeps a second chain from starting while one runs, and answers are
 * stored on the main loop.
 */
#include "AstroWeatherMultiDayViewController.h"

#include "AstroWeatherSingleDayViewController.h"
#include "AstroWeatherTableViewCell.h"
#include "DebugLog.h"
#include "KVLabel.h"
#include "KVNavigationController.h"
#include "KVTableView.h"
#include "Localized.h"
#include "NavigationController.h"
#include "OutsideJSON.h"
#include "PageDotsView.h"
#include "RunLoop.h"

#include <QMouseEvent>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>

namespace tonight {

namespace {

const QSize kWindowSize(600, 780);
// A horizontal drag at least this long (and longer than it is high) turns the page.
constexpr double kSwipeDistance = 60;

// The search starts at the widget itself, so a stack passed in directly is found too; a null
// widget gives null.
ui::NavigationController* StackHolding(QWidget* widget)
{
    for (QWidget* up = widget; up; up = up->parentWidget())
        if (auto* stack = dynamic_cast<ui::NavigationController*>(up)) return stack;
    return nullptr;
}

// A null JSON value stands for every way a night can be absent: no document, no list, or an index
// past its end. The sign is tested first, because a negative index cast to size_t would become a
// huge one.
nlohmann::json SummaryAt(const nlohmann::json& document, long long index)
{
    if (!document.is_object() || index < 0) return nullptr;
    const auto found = document.find("nightly_summaries");
    if (found == document.end() || !found->is_array() || size_t(index) >= found->size()) return nullptr;
    return (*found)[size_t(index)];
}

}  // namespace

AstroWeatherMultiDayViewController* AstroWeatherMultiDayViewController::controller(fnd::UserDefaults& defaults)
{
    return new AstroWeatherMultiDayViewController(defaults);
}

AstroWeatherMultiDayViewController::AstroWeatherMultiDayViewController(fnd::UserDefaults& defaults, QWidget* parent)
    : kit::MultiPageViewController(parent),
      defaults_(defaults),
      titleLabel_(new kit::KVLabel(QString(), this)),
      dots_(new kit::PageDotsView(this))
{
    setObjectName("astroWeatherPager");
    QFont font = titleLabel_->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.2);
    titleLabel_->setFont(font);
    titleLabel_->setAlignment(Qt::AlignCenter);
    // The title and dots are placed around what the base class has already laid out, hence the
    // insertion at position 0 for one and the append for the other.
    if (auto* column = qobject_cast<QVBoxLayout*>(layout())) {
        column->insertWidget(0, titleLabel_);
        column->addWidget(dots_);
    }
    dots_->setNumberOfPages(kNights);
    dots_->onPageSelected = [this](int index) {
        QWidget* before = pageController()->currentWidget();
        // Selecting the dot of the page already shown does nothing. Otherwise the page is switched
        // directly and the end of the transition is reported by hand, so the title follows as it
        // does after any other completed page change.
        if (index == currentPageIndex()) return;
        pageController()->setCurrentWidget(viewControllerAtIndex(size_t(index)));
        pageViewController_didFinishAnimating_previousViewControllers_transitionCompleted(true, before, true);
    };
}

AstroWeatherMultiDayViewController::~AstroWeatherMultiDayViewController() = default;

AstroWeatherMultiDayViewController* AstroWeatherMultiDayViewController::present(
    AstroWeatherMultiDayViewController* pager, QWidget* from)
{
    if (ui::NavigationController* stack = StackHolding(from)) {
        stack->pushViewController(pager);
        return pager;
    }
    // A menu shown as a pop-up closes as soon as another window takes the mouse: the pager goes
    // over the window under it.
    QWidget* over = from ? from->window() : nullptr;
    // Qt::Popup contains the Qt::Window bit, so the whole mask has to be compared: a plain window,
    // 0x1, masked with 0x9 gives 0x1, which is not zero but is no pop-up either. The loop climbs
    // through nested menus and ends with null if no other window lies beneath them.
    while (over && (over->windowFlags() & Qt::Popup) == Qt::Popup)
        over = over->parentWidget() ? over->parentWidget()->window() : nullptr;
    kit::KVNavigationController::presentModally(
        pager, over, "observingConditionsStack", [pager] { pager->doneTouched(); }, kWindowSize);
    return pager;
}

AstroWeatherMultiDayViewController* AstroWeatherMultiDayViewController::showObservingConditions(
    fnd::UserDefaults& defaults, QWidget* from)
{
    return present(controller(defaults), from);
}

AstroWeatherMultiDayViewController*
AstroWeatherMultiDayViewController::showObservingConditions_hourByHourWeather_nightlyWeatherSummaries(
    fnd::UserDefaults& defaults, QWidget* from, nlohmann::json hourByHourWeather,
    nlohmann::json nightlyWeatherSummaries)
{
    // The documents are in place before the pager first appears, so it asks for nothing.
    auto* pager = controller(defaults);
    pager->setHourByHourWeather(std::move(hourByHourWeather));
    pager->setNightlyWeatherSummaries(std::move(nightlyWeatherSummaries));
    return present(pager, from);
}

// The copy is made under the lock and the caller then works without it. The mutex is not
// recursive, so code holding it must not call this or the other document accessors.
nlohmann::json AstroWeatherMultiDayViewController::hourByHourWeather() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return hourByHourWeather_;
}

void AstroWeatherMultiDayViewController::setHourByHourWeather(nlohmann::json document)
{
    std::lock_guard<std::mutex> lock(mutex_);
    hourByHourWeather_ = std::move(document);
}

nlohmann::json AstroWeatherMultiDayViewController::nightlyWeatherSummaries() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return nightlyWeatherSummaries_;
}

void AstroWeatherMultiDayViewController::setNightlyWeatherSummaries(nlohmann::json document)
{
    std::lock_guard<std::mutex> lock(mutex_);
    nightlyWeatherSummaries_ = std::move(document);
}

// The position in viewControllers() is the night's number, which page() and the data hand-out rely
// on; 0 is tonight.
void AstroWeatherMultiDayViewController::buildViewControllers()
{
    for (int i = 0; i < kNights; i++) {
        AstroWeatherSingleDayViewController* night = AstroWeatherSingleDayViewController::controller(defaults_);
        night->setDayNumber(i);
        viewControllers().push_back(night);
    }
}

AstroWeatherSingleDayViewController* AstroWeatherMultiDayViewController::page(int index) const
{
    // A negative index must be stopped before the cast to size_t. The result is also null when the
    // page is not a single-day one, so callers test it.
    return index < 0 ? nullptr
                     : dynamic_cast<AstroWeatherSingleDayViewController*>(viewControllerAtIndex(size_t(index)));
}

// Works on one copy of each document for the whole loop, so the pages agree with each other. A
// valid list clears an earlier failure message by setting an empty text. If the list is shorter
// than the number of pages, the remaining ones receive a null summary. Each page gets its data
// before reloadData, which comes last.
void AstroWeatherMultiDayViewController::setDailyViewControllerData()
{
    const nlohmann::json hourly = hourByHourWeather();
    const nlohmann::json nightly = nightlyWeatherSummaries();
    for (int i = 0; i < kNights; i++) {
        AstroWeatherSingleDayViewController* night = page(i);
        if (!night) continue;
        night->setDayNumber(i);
        // A reply without a list of nights is a broken reply, not a forecast of bad weather.
        night->setUnavailableText(nightly.is_object() && nightly.contains("nightly_summaries") &&
                                          nightly["nightly_summaries"].is_array()
                                      ? QString()
                                      : AstroWeatherTableViewCell::unreadableReplyText());
        night->setHourByHourWeather(hourly);
        const nlohmann::json summary = SummaryAt(nightly, i);
        DebugLog("[AstroWeather] night %d: %s", i, summary.dump().c_str());
        night->setNightlySummary(summary);
        night->reloadData();
    }
}

void AstroWeatherMultiDayViewController::setTitleForPageIndex(long long index)
{
    // An index out of range, such as the -1 that currentPageIndex gives when there is no current
    // page, leaves title and dots as they are.
    if (index < 0 || index >= kNights) return;
    QString title;
    if (index == 0) {
        title = app::Localized("Tonight");
    } else if (index == 1) {
        title = app::Localized("Tomorrow Night");
    } else {
        // Later nights are named by the date in their summary. Without one the label is empty and
        // the window falls back to its general title.
        title = QString::fromStdString(fnd::jsonMemberOr(SummaryAt(nightlyWeatherSummaries(), index), "date", ""));
    }
    titleLabel_->setText(title);
    setWindowTitle(title.isEmpty() ? app::Localized("Observing Conditions") : title);
    dots_->setCurrentPage(int(index));
}

QString AstroWeatherMultiDayViewController::title() const { return titleLabel_->text(); }

int AstroWeatherMultiDayViewController::currentPageIndex() const
{
    return pageController()->indexOf(pageController()->currentWidget());
}

void AstroWeatherMultiDayViewController::showPage(int index)
{
    // A negative index is raised to 0, so -3 opens tonight. The title then follows the index the
    // pager reports, not the one asked for.
    showViewControllerAtIndex_animated_completion(size_t(std::max(0, index)), true, nullptr);
    setTitleForPageIndex(presentationPageIndex());
}

void AstroWeatherMultiDayViewController::
    pageViewController_didFinishAnimating_previousViewControllers_transitionCompleted(bool, QWidget*, bool completed)
{
    // A transition that was broken off leaves the old page in place, so its title must stay.
    if (completed) setTitleForPageIndex(currentPageIndex());
}

void AstroWeatherMultiDayViewController::showUnavailable(const QString& text)
{
    for (int i = 0; i < kNights; i++)
        if (AstroWeatherSingleDayViewController* night = page(i)) night->setUnavailableText(text);
}

void AstroWeatherMultiDayViewController::downloadWeatherDataIfNone()
{
    // Does nothing while a fetch is under way or when both documents are present. Otherwise the
    // hourly document comes first and its success starts the summaries; fetching_ stays set across
    // both steps. fetchesStarted_ counts such runs, not single requests.
    if (fetching_ || (!hourByHourWeather().is_null() && !nightlyWeatherSummaries().is_null())) return;
    fetching_ = true;
    fetchesStarted_++;
    if (!hourByHourWeather().is_null()) {
        // The summaries failed last time: only they are asked for again.
        fetchSummaries();
        return;
    }
    QPointer<AstroWeatherMultiDayViewController> self(this);
    // Each answer moves to the main loop before anything is stored; a closed pager takes nothing.
    fetchHourlyWeatherWithCompletion([self](const std::optional<nlohmann::json>& hourly, const fnd::Error* error) {
        // The message is made here, while the error pointer is valid, and travels by value into
        // the posted task, which runs later.
        const QString failure = error ? AstroWeatherTableViewCell::failureText(*error) : QString();
        fnd::RunLoop::main().post([self, hourly, failure] {
            if (!self) return;
            if (!hourly) {
                // Only failure ends the run here, so that the next showing can try again. On
                // success the flag stays set until the summaries have answered.
                self->fetching_ = false;
                self->showUnavailable(failure);
                return;
            }
            self->setHourByHourWeather(*hourly);
            self->fetchSummaries();
        });
    });
}

void AstroWeatherMultiDayViewController::fetchSummaries()
{
    QPointer<AstroWeatherMultiDayViewController> self(this);
    fetchObservingRecommendationsWithCompletion(
        [self](const std::optional<nlohmann::json>& nightly, const fnd::Error* error) {
            const QString failure = error ? AstroWeatherTableViewCell::failureText(*error) : QString();
            fnd::RunLoop::main().post([self, nightly, failure] {
                if (!self) return;
                // Cleared before the outcome is looked at, so both success and failure allow a
                // later fetch. After a failure the hourly document stays stored, and the next
                // attempt needs only this step.
                self->fetching_ = false;
                if (!nightly) {
                    self->showUnavailable(failure);
                    return;
                }
                // The summaries must be stored first, because the hand-out to the pages reads both
                // documents back through their accessors.
                self->setNightlyWeatherSummaries(*nightly);
                self->setDailyViewControllerData();
            });
        });
}

void AstroWeatherMultiDayViewController::showEvent(QShowEvent* event)
{
    // About to appear: the pages exist (the base builds them) and the documents are asked for
    // when there are none; appeared: documents already here fill the pages.
    kit::MultiPageViewController::showEvent(event);
    setTitleForPageIndex(currentPageIndex());
    downloadWeatherDataIfNone();
    // Covers documents handed in beforehand or kept from an earlier showing. Documents still being
    // fetched reach the pages through fetchSummaries instead.
    if (!hourByHourWeather().is_null() && !nightlyWeatherSummaries().is_null()) setDailyViewControllerData();
}

void AstroWeatherMultiDayViewController::applyTheme()
{
    kit::MultiPageViewController::applyTheme();
    kit::KVNavigationController::colorizeStackOf(this);
}

void AstroWeatherMultiDayViewController::mousePressEvent(QMouseEvent* event)
{
    // Only a left press starts a swipe; its position is kept until a button is released.
    if (event->button() == Qt::LeftButton) pressAt_ = event->position();
    kit::MultiPageViewController::mousePressEvent(event);
}

void AstroWeatherMultiDayViewController::mouseReleaseEvent(QMouseEvent* event)
{
    // A release counts only after a recorded left press. Moving from x 300 to 230 with 20 of
    // height gives -70: at least 60 long and wider than high, so the next night appears. The same
    // 70 with 90 of height is no swipe.
    if (pressAt_ && event->button() == Qt::LeftButton) {
        const QPointF moved = event->position() - *pressAt_;
        // A swipe to the left shows the next night, to the right the one before.
        if (std::abs(moved.x()) >= kSwipeDistance && std::abs(moved.x()) > std::abs(moved.y()))
            turnPage(moved.x() < 0 ? 1 : -1);
    }
    // Any button's release forgets the press, so a later release cannot be measured against an old
    // starting point.
    pressAt_.reset();
    kit::MultiPageViewController::mouseReleaseEvent(event);
}

}  // namespace tonight
