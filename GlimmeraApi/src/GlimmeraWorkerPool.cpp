#include "GlimmeraWorkerPool.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace glimmera_detail {
namespace {

class WorkerPool {
public:
    WorkerPool()
    {
        const unsigned count = std::clamp(std::thread::hardware_concurrency(), 4u, 16u);
        for (unsigned i = 0; i < count; ++i) std::thread([this] { loop(); }).detach();
    }

    void post(std::function<void()> work)
    {
        {
            std::lock_guard guard(lock_);
            queue_.push_back(std::move(work));
        }
        ready_.notify_one();
    }

private:
    void loop()
    {
        for (;;) {
            std::function<void()> work;
            {
                std::unique_lock guard(lock_);
                ready_.wait(guard, [this] { return !queue_.empty(); });
                work = std::move(queue_.front());
                queue_.pop_front();
            }
            work();
        }
    }

    std::mutex lock_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> queue_;
};

}  // namespace

void PostToWorkerPool(std::function<void()> work)
{
    // Never destroyed: detached workers may still wait on it while the process ends.
    static WorkerPool* pool = new WorkerPool;
    pool->post(std::move(work));
}

}  // namespace glimmera_detail
