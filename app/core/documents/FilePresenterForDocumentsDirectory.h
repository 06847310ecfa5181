// Watches the Documents folder for files put there from outside (a file manager, a copy over the
// network, another program) and reports changes of settings documents (".skyset") and observing
// lists (".skylist"); every other change is only logged. Deletions are never held up.
//
// The application's own writes into the folder are not reported: a writer calls
// willWriteIntoDocuments(), which detaches every presenter at once and attaches it again 0.2 s
// later, so the write's own events are dropped.
#pragma once

#include "FolderWatcher.h"

#include <functional>
#include <memory>
#include <string>

namespace fnd {
class RunLoop;
}

namespace app {

class FilePresenterForDocumentsDirectory {
public:
    using ChangeHandler = std::function<void()>;
    // documentDirectoryDidChange is called on the loop (the main run loop by default).
    explicit FilePresenterForDocumentsDirectory(ChangeHandler documentDirectoryDidChange);
    FilePresenterForDocumentsDirectory(ChangeHandler documentDirectoryDidChange, fnd::RunLoop& loop);
    ~FilePresenterForDocumentsDirectory();
    FilePresenterForDocumentsDirectory(const FilePresenterForDocumentsDirectory&) = delete;
    FilePresenterForDocumentsDirectory& operator=(const FilePresenterForDocumentsDirectory&) = delete;

    // The watched folder's file URL, computed at each call.
    static std::string presentedItemURL();

    // Registers the presenter (starts watching; the folder is made when missing); false when the
    // folder cannot be watched. removeFilePresenter stops.
    bool addFilePresenter();
    void removeFilePresenter();
    bool isPresenting() const { return watcher_ && watcher_->isRunning(); }

    // Detaches every registered presenter and attaches it again 0.2 s later (main loop thread).
    static void willWriteIntoDocuments();
    static constexpr double kReattachDelay = 0.2;

    // The presenter's reports, one per kind of change.
    void presentedSubitemDidChangeAtURL(const std::string& path);
    void presentedSubitemDidAppearAtURL(const std::string& path);
    void presentedSubitemAtURL_didMoveToURL(const std::string& from, const std::string& to);
    void presentedSubitemDidDisappearAtURL(const std::string& path);

private:
    void handle(const fnd::FolderWatcher::Event& event);
    void detachForOwnWrite();

    ChangeHandler didChange_;
    fnd::RunLoop& loop_;
    std::unique_ptr<fnd::FolderWatcher> watcher_;
    bool registered_ = false;
};

}  // namespace app
