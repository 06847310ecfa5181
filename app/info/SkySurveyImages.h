// Sky-survey photographs: the field and request for one object, the cache of fetched GIFs in a
// folder of their own under Caches, and the fetch that stores only sound pictures.
//
// The field is picked from the object's catalogued size (stars 15', deep-sky objects their larger
// catalogued side): a base side of 20' below 10', twice the size up to 60', 120' beyond, shaped
// like the view and capped at 60' a side. A cached file is named after the designation (made
// safe as a file name: '%' and '/' are written %25 and %2F) and the field in whole arcminutes,
// "<designation>_<w>x<h>.gif"; any file of the object is reused whatever view shape made it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fnd {
class UserDefaults;
}

namespace net {
class URLSession;
class URLSessionTask;
}  // namespace net

namespace info {

// The user-defaults key of the service's base address ("https://host"), and its default.
constexpr const char* kSkySurveyServiceKey = "DSSServiceURL";
constexpr const char* kSkySurveyDefaultService = "https://archive.stsci.edu";
// A reply larger than this is not a survey photograph.
constexpr size_t kSkySurveyMaxReplyBytes = 8u << 20;

struct SkySurveyField {
    double width = 0;  // arcminutes
    double height = 0;
};

struct SkySurveyRequest {
    std::string objectName;  // the designation
    std::string imagePath;  // the cache file in effect
    std::string downloadUrl;
    SkySurveyField field;
};

// Objects of type codes 1 to 28 (stars and deep-sky objects) qualify; sizes in whole arcseconds
// count for deep-sky objects (codes 10 to 28) only. The view is in points, any shape.
std::optional<SkySurveyField> SkySurveyFieldFor(int typeCode, int size1Arcsec, int size2Arcsec, double viewWidth,
                                                double viewHeight);

// The request for an object at right ascension and declination (degrees) on a view, its image
// named in cacheFolder. Nothing when the object does not qualify or its designation makes no
// file name.
std::optional<SkySurveyRequest> SkySurveyRequestFor(std::string_view serviceBase, const std::string& designation,
                                                    int typeCode, int size1Arcsec, int size2Arcsec, double raDegrees,
                                                    double decDegrees, double viewWidth, double viewHeight,
                                                    const std::string& cacheFolder);

// The designation as the stem of a file name.
std::string SkySurveyFileStem(std::string_view designation);

// The folder of the cached photographs (created when missing).
std::string SkySurveyCacheFolder();

// Points the request at a cached file of the same object when one exists (of any field; the
// request then takes that file's field, in whole arcminutes, for its label). True when a file
// was found.
bool UseCachedSkySurveyImage(SkySurveyRequest& request);

// A reply worth keeping: a success status and a body that decodes as a GIF of sane size.
bool IsStorableSkySurveyReply(long statusCode, std::string_view body);

// One photograph's fetch. The reply is stored in the cache (and the cache trimmed to the limit
// the store gives, the oldest files first unless asked otherwise) only when it is storable; the completion
// then gets the GIF's bytes, otherwise nothing. After close() a storable reply is still stored
// but the completion is not called.
class SkySurveyDownload {
public:
    using Completion = std::function<void(std::optional<std::string> gif)>;
    SkySurveyDownload(net::URLSession& session, const fnd::UserDefaults& defaults, SkySurveyRequest request,
                      Completion completion, bool trimOldestFirst = true);
    ~SkySurveyDownload();
    void close();
    void cancel();
    bool finished() const;
    // Whether the stored reply took the cache over its limit (the trim then removed files).
    bool overflowed() const;

private:
    struct State;
    std::shared_ptr<State> state_;
    std::shared_ptr<net::URLSessionTask> task_;
};

// The photographs of several objects fetched into the cache one after another, for the
// observing lists: an object already cached is skipped, a failed fetch is counted and passed
// over, and the run ends when a stored photograph takes the cache over its limit (the newest
// files are trimmed, so the cache keeps what it held) or when it is cancelled (the fetch under
// way is dropped). Progress and the end are reported on the main loop.
class SkySurveyBatchDownload {
public:
    struct Status {
        int done = 0;  // objects dealt with
        int total = 0;
        int fetched = 0;  // photographs stored
        int cached = 0;  // already in the cache
        int failed = 0;
        bool overflowed = false;
        bool cancelled = false;
    };
    using Progress = std::function<void(const Status&)>;
    using Finished = std::function<void(const Status&)>;
    SkySurveyBatchDownload(net::URLSession& session, const fnd::UserDefaults& defaults,
                           std::vector<SkySurveyRequest> requests, Progress progress, Finished finished);
    ~SkySurveyBatchDownload();
    SkySurveyBatchDownload(const SkySurveyBatchDownload&) = delete;
    SkySurveyBatchDownload& operator=(const SkySurveyBatchDownload&) = delete;
    // Ends the run with cancelled set; the end is still reported (on the main loop).
    void cancel();
    bool finished() const { return finishedFlag_; }
    const Status& status() const { return status_; }

private:
    void next();
    void finish();

    net::URLSession& session_;
    const fnd::UserDefaults& defaults_;
    std::vector<SkySurveyRequest> requests_;
    Progress progress_;
    Finished finished_;
    Status status_;
    std::unique_ptr<SkySurveyDownload> current_;
    bool finishedFlag_ = false;
    std::shared_ptr<bool> alive_;
};

}  // namespace info
