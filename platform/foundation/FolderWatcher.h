// Reports changes to the files directly inside one folder (inotify), delivered on a run loop.
// Used for the Documents folder: files copied in, written, renamed or deleted from outside.
// While stopped nothing is reported, including changes the watcher had read but not yet
// delivered, so the application can pause it around its own writes.
#pragma once

#include "Error.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace fnd {

class RunLoop;

class FolderWatcher {
public:
    enum class Change {
        Changed,  // written and closed, or renamed into the folder from elsewhere
        Appeared,  // created
        Moved,  // renamed within the folder (from -> path)
        Removed,  // deleted, or renamed out of the folder
    };
    struct Event {
        Change change;
        std::string path;  // full path of the item
        std::string fromPath;  // Moved only: the old full path
    };
    using Handler = std::function<void(const Event&)>;

    FolderWatcher(std::string folder, Handler handler);
    FolderWatcher(std::string folder, Handler handler, RunLoop& loop);
    ~FolderWatcher();
    FolderWatcher(const FolderWatcher&) = delete;
    FolderWatcher& operator=(const FolderWatcher&) = delete;

    bool start(Error* error = nullptr);
    void stop();
    bool isRunning() const { return running_.load(); }
    const std::string& folder() const { return folder_; }

private:
    void watch(int inotifyFd, int stopFd, uint64_t generation);

    std::string folder_;
    Handler handler_;
    RunLoop* loop_;
    std::thread thread_;
    int stopFd_ = -1;
    std::atomic<bool> running_{false};
    // Events carry the generation they were read in; stop() moves it on, so late ones are dropped.
    std::shared_ptr<std::atomic<uint64_t>> generation_ = std::make_shared<std::atomic<uint64_t>>(0);
};

}  // namespace fnd
