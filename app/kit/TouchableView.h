// A view that reports the end of every touch or press on it to its delegate, held weakly, and
// reports nothing else; the touches go no further.
#pragma once

#include "TouchableViewDelegate.h"

#include <QWidget>

#include <memory>

namespace kit {

class TouchableView : public QWidget {
public:
    explicit TouchableView(QWidget* parent = nullptr);
    std::weak_ptr<TouchableViewDelegate> delegate;

protected:
    bool event(QEvent* event) override;
};

}  // namespace kit
