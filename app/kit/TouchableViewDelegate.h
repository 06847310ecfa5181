// What a TouchableView reports: the end of a touch or press on it.
#pragma once

#include <QList>

class QEventPoint;
class QPointerEvent;

namespace kit {

class TouchableView;

class TouchableViewDelegate {
public:
    virtual ~TouchableViewDelegate() = default;
    virtual void touchesEnded_withEvent_inView(const QList<QEventPoint>& touches, const QPointerEvent& event,
                                               TouchableView& view) = 0;
};

}  // namespace kit
