/*
 * Keeps its buttons in one vector, whose order gives both the segment indexes and the positions on
 * screen. A click or arrow key ends in btnUp, which stores the index and runs the handler at once
 * but posts the change of highlight to the main run loop. The handler therefore sees the new index
 * while the buttons may still show the old selection.
 */
#include "BezeledSegmentedControl.h"

#include "KVButton.h"
#include "RunLoop.h"

#include <QKeyEvent>
#include <QPointer>

#include <algorithm>

#include <cmath>

namespace kit {

BezeledSegmentedControl::BezeledSegmentedControl(const QStringList& titles, QWidget* parent) : QWidget(parent)
{
    for (const QString& title : titles) addSegment(title);
}

long long BezeledSegmentedControl::numberOfSegments() const { return static_cast<long long>(buttons_.size()); }

KVButton* BezeledSegmentedControl::addSegment(const QString& title, int tag)
{
    auto* button = new KVButton(title, this);
    button->setProperty("tag", tag);
    button->setCornerRadius(6);
    connect(button, &QAbstractButton::clicked, this, [this, button] { btnUp(button); });
    button->installEventFilter(this);
    buttons_.push_back(button);
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    button->show();
    layoutSegments();
    return button;
}

void BezeledSegmentedControl::setSelectedSegmentIndex(long long index)
{
    // An index that matches no button, such as -1, leaves every segment unselected.
    selectedSegmentIndex_ = index;
    for (size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->setSelected(static_cast<long long>(i) == index);
}

void BezeledSegmentedControl::setTitle_forSegmentAtIndex(const QString& title, int index)
{
    // at() throws std::out_of_range for a bad index. A negative one becomes a huge size_t and is
    // caught the same way.
    buttons_.at(size_t(index))->setText(title);
}

QString BezeledSegmentedControl::titleForSegmentAtIndex(int index) const { return buttons_.at(size_t(index))->text(); }

KVButton* BezeledSegmentedControl::btnAtIndex(int index) const { return buttons_.at(size_t(index)); }

void BezeledSegmentedControl::removeSegmentAt(int index)
{
    KVButton* button = buttons_.at(size_t(index));
    // Taken out of the vector before it is deleted, so the new layout never touches a dead button.
    buttons_.erase(buttons_.begin() + index);
    delete button;
    layoutSegments();
}

void BezeledSegmentedControl::setSelectedBtn(KVButton* button)
{
    // Changes only how the buttons look. The stored index and the handler are left alone.
    for (KVButton* each : buttons_) each->setSelected(each == button);
}

void BezeledSegmentedControl::btnUp(KVButton* button)
{
    for (KVButton* each : buttons_) each->setDown(false);
    const auto it = std::find(buttons_.begin(), buttons_.end(), button);
    // A button that is not in the control changes no index and runs no handler.
    if (it == buttons_.end()) return;
    selectedSegmentIndex_ = it - buttons_.begin();
    if (button->property("tag").toInt() != -1) {
        // Either object may be deleted before the posted call runs, so both are held by guarded
        // pointers.
        QPointer<KVButton> target(button);
        QPointer<BezeledSegmentedControl> self(this);
        fnd::RunLoop::main().post([self, target] {
            if (self && target) self->setSelectedBtn(target);
        });
    }
    // Runs for every press, including one on the segment already selected or on a button tagged
    // -1.
    if (valueChanged_) valueChanged_(selectedSegmentIndex_);
}

void BezeledSegmentedControl::layoutSegments()
{
    const size_t n = buttons_.size();
    if (n == 0) return;
    const float share = float(width()) / float(n);
    for (size_t i = 0; i < n; ++i) {
        // Rounds the edges rather than the widths, so neighbours meet without gaps and the last
        // one ends at the full width. A width of 100 with 3 segments gives edges 0, 33, 67, 100
        // and widths 33, 34, 33.
        const float x = std::round(share * float(i));
        const float next = std::round(share * float(i + 1));
        buttons_[i]->setGeometry(int(x), 0, int(next - x), height());
    }
}

bool BezeledSegmentedControl::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Other keys go on to the button itself, so Space still clicks it.
    if (key != Qt::Key_Left && key != Qt::Key_Right) return false;
    const auto it = std::find(buttons_.begin(), buttons_.end(), watched);
    if (it == buttons_.end()) return false;
    const long long index = (it - buttons_.begin()) + (key == Qt::Key_Right ? 1 : -1);
    // At either end the key does nothing rather than leave the control.
    if (index < 0 || index >= numberOfSegments()) return true;
    KVButton* next = buttons_[size_t(index)];
    next->setFocus(key == Qt::Key_Right ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // Picks the segment through the same path as a click. Returning true then keeps the button
    // from handling the arrow key as well.
    btnUp(next);
    return true;
}

void BezeledSegmentedControl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutSegments();
}

}  // namespace kit
