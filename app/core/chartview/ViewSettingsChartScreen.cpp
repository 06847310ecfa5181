/*
 * Runs a second, short-lived chart in a GL widget and wraps it in a navigation stack of its own.
 * The widget's draw callback makes the chart on the first paint that finds a valid widget; a
 * document handed over earlier waits as text and is then read through a temporary file. Done and
 * the destructor share one teardown, and after it no chart can be made again.
 */
#include "ViewSettingsChartScreen.h"

#include "ChartView.h"
#include "ChartViewController.h"
#include "CSkyChart.h"
#include "DialogPlacement.h"
#include "GLWidget.h"
#include "KVNavigationController.h"
#include "Settings.h"
#include "Utility.h"

#include <QAction>
#include <QCoreApplication>
#include <QToolBar>
#include <QVBoxLayout>

#include <filesystem>

namespace app {

ViewSettingsChartScreen::ViewSettingsChartScreen(CSkyDatabase* database, UserProfile& profile,
                                                 fnd::UserDefaults& defaults, QWidget* parent)
    : kit::KVViewController(parent),
      database_(database),
      profile_(profile),
      defaults_(defaults),
      widget_(new ui::GLWidget(this))
{
    setObjectName("viewSettingsChartScreen");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(widget_);
    setMinimumSize(320, 240);
    // Each paint retries until the chart exists. makeChart can return without one, so the view is
    // tested again before drawing.
    widget_->onDraw = [this] {
        if (!view_) makeChart();
        if (view_) view_->drawImmediately(true);
    };
}

void ViewSettingsChartScreen::makeChart()
{
    // cleanedUp_ stops a late paint from building a new chart after teardown.
    if (view_ || cleanedUp_ || !widget_->isValid()) return;
    view_ = std::make_unique<ChartView>(database_, &widget_->window().surface(), widget_->devicePixelRatioF());
    controller_ = std::make_unique<ChartViewController>(view_.get(), profile_, defaults_, true);
    widget_->window().setRootView(view_.get());
    // The controller must exist by now: without one, readSettingsFromPath would only store the
    // text again instead of applying it.
    if (pendingDocument_) {
        const std::string path = kit::Utility::temporaryFilePath() + ".skyset";
        if (kit::Utility::writeString_toPath(*pendingDocument_, path)) readSettingsFromPath(path);
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        pendingDocument_.reset();
    }
    if (onChartReady) onChartReady();
}

ViewSettingsChartScreen::~ViewSettingsChartScreen() { cleanupAndDealloc(); }

void ViewSettingsChartScreen::cleanupAndDealloc()
{
    // Set before the early return, so a screen closed before its first paint also stays without a
    // chart.
    cleanedUp_ = true;
    if (!view_) return;
    // Undoes makeChart in reverse: no more draws, no root view in the window, then the controller
    // before the view whose raw pointer it was given.
    widget_->onDraw = nullptr;
    widget_->window().setRootView(nullptr);
    controller_.reset();
    view_.reset();
}

void ViewSettingsChartScreen::readSettingsFromPath(const std::string& path)
{
    if (!controller_) {
        // A second call before the chart exists replaces the text kept by the first.
        pendingDocument_ = kit::Utility::readStringFromPath(path);
        return;
    }
    controller_->settings()->readFromPath(path);
}

kit::KVNavigationController* ViewSettingsChartScreen::navigationController() const
{
    // Finds the nearest enclosing stack; the result is null when the screen is shown on its own.
    for (QWidget* up = parentWidget(); up; up = up->parentWidget())
        if (auto* stack = dynamic_cast<kit::KVNavigationController*>(up)) return stack;
    return nullptr;
}

ViewSettingsChartScreen* ViewSettingsChartScreen::showSettingsAtPath(CSkyDatabase* database, UserProfile& profile,
                                                                     fnd::UserDefaults& defaults,
                                                                     const std::string& path, QWidget* parent,
                                                                     const std::string& title)
{
    auto* screen = new ViewSettingsChartScreen(database, profile, defaults);
    // No paint has happened yet, so this keeps the document's text for makeChart.
    screen->readSettingsFromPath(path);
    if (!title.empty()) screen->setWindowTitle(QString::fromStdString(title));
    auto* stack = new kit::KVNavigationController(screen, parent);
    stack->setObjectName("viewSettingsStack");
    kit::DialogPlacement::makeSecondaryWindow(*stack, parent);
    stack->setWindowModality(Qt::WindowModal);
    stack->setAttribute(Qt::WA_DeleteOnClose);
    stack->setWindowTitle(screen->windowTitle());
    QAction* done = kit::Utility::tintedDoneButtonWithTarget_action(screen, [screen] { screen->doneTouched(); });
    done->setText(QCoreApplication::translate("ViewSettingsChartScreen", "Done"));
    done->setObjectName("doneButton");
    stack->navigationBar()->addAction(done);
    if (parent) stack->resize(parent->window()->size());
    stack->show();
    return screen;
}

void ViewSettingsChartScreen::applyTheme()
{
    kit::KVViewController::applyTheme();
    kit::KVNavigationController::colorizeStackOf(this);
}

void ViewSettingsChartScreen::doneTouched()
{
    // The destructor repeats this call later, which then returns early because view_ is already
    // null.
    cleanupAndDealloc();
    if (kit::KVNavigationController* stack = navigationController())
        stack->close();
    else
        close();
}

}  // namespace app
