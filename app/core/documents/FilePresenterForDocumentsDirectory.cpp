/*
 * Turns the events of a folder watcher into log lines and, for settings documents and observing
 * lists, into a call of the change handler. addFilePresenter() enters the presenter in a shared
 * list and starts its watcher, whose events go through handle() to one report method per kind of
 * change. willWriteIntoDocuments() walks the shared list, stops each watcher and schedules its
 * restart on that presenter's loop. The list has no lock, so adding, removing and detaching must
 * stay on one thread.
 */
#include "FilePresenterForDocumentsDirectory.h"

#include "Paths.h"
#include "RunLoop.h"
#include "URL.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace app {

namespace {

// The registered presenters (main loop thread only).
std::vector<FilePresenterForDocumentsDirectory*>& Registered()
{
    // Holds plain pointers without owning them; the destructor takes its presenter out again.
    static std::vector<FilePresenterForDocumentsDirectory*> presenters;
    return presenters;
}

bool EndsWithFilePresenterForDocumentsDirectory(const std::string& text, const std::string& suffix)
{
    // The size test comes first because the unsigned subtraction would wrap for a name shorter
    // than the suffix. The comparison is case-sensitive.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

FilePresenterForDocumentsDirectory::FilePresenterForDocumentsDirectory(ChangeHandler documentDirectoryDidChange)
    : FilePresenterForDocumentsDirectory(std::move(documentDirectoryDidChange), fnd::RunLoop::main())
{}

FilePresenterForDocumentsDirectory::FilePresenterForDocumentsDirectory(ChangeHandler documentDirectoryDidChange,
                                                                       fnd::RunLoop& loop)
    : didChange_(std::move(documentDirectoryDidChange)), loop_(loop)
{}

FilePresenterForDocumentsDirectory::~FilePresenterForDocumentsDirectory()
{
    // Leaving the list first means a later willWriteIntoDocuments() cannot reach a destroyed
    // presenter. The cancel that follows matters because the delayed restart captures this.
    removeFilePresenter();
    loop_.cancelPreviousPerformRequests(this);
}

std::string FilePresenterForDocumentsDirectory::presentedItemURL()
{
    return fnd::URL::fileURL(fnd::Paths::documentsDirectory()).string();
}

bool FilePresenterForDocumentsDirectory::addFilePresenter()
{
    // A repeated call does not enter the presenter twice.
    if (!registered_) Registered().push_back(this);
    registered_ = true;
    // During the pause after an own write this is false, so a call then replaces the stopped
    // watcher with a started one. The pending restart later finds it running and does nothing.
    if (isPresenting()) return true;
    const std::string folder = fnd::Paths::documentsDirectory();
    // An error here is not reported; start() below decides whether the folder can be watched.
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    watcher_ = std::make_unique<fnd::FolderWatcher>(
        folder, [this](const fnd::FolderWatcher::Event& event) { handle(event); }, loop_);
    fnd::Error error;
    if (!watcher_->start(&error)) {
        std::fprintf(stderr, "FilePresenterForDocumentsDirectory: cannot watch %s: %s\n", folder.c_str(),
                     error.description().c_str());
        watcher_.reset();
        return false;
    }
    return true;
}

void FilePresenterForDocumentsDirectory::removeFilePresenter()
{
    auto& presenters = Registered();
    presenters.erase(std::remove(presenters.begin(), presenters.end(), this), presenters.end());
    registered_ = false;
    // A write shortly before the removal may have left a restart waiting, which must not bring the
    // watching back.
    loop_.cancelPreviousPerformRequests(this, "addFilePresenter");
    if (watcher_) watcher_->stop();
    watcher_.reset();
}

void FilePresenterForDocumentsDirectory::willWriteIntoDocuments()
{
    for (FilePresenterForDocumentsDirectory* presenter : Registered()) presenter->detachForOwnWrite();
}

void FilePresenterForDocumentsDirectory::detachForOwnWrite()
{
    if (watcher_) watcher_->stop();
    // Each write begins the delay anew: with writes at 0 and 0.15 s, the watcher starts again at
    // 0.35 s, not at 0.2 s.
    loop_.cancelPreviousPerformRequests(this, "addFilePresenter");
    loop_.performAfter(kReattachDelay, this, "addFilePresenter", [this] {
        // The state is checked when the delay ends, since the presenter may have been removed or
        // given a new watcher meanwhile.
        if (registered_ && watcher_ && !watcher_->isRunning()) watcher_->start();
    });
}

void FilePresenterForDocumentsDirectory::handle(const fnd::FolderWatcher::Event& event)
{
    switch (event.change) {
    case fnd::FolderWatcher::Change::Changed: presentedSubitemDidChangeAtURL(event.path); break;
    // An appearance is only logged; the handler runs for a Changed event or a move.
    case fnd::FolderWatcher::Change::Appeared: presentedSubitemDidAppearAtURL(event.path); break;
    case fnd::FolderWatcher::Change::Moved:
        presentedSubitemAtURL_didMoveToURL(event.fromPath, event.path);
        // A document renamed to a document name is new to the folder.
        presentedSubitemDidChangeAtURL(event.path);
        break;
    case fnd::FolderWatcher::Change::Removed: presentedSubitemDidDisappearAtURL(event.path); break;
    }
}

void FilePresenterForDocumentsDirectory::presentedSubitemDidChangeAtURL(const std::string& path)
{
    const std::string url = fnd::URL::fileURL(path).string();
    std::fprintf(stderr, "FilePresenterForDocumentsDirectory presentedSubitemDidChangeAtURL: %s\n", url.c_str());
    const std::string name = std::filesystem::path(path).filename().string();
    // The handler learns that some document changed, not which one. An empty handler is allowed.
    if ((EndsWithFilePresenterForDocumentsDirectory(name, ".skylist") ||
         EndsWithFilePresenterForDocumentsDirectory(name, ".skyset")) &&
        didChange_)
        didChange_();
}

void FilePresenterForDocumentsDirectory::presentedSubitemDidAppearAtURL(const std::string& /*path*/)
{
    std::fprintf(stderr, "FilePresenterForDocumentsDirectory presentedSubitemDidAppearAtURL:\n");
}

void FilePresenterForDocumentsDirectory::presentedSubitemAtURL_didMoveToURL(const std::string& from,
                                                                            const std::string& to)
{
    std::fprintf(stderr, "FilePresenterForDocumentsDirectory presentedSubitemAtURL: %s didMoveToURL: %s\n",
                 fnd::URL::fileURL(from).string().c_str(), fnd::URL::fileURL(to).string().c_str());
}

// Deletions go ahead at once: nothing is held open or locked here.
void FilePresenterForDocumentsDirectory::presentedSubitemDidDisappearAtURL(const std::string& /*path*/)
{
    std::fprintf(stderr, "FilePresenterForDocumentsDirectory accommodatePresentedSubitemDeletionAtURL:\n");
}

}  // namespace app
