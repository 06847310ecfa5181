/*
 * Routes work to the main run loop or to one shared pool of threads, depending on the queue's
 * kind. A serial queue keeps its own list and has at most one drain job in the pool, which is what
 * gives it its order. Delayed background work waits on a separate thread and is then queued like
 * other work. Locks are released before a work item runs, so the item may queue more work.
 */
#include "DispatchQueue.h"

#include "RunLoop.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <thread>

namespace fnd {

namespace {

// Worker threads shared by every background queue.
class ThreadPool {
public:
    ThreadPool()
    {
        // The core count may be reported as 0, which gives 2 threads; 32 cores give 16.
        const unsigned count = std::clamp(std::thread::hardware_concurrency(), 2u, 16u);
        for (unsigned i = 0; i < count; ++i) workers_.emplace_back([this] { work(); });
    }
    // Jobs already submitted are still run before the threads end, because work() returns only
    // when stopping with an empty list.
    ~ThreadPool()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        ready_.notify_all();
        for (auto& worker : workers_) worker.join();
    }
    void submit(std::function<void()> job)
    {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        ready_.notify_one();
    }
    static ThreadPool& shared()
    {
        static ThreadPool pool;
        return pool;
    }

private:
    void work()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                // The wait ended with no job, so the pool is stopping.
                if (jobs_.empty()) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
        }
    }
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

// One thread that holds background work until its time has come.
class DelayThread {
public:
    DelayThread() : thread_([this] { work(); }) {}
    // Unlike the pool, this drops jobs whose time has not come.
    ~DelayThread()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    void schedule(double seconds, std::function<void()> job)
    {
        {
            std::lock_guard lock(mutex_);
            const auto when =
                std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                       std::chrono::duration<double>(std::max(0.0, seconds)));
            jobs_.emplace(when, std::move(job));
        }
        // The new job may be due before the one being waited for, so the thread has to look again.
        changed_.notify_all();
    }
    static DelayThread& shared()
    {
        static DelayThread thread;
        return thread;
    }

private:
    void work()
    {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            if (jobs_.empty()) {
                changed_.wait(lock);
                continue;
            }
            auto first = jobs_.begin();
            if (first->first > std::chrono::steady_clock::now()) {
                changed_.wait_until(lock, first->first);
                // Starts over rather than running the job: the wait may have ended early or an
                // earlier job may have arrived.
                continue;
            }
            auto job = std::move(first->second);
            jobs_.erase(first);
            // The job runs unlocked because it may call schedule(), which takes the same mutex.
            // The job was removed from the map first, so changes made meanwhile do not affect it.
            lock.unlock();
            job();
            lock.lock();
        }
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    // Ordered by due time; jobs with equal times keep the order in which they were scheduled.
    std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> jobs_;
    bool stopping_ = false;
    // Declared last so that the mutex, the map and the flag exist before the thread starts using
    // them.
    std::thread thread_;
};

}  // namespace

// The state behind a queue, shared with its drain job and delayed work, so that these can outlive
// the DispatchQueue object.
struct DispatchQueue::Impl : std::enable_shared_from_this<DispatchQueue::Impl> {
    Kind kind;
    std::string label;
    std::mutex mutex;
    std::deque<std::function<void()>> pending;  // serial queues
    // True from the moment a drain job is requested until it finds the list empty; guarded by
    // mutex.
    bool draining = false;

    Impl(Kind k, std::string l) : kind(k), label(std::move(l)) {}

    void async(std::function<void()> work)
    {
        switch (kind) {
        case Kind::Main: RunLoop::main().post(std::move(work)); return;
        case Kind::Concurrent: ThreadPool::shared().submit(std::move(work)); return;
        case Kind::Serial: {
            std::lock_guard lock(mutex);
            pending.push_back(std::move(work));
            // The running drain job will reach this item; a second one would let two items run at
            // the same time.
            if (draining) return;
            draining = true;
        }
            ThreadPool::shared().submit([self = shared_from_this()] { self->drain(); });
            return;
        }
    }

    // Runs items one by one on a single pool thread, including those added meanwhile, and so
    // occupies that thread until the list is empty.
    void drain()
    {
        for (;;) {
            std::function<void()> work;
            {
                std::lock_guard lock(mutex);
                if (pending.empty()) {
                    // Cleared under the lock that found the list empty, so a concurrent async()
                    // either has its item seen here or starts a new drain job.
                    draining = false;
                    return;
                }
                work = std::move(pending.front());
                pending.pop_front();
            }
            work();
        }
    }
};

DispatchQueue::DispatchQueue(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

DispatchQueue& DispatchQueue::main()
{
    static DispatchQueue queue(std::make_shared<Impl>(Kind::Main, "main"));
    return queue;
}

DispatchQueue& DispatchQueue::global()
{
    static DispatchQueue queue(std::make_shared<Impl>(Kind::Concurrent, "global"));
    return queue;
}

std::shared_ptr<DispatchQueue> DispatchQueue::serial(std::string label)
{
    return std::make_shared<DispatchQueue>(std::make_shared<Impl>(Kind::Serial, std::move(label)));
}

std::shared_ptr<DispatchQueue> DispatchQueue::concurrent(std::string label)
{
    return std::make_shared<DispatchQueue>(std::make_shared<Impl>(Kind::Concurrent, std::move(label)));
}

void DispatchQueue::async(std::function<void()> work) { impl_->async(std::move(work)); }

void DispatchQueue::after(double seconds, std::function<void()> work)
{
    if (impl_->kind == Kind::Main) {
        RunLoop::main().performAfter(seconds, nullptr, {}, std::move(work));
        return;
    }
    // Keeps the state rather than the queue object, so the work still runs if the queue is
    // released during the delay. The delay thread merely passes it on, so a long item does not
    // hold up other timers.
    DelayThread::shared().schedule(seconds,
                                   [impl = impl_, work = std::move(work)]() mutable { impl->async(std::move(work)); });
}

// The calling thread blocks until the work is done. On a concurrent queue a call from a pool
// thread ties that thread up, so enough such calls at once leave no thread to run the work.
void DispatchQueue::sync(const std::function<void()>& work)
{
    if (impl_->kind == Kind::Main && RunLoop::isMainThread()) {
        work();
        return;
    }
    std::promise<void> done;
    impl_->async([&] {
        work();
        done.set_value();
    });
    done.get_future().wait();
}

const std::string& DispatchQueue::label() const { return impl_->label; }

DispatchQueue::Kind DispatchQueue::kind() const { return impl_->kind; }

}  // namespace fnd
