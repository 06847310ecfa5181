// Runs a run loop (the main one) inside Qt's event loop: one thread, one loop. When the run loop
// is woken (work posted from any thread, a timer scheduled or moved, a display link unpaused), a
// queued call reaches the Qt thread; there the driver runs one pass when something is due and
// arms one precise Qt timer for the next due time, so the engine's timers, delayed calls and
// display link fire while Qt is in exec(), between Qt's own events. On a virtual clock only work
// that is due now runs; the clock moves only by runFor, as in tests without Qt.
#pragma once

#include <QObject>
#include <QTimer>

#include <atomic>

namespace fnd {
class RunLoop;
}

namespace ui {

class RunLoopDriver {
public:
    // Attaches to loop from the Qt thread; the loop must outlive the driver.
    explicit RunLoopDriver(fnd::RunLoop& loop);
    ~RunLoopDriver();
    RunLoopDriver(const RunLoopDriver&) = delete;
    RunLoopDriver& operator=(const RunLoopDriver&) = delete;

private:
    static void Wake(void* driver);
    void service();

    fnd::RunLoop& loop_;
    QObject receiver_;  // lives on the Qt thread: queued calls run there
    QTimer timer_;
    std::atomic<bool> queued_{false};
};

}  // namespace ui
