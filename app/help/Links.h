// The links screen: astronomy web sites read from the links file of the news host, with a
// built-in list while the file is on its way and when it cannot be read, and the application's
// announcement (when there is one) first. The file is read in the background, so a host that
// never answers keeps nothing waiting.
#pragma once

#include "KVViewController.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QStandardItemModel;

namespace fnd {
class UserDefaults;
}

namespace kit {
class KVTableView;
}

namespace net {
class URLSessionTask;
}

namespace help {

struct LinkEntry {
    std::string title, url;
    bool operator==(const LinkEntry&) const = default;
};

// The entries of a links file: lines split at "\n", taken as they stand, two by two (title, then
// address); a last line without a partner is dropped, and so is an entry whose address is not an
// http or https address.
std::vector<LinkEntry> ParseLinksFile(const std::string& text);
// The text of a links file as read: UTF-8 or UTF-16 (with its byte-order mark), else Latin-1.
std::string DecodeLinksFile(const std::string& bytes);
// The built-in list (twelve sites).
const std::vector<LinkEntry>& BuiltInLinks();
// The links file's address on the news host the settings store names.
std::string LinksFileURL(const fnd::UserDefaults& defaults);

class LinksViewController : public kit::KVViewController {
public:
    static constexpr double kRequestTimeout = 30;
    static constexpr size_t kMaxFileBytes = 256 * 1024;

    // The list asks for the links file on the news host the settings store names.
    explicit LinksViewController(const fnd::UserDefaults& defaults, QWidget* parent = nullptr);
    // Where the announcement of the moment comes from (the application's announcement checker
    // unless set): its title and address, or nothing.
    using AnnouncementSource = std::function<std::optional<LinkEntry>()>;
    static void setAnnouncementSource(AnnouncementSource source);
    ~LinksViewController() override;

    const std::vector<LinkEntry>& entries() const { return entries_; }
    // True once the links file was answered (read or failed).
    bool fileAnswered() const { return answered_; }
    kit::KVTableView* mainTable() const { return table_; }
    // Opens the row's site in the in-app browser on this screen's navigation stack.
    void selectRow(int row);
    void doneTouched();

private:
    void fillRows(const std::vector<LinkEntry>* fromFile);

    kit::KVTableView* table_;
    QStandardItemModel* model_;
    std::vector<LinkEntry> entries_;
    std::shared_ptr<net::URLSessionTask> task_;
    bool answered_ = false;
};

}  // namespace help
