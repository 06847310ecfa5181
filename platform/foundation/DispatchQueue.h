// Queues of work: the main queue (the main run loop), and serial or concurrent background queues
// served by one shared pool of threads. Background results reach interface objects only through
// DispatchQueue::main().
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace fnd {

class DispatchQueue {
public:
    enum class Kind { Main, Serial, Concurrent };

    // The main run loop's queue.
    static DispatchQueue& main();
    // The shared concurrent background queue.
    static DispatchQueue& global();
    // A new queue that runs its work one item at a time, in order.
    static std::shared_ptr<DispatchQueue> serial(std::string label);
    // A new queue whose work items may run at the same time.
    static std::shared_ptr<DispatchQueue> concurrent(std::string label);

    // Runs work on the queue later; any thread.
    void async(std::function<void()> work);
    // Runs work on the queue after seconds. On the main queue this is a main-loop timer (so it
    // follows a virtual clock); background queues wait in real time.
    void after(double seconds, std::function<void()> work);
    // Runs work on the queue and waits for it. Never call it for a serial queue from its own
    // work, nor for the main queue from the main thread (it would wait forever; the main queue
    // then runs the work directly).
    void sync(const std::function<void()>& work);

    const std::string& label() const;
    Kind kind() const;

    struct Impl;
    explicit DispatchQueue(std::shared_ptr<Impl> impl);

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace fnd
