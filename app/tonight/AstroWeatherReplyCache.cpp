/*
 * Keeps web replies as files and bounds both their size and their number. Storing and looking up
 * both go through pathFor, so a URL leads to the same file each time. Trimming happens only after
 * a successful write, and file times alone carry the age, so there is no index to keep in step.
 */
#include "AstroWeatherReplyCache.h"

#include "Files.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace tonight {

namespace {

constexpr const char* kSuffix = ".reply";

}  // namespace

AstroWeatherReplyCache::AstroWeatherReplyCache(std::string folder, size_t maxEntries, size_t maxBytes)
    : folder_(std::move(folder)), maxEntries_(maxEntries), maxBytes_(maxBytes)
{}

std::string AstroWeatherReplyCache::pathFor(const std::string& url) const
{
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(url), QCryptographicHash::Sha256).toHex();
    return (std::filesystem::path(folder_) / (digest.toStdString() + kSuffix)).string();
}

std::optional<std::string> AstroWeatherReplyCache::lookup(const std::string& url) const
{
    // An empty folder name switches the cache off, here and in store.
    if (folder_.empty()) return std::nullopt;
    return fnd::Files::read(pathFor(url), maxBytes_);
}

void AstroWeatherReplyCache::store(const std::string& url, const std::string& body) const
{
    if (folder_.empty() || body.size() > maxBytes_) return;
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    // Mode 0600 lets only the file's owner read the reply. A folder that could not be created
    // shows up here as a failed write.
    if (!fnd::Files::writeAtomically(pathFor(url), body, nullptr, 0600)) return;
    // Oldest first; the reply just written is the newest and stays.
    std::vector<std::pair<std::filesystem::file_time_type, std::filesystem::path>> replies;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, ec)) {
        // Files with another extension are neither counted nor removed.
        if (!entry.is_regular_file(ec) || entry.path().extension() != kSuffix) continue;
        replies.emplace_back(entry.last_write_time(ec), entry.path());
    }
    if (replies.size() <= maxEntries_) return;
    std::sort(replies.begin(), replies.end());
    const std::string kept = pathFor(url);
    size_t excess = replies.size() - maxEntries_;
    for (const auto& [time, path] : replies) {
        if (excess == 0) break;
        // File times can tie, so the new reply might not sort last; it is skipped by name.
        if (path.string() == kept) continue;
        std::filesystem::remove(path, ec);
        excess--;
    }
}

}  // namespace tonight
