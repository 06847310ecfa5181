#include "NavigationController.h"

#include <QAction>
#include <QLabel>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace ui {

NavigationController::NavigationController(QWidget* root, QWidget* parent)
    : QWidget(parent),
      stack_(new QStackedWidget(this)),
      bar_(new QToolBar(this)),
      back_(new QAction(tr("Back"), this)),
      title_(new QLabel(this))
{
    // The platform's Back keys, and Alt+Left wherever the platform names none.
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Back);
    if (!keys.contains(QKeySequence(Qt::ALT | Qt::Key_Left))) keys.append(QKeySequence(Qt::ALT | Qt::Key_Left));
    back_->setShortcuts(keys);
    back_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The stack takes the focus when none of its screens does, so that its keys work.
    setFocusPolicy(Qt::StrongFocus);
    connect(back_, &QAction::triggered, this, [this] { popViewController(); });
    addAction(back_);
    bar_->addAction(back_);
    title_->setContentsMargins(8, 0, 8, 0);
    bar_->addWidget(title_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar_);
    layout->addWidget(stack_, 1);
    // The bar keeps the height it has with its Back button where the root shows none.
    bar_->setMinimumHeight(bar_->sizeHint().height());
    stack_->addWidget(root);
    watchTitle(root);
    stackChanged();
}

NavigationController::~NavigationController()
{
    // The screens go while this is still a whole stack, each as when popped: the root first and
    // the top last, so that no screen below the top is shown on the way out.
    while (stack_->count() > 0) {
        QWidget* screen = stack_->widget(0);
        release(screen);
        delete screen;
    }
}

void NavigationController::release(QWidget* screen)
{
    stack_->removeWidget(screen);
    for (QAction* action : bar_->actions())
        for (QObject* owner = action->parent(); owner; owner = owner->parent())
            if (owner == screen) {
                bar_->removeAction(action);
                break;
            }
}

void NavigationController::pushViewController(QWidget* screen)
{
    if (!screen) return;
    stack_->addWidget(screen);
    watchTitle(screen);
    stack_->setCurrentWidget(screen);
    stackChanged();
}

bool NavigationController::popViewController()
{
    if (stack_->count() <= 1) return false;
    QWidget* top = stack_->widget(stack_->count() - 1);
    release(top);
    stack_->setCurrentIndex(stack_->count() - 1);
    // Deleted once the event that popped it (a click on the back button, say) is done with it.
    top->deleteLater();
    stackChanged();
    return true;
}

void NavigationController::popToRootViewController()
{
    while (popViewController()) {}
}

void NavigationController::setRootViewController(QWidget* screen)
{
    if (!screen) return;
    stack_->addWidget(screen);
    watchTitle(screen);
    stack_->setCurrentWidget(screen);
    while (stack_->count() > 1) {
        QWidget* old = stack_->widget(0);
        release(old);
        old->deleteLater();
    }
    stackChanged();
}

QWidget* NavigationController::topViewController() const { return stack_->widget(stack_->count() - 1); }

QWidget* NavigationController::rootViewController() const { return stack_->widget(0); }

int NavigationController::depth() const { return stack_->count(); }

QWidget* NavigationController::viewControllerAt(int level) const
{
    return level >= 0 && level < depth() ? stack_->widget(level) : nullptr;
}

void NavigationController::watchTitle(QWidget* screen)
{
    // A screen may retitle itself while it is shown (a wizard learning its step count, say).
    connect(screen, &QWidget::windowTitleChanged, this, [this, screen](const QString& title) {
        if (screen == topViewController()) title_->setText(title);
    });
}

namespace {
constexpr const char* kHidesBackButton = "navigationHidesBackButton";
}

void NavigationController::setHidesBackButton(QWidget* screen, bool hides)
{
    if (!screen) return;
    screen->setProperty(kHidesBackButton, hides);
    for (QWidget* up = screen->parentWidget(); up; up = up->parentWidget())
        if (auto* stack = dynamic_cast<NavigationController*>(up)) return stack->stackChanged();
}

void NavigationController::stackChanged()
{
    QWidget* top = topViewController();
    // The root has nothing to go back to: its bar shows no Back button; nor does a screen with a
    // way out of its own.
    const bool back = stack_->count() > 1 && !(top && top->property(kHidesBackButton).toBool());
    back_->setEnabled(back);
    back_->setVisible(back);
    title_->setText(top ? top->windowTitle() : QString());
}

}  // namespace ui
