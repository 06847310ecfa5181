// A tool bar on black; in night vision its buttons are tinted dark red and a dim red veil is
// drawn over it, whatever its buttons would draw.
#pragma once

#include <QToolBar>

namespace kit {

class KVToolbar : public QToolBar {
public:
    explicit KVToolbar(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void kvToolbarCommonInit();
};

}  // namespace kit
