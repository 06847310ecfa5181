/*
 * Works out which survey photograph suits an object and view, finds it in the cache or fetches it.
 * SkySurveyRequestFor combines the field, file name and address; UseCachedSkySurveyImage may then
 * point the request at an existing file. SkySurveyDownload checks the reply, writes it on a
 * background queue and posts the completion to the main queue, through a State shared with its
 * callbacks. SkySurveyBatchDownload chains such fetches one at a time, each completion starting
 * the next step, with alive_ telling queued steps whether the batch still exists.
 */
#include "SkySurveyImages.h"

#include "GifPicture.h"

#include <DispatchQueue.h>
#include <DSSCache.h>
#include <Paths.h>
#include <URLSession.h>
#include <UserDefaults.h>
#include <Utility.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace fs = std::filesystem;

namespace info {
namespace {

constexpr double kMaxSide = 60;  // arcminutes

// The steps meet without a jump: 9' gives 20', 10' also 20', 25' gives 50', and 60' and 61' both
// 120'. Capped later limits the result, so from 30' up a square view gets 60'.
double BaseSide(int largestArcmin)
{
    if (largestArcmin < 10) return 20;
    if (largestArcmin <= 60) return 2.0 * largestArcmin;
    return 120;
}

// A view of 0 by 0 makes the shape ratio 0/0. NaN fails every comparison, so it is tested by
// itself and becomes the full side.
double Capped(double side) { return std::isnan(side) || side > kMaxSide ? kMaxSide : side; }

std::string Printed(const char* format, double a, double b)
{
    char text[64];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// Reads "<w>x<h>" of whole numbers.
std::optional<SkySurveyField> FieldOfName(std::string_view rest)
{
    // "60x45" gives 60 by 45; "x45", "60x" and "60x45x2" are refused. With both parts non-empty
    // and at most four digits long, the std::stod calls below cannot throw.
    const size_t x = rest.find('x');
    if (x == std::string_view::npos || x == 0 || x + 1 >= rest.size()) return std::nullopt;
    const auto digits = [](std::string_view part) {
        return part.size() <= 4 && std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    const std::string_view w = rest.substr(0, x), h = rest.substr(x + 1);
    if (!digits(w) || !digits(h)) return std::nullopt;
    return SkySurveyField{std::stod(std::string(w)), std::stod(std::string(h))};
}

}  // namespace

std::optional<SkySurveyField> SkySurveyFieldFor(int typeCode, int size1Arcsec, int size2Arcsec, double viewWidth,
                                                double viewHeight)
{
    if (typeCode < 1 || typeCode > 28) return std::nullopt;
    int largest = 15;
    // Whole arcminutes, rounded down: 599" counts as 9' and gets the 20' base. Negative sizes
    // count as 0.
    if (typeCode >= 10) largest = std::max(std::max(size1Arcsec, 0) / 60, std::max(size2Arcsec, 0) / 60);
    const double side = BaseSide(largest);
    SkySurveyField field{side, side};
    // The base side goes to the view's shorter side and the longer one is stretched: a star (30'
    // base) on a 400 by 300 view gets 40' by 30'.
    if (viewWidth > viewHeight)
        field.width = side * viewWidth / viewHeight;
    else
        field.height = side * viewHeight / viewWidth;
    field.width = Capped(field.width);
    field.height = Capped(field.height);
    return field;
}

// '%' is escaped as well so that two designations cannot share a stem: "A/B" becomes "A%2FB",
// while "A%2FB" becomes "A%252FB".
std::string SkySurveyFileStem(std::string_view designation)
{
    std::string stem;
    for (const char c : designation) {
        if (c == '%')
            stem += "%25";
        else if (c == '/')
            stem += "%2F";
        else if (c == '\\')
            stem += "%5C";
        else if (c == '\0')
            stem += "%00";
        else
            stem += c;
    }
    return stem;
}

std::optional<SkySurveyRequest> SkySurveyRequestFor(std::string_view serviceBase, const std::string& designation,
                                                    int typeCode, int size1Arcsec, int size2Arcsec, double raDegrees,
                                                    double decDegrees, double viewWidth, double viewHeight,
                                                    const std::string& cacheFolder)
{
    const auto field = SkySurveyFieldFor(typeCode, size1Arcsec, size2Arcsec, viewWidth, viewHeight);
    if (!field || designation.empty()) return std::nullopt;
    // Only the file name is rounded: a field of 26.67' by 20' is named "_27x20", while the address
    // below carries the unrounded sides.
    const auto path = fnd::Paths::childPath(
        cacheFolder, SkySurveyFileStem(designation) + Printed("_%1.0fx%1.0f", field->width, field->height) + ".gif");
    if (!path) return std::nullopt;
    SkySurveyRequest request;
    request.objectName = designation;
    request.imagePath = *path;
    request.field = *field;
    char query[256];
    std::snprintf(query, sizeof query, "/cgi-bin/dss_search?e=J2000&c=none&h=%f&w=%f&f=GIF&r=%f&d=%f&v=phase2_gsc1",
                  field->height, field->width, raDegrees, decDegrees);
    // The query starts with a slash, so the base address must come without one at its end.
    request.downloadUrl = std::string(serviceBase) + query;
    return request;
}

std::string SkySurveyCacheFolder()
{
    const std::string folder = kit::DSSCacheDirectory();
    std::error_code error;
    // The error_code form does not throw; the path is returned even when the folder could not be
    // made.
    fs::create_directories(folder, error);
    return folder;
}

bool UseCachedSkySurveyImage(SkySurveyRequest& request)
{
    const fs::path folder = fs::path(request.imagePath).parent_path();
    // The underscore belongs to the prefix, so "M 3" does not pick up "M 31_60x45.gif".
    const std::string prefix = SkySurveyFileStem(request.objectName) + "_";
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        // The length test comes first: it makes sure something stands between prefix and ending,
        // and keeps the subtractions below from wrapping around.
        if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - 4, 4, ".gif") != 0)
            continue;
        const auto field = FieldOfName(std::string_view(name).substr(prefix.size(), name.size() - prefix.size() - 4));
        if (!field) continue;
        // The first match in directory order wins, and that order is unspecified. Without a match
        // the request stays untouched.
        request.imagePath = entry.path().string();
        request.field = *field;
        return true;
    }
    return false;
}

bool IsStorableSkySurveyReply(long statusCode, std::string_view body)
{
    // Size is tested before decoding, so an oversized body never reaches the decoder.
    return statusCode >= 200 && statusCode < 300 && body.size() <= kSkySurveyMaxReplyBytes &&
           DecodeGif(body).has_value();
}

// Shared by the download object and its callbacks, whichever lives longer. The mutex guards
// completion and closed; the two atomic flags are read without it.
struct SkySurveyDownload::State {
    std::mutex mutex;
    Completion completion;
    bool closed = false;
    std::atomic<bool> finished{false};
    std::atomic<bool> overflowed{false};

    // The completion, unless the screen has closed since.
    Completion take()
    {
        std::lock_guard lock(mutex);
        if (closed) return {};
        // Moved out under the lock but called by the receiver after its release, so a completion
        // may call close() without locking the mutex twice.
        return std::move(completion);
    }
};

SkySurveyDownload::SkySurveyDownload(net::URLSession& session, const fnd::UserDefaults& defaults,
                                     SkySurveyRequest request, Completion completion, bool trimOldestFirst)
    : state_(std::make_shared<State>())
{
    // Stored before the request goes to the session, so a reply finds it in place.
    state_->completion = std::move(completion);
    net::HTTPRequest get("GET", request.downloadUrl);
    get.maxResponseBytes = kSkySurveyMaxReplyBytes;
    const std::string path = request.imagePath;
    // The reply is checked and written off the main thread; only the completion comes back to it.
    // The state outlives this object, so that a reply that arrives after closing is still kept.
    task_ = session.dataTask(get, [state = state_, &defaults, path, trimOldestFirst](const net::HTTPResponse& response,
                                                                                     const fnd::Error* error) {
        // defaults is captured by reference and used when a reply is stored, so it must outlive
        // the pending reply, even one that arrives after this object is gone.
        if (error || !IsStorableSkySurveyReply(response.statusCode, response.body)) {
            state->finished = true;
            if (auto done = state->take()) done(std::nullopt);
            return;
        }
        fnd::DispatchQueue::global().async([state, &defaults, path, trimOldestFirst, body = response.body] {
            // Written under another name and renamed when complete, so a half-written picture
            // never bears the final name. The cache lookup skips a leftover, as it does not end in
            // ".gif".
            const std::string partial = path + ".part";
            bool written = false;
            {
                // The inner block closes the stream before the rename.
                std::ofstream out(partial, std::ios::binary | std::ios::trunc);
                written = static_cast<bool>(out.write(body.data(), static_cast<std::streamsize>(body.size())));
            }
            std::error_code failure;
            if (written) fs::rename(partial, path, failure);
            if (!written || failure) fs::remove(partial, failure);
            // Trimmed after the rename, so the new file counts too, and recorded before the
            // completion is posted, which lets the completion read overflowed().
            state->overflowed = kit::Utility::flushDSSCache(defaults, trimOldestFirst);
            fnd::DispatchQueue::main().async([state, body] {
                state->finished = true;
                if (auto done = state->take()) done(body);
            });
        });
    });
}

SkySurveyDownload::~SkySurveyDownload() { close(); }

void SkySurveyDownload::close()
{
    std::lock_guard lock(state_->mutex);
    state_->closed = true;
    state_->completion = {};
}

void SkySurveyDownload::cancel()
{
    // Closed first, so that a callback set off by cancelling the task finds no completion to call.
    close();
    if (task_) task_->cancel();
    state_->finished = true;
}

bool SkySurveyDownload::finished() const { return state_->finished; }

bool SkySurveyDownload::overflowed() const { return state_->overflowed; }

SkySurveyBatchDownload::SkySurveyBatchDownload(net::URLSession& session, const fnd::UserDefaults& defaults,
                                               std::vector<SkySurveyRequest> requests, Progress progress,
                                               Finished finished)
    : session_(session),
      defaults_(defaults),
      requests_(std::move(requests)),
      progress_(std::move(progress)),
      finished_(std::move(finished)),
      alive_(std::make_shared<bool>(true))
{
    status_.total = static_cast<int>(requests_.size());
    // The first step is queued rather than run here, so the constructor reports no progress
    // itself. The weak pointer turns the step into nothing if the batch is destroyed first.
    fnd::DispatchQueue::main().async([this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.lock()) next();
    });
}

SkySurveyBatchDownload::~SkySurveyBatchDownload()
{
    // Dropped before the cancel, so a callback still to come sees that the batch is gone.
    // Destroying the batch does not report an end.
    alive_.reset();
    if (current_) current_->cancel();
}

// Passes over cached objects in a loop, starts at most one fetch and returns; that fetch's
// completion calls next() again. status_.done doubles as the index of the next request, so each
// outcome must raise it exactly once. An empty list goes straight to finish().
void SkySurveyBatchDownload::next()
{
    // Tested on each turn because the progress callback may call cancel() between two cached
    // objects.
    while (!finishedFlag_ && !status_.cancelled && status_.done < status_.total) {
        SkySurveyRequest& request = requests_[static_cast<size_t>(status_.done)];
        if (UseCachedSkySurveyImage(request)) {
            ++status_.cached;
            ++status_.done;
            if (progress_) progress_(status_);
            continue;
        }
        const std::weak_ptr<bool> alive = alive_;
        // The newest files are trimmed first: a photograph that does not fit goes, the cache
        // keeps what it held, and the run ends.
        current_ = std::make_unique<SkySurveyDownload>(
            session_, defaults_, request,
            [this, alive](std::optional<std::string> gif) {
                // alive must be tested before any member is read, since this may already be
                // destroyed.
                if (!alive.lock() || status_.cancelled) return;
                const bool overflowed = current_ && current_->overflowed();
                // Overflow is tested before the picture: a photograph that overflowed the cache
                // counts as neither fetched nor failed, though done still rises.
                if (overflowed)
                    status_.overflowed = true;
                else if (gif)
                    ++status_.fetched;
                else
                    ++status_.failed;
                ++status_.done;
                if (progress_) progress_(status_);
                // The finished fetch is dropped outside its own completion.
                fnd::DispatchQueue::main().async([this, alive, overflowed] {
                    if (!alive.lock()) return;
                    current_.reset();
                    // Ends the run with the remaining objects untouched, so done can stay below
                    // total.
                    if (overflowed)
                        finish();
                    else
                        next();
                });
            },
            false);
        return;
    }
    finish();
}

void SkySurveyBatchDownload::cancel()
{
    if (finishedFlag_ || status_.cancelled) return;
    // Set before the fetch is cancelled, so a late completion changes no counts. The end is
    // queued, not reported from inside this call.
    status_.cancelled = true;
    if (current_) current_->cancel();
    fnd::DispatchQueue::main().async([this, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.lock()) return;
        current_.reset();
        finish();
    });
}

void SkySurveyBatchDownload::finish()
{
    if (finishedFlag_) return;
    // Set before the callback, so a cancel() made from it does nothing and the end is reported
    // once, even when both next() and a queued cancel arrive here.
    finishedFlag_ = true;
    if (finished_) finished_(status_);
}

}  // namespace info
