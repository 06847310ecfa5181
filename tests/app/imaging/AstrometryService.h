// A loopback stand-in of the astrometry.net web API for the client's tests: each path answers from
// a script of replies and every request is recorded with the main loop's virtual time; and the
// calibration of a frame solved by solve-field (Debian's astrometry.net), read by wcsinfo.
#pragma once

#include <httplib.h>
#include <RunLoop.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Astrometry.h"
#include "SyntheticStarField.h"

namespace astrometrytest {

struct Request {
    std::string method, path, contentType, body;
    double at;  // the main loop's virtual time when it arrived
};

// The service: each path answers from a script of replies (the last one repeats); every request
// is recorded with the virtual time at which the client sent it.
class FakeService {
public:
    FakeService()
    {
        auto handle = [this](const httplib::Request& req, httplib::Response& res, const std::string& body) {
            std::lock_guard lock(mutex_);
            requests_.push_back(
                {req.method, req.path, req.get_header_value("Content-Type"), body, fnd::RunLoop::main().now()});
            auto& script = replies_[req.path];
            const std::string reply = script.empty() ? "{\"status\":\"error\"}" : script.front();
            if (script.size() > 1) script.erase(script.begin());
            res.set_content(reply, "application/json");
        };
        // A multipart upload is recorded as its parts, read by the server's own multipart parser.
        auto plain = [this, handle](const httplib::Request& req, httplib::Response& res) {
            if (uploadHook_ && req.path == "/api/upload") uploadHook_(req);
            std::string body = req.body;
            if (req.is_multipart_form_data()) {
                body.clear();
                for (const auto& [name, part] : req.files)
                    body += "[" + name + "|" + part.filename + "|" + part.content_type + "]" + part.content;
            }
            handle(req, res, body);
        };
        server_.Get(".*", plain);
        server_.Post(".*", plain);
        server_.set_keep_alive_max_count(1);  // no idle connection holds up stop()
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        Astrometry::setBaseURL("http://127.0.0.1:" + std::to_string(port_) + "/api/");
        Astrometry::setBoundaryMaker([] { return std::string("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"); });
    }
    ~FakeService()
    {
        server_.stop();
        thread_.join();
        Astrometry::setBaseURL(Astrometry::kDefaultBaseURL);
        Astrometry::setBoundaryMaker(nullptr);
    }
    void script(const std::string& path, std::vector<std::string> replies)
    {
        std::lock_guard lock(mutex_);
        replies_[path] = std::move(replies);
    }
    std::string baseURL() const { return "http://127.0.0.1:" + std::to_string(port_) + "/api/"; }
    // Runs on the server's thread before an upload is answered (it may script further replies).
    void onUpload(std::function<void(const httplib::Request&)> hook) { uploadHook_ = std::move(hook); }
    std::vector<Request> requests()
    {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    std::vector<Request> requestsTo(const std::string& path)
    {
        std::vector<Request> out;
        for (const Request& r : requests())
            if (r.path == path) out.push_back(r);
        return out;
    }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::vector<Request> requests_;
    std::map<std::string, std::vector<std::string>> replies_;
    std::function<void(const httplib::Request&)> uploadHook_;
};

// Whether solve-field, wcsinfo and the finest Tycho-2 index are installed.
inline bool SolveFieldAvailable()
{
    return std::system("command -v solve-field >/dev/null 2>&1 && command -v wcsinfo >/dev/null 2>&1") == 0 &&
           std::filesystem::exists("/usr/share/astrometry/index-tycho2-10.littleendian.fits");
}

// Runs a solve-field command line; the calibration its WCS file gives ("ra", "dec",
// "orientation", "pixscale"), or null when it did not solve.
inline nlohmann::json SolveFieldCalibration(const std::string& command, const std::string& wcsPath)
{
    nlohmann::json calibration;
    if (std::system(command.c_str()) != 0 || !std::filesystem::exists(wcsPath)) return calibration;
    if (FILE* pipe = popen(("wcsinfo " + wcsPath).c_str(), "r")) {
        char line[256], key[64];
        double value;
        const std::map<std::string, std::string> names = {
            {"ra_center", "ra"}, {"dec_center", "dec"}, {"orientation", "orientation"}, {"pixscale", "pixscale"}};
        while (std::fgets(line, sizeof line, pipe))
            if (std::sscanf(line, "%63s %lf", key, &value) == 2 && names.count(key)) calibration[names.at(key)] = value;
        pclose(pipe);
    }
    return calibration;
}

// The frame the solving tests send: the Pleiades, 1000 x 750 pixels, 1.5 degrees across, north up,
// stars to magnitude 11.5 over a little noise.
inline starfield::FieldPlan PleiadesFrame()
{
    constexpr double degree = M_PI / 180;
    starfield::FieldPlan plan;
    plan.width = 1000, plan.height = 750;
    plan.centerRA = 56.75 * degree, plan.centerDec = 24.12 * degree, plan.fieldAcross = 1.5 * degree;
    plan.positionAngle = 0, plan.magnitudeLimit = 11.5, plan.zeroMagnitude = 8, plan.zeroFlux = 1500, plan.noise = 2;
    return plan;
}

// The service solving an uploaded frame with solve-field (when installed) and the upload's own
// parameters (the scale estimate within its error, the position hint): login, upload, submission
// 51 and job 510 are scripted, and the job's calibration is solve-field's, or `truth` without
// solve-field. While solve-field works the clock is held, so that a test's loop does not run the
// client's repeats ahead of it.
class SolveFieldService {
public:
    SolveFieldService(FakeService& service, nlohmann::json truth, std::atomic<bool>& clockHeld)
        : service_(service),
          calibration_(std::move(truth)),
          clockHeld_(clockHeld),
          peer_(SolveFieldAvailable()),
          folder_((std::filesystem::temp_directory_path() / ("solve-field-" + std::to_string(getpid()))).string())
    {
        std::filesystem::create_directories(folder_);
        service.script("/api/login", {R"({"status": "success", "session": "s3ss10n"})"});
        service.onUpload([this](const httplib::Request& req) { uploaded(req); });
    }
    ~SolveFieldService()
    {
        join();
        service_.onUpload(nullptr);
        std::error_code error;
        std::filesystem::remove_all(folder_, error);
    }
    void join()
    {
        if (solver_.joinable()) solver_.join();
    }
    bool peer() const { return peer_; }
    const nlohmann::json& uploadParameters() const { return uploadParams_; }

private:
    void answer()
    {
        service_.script("/api/jobs/510",
                        {calibration_.is_null() ? R"({"status":"failure"})" : R"({"status":"success"})"});
        service_.script("/api/jobs/510/info/",
                        {nlohmann::json{{"status", "success"}, {"calibration", calibration_}}.dump()});
    }
    void uploaded(const httplib::Request& req)
    {
        if (req.has_file("request-json"))
            uploadParams_ = nlohmann::json::parse(req.get_file_value("request-json").content);
        service_.script("/api/upload", {R"({"status": "success", "subid": 51})"});
        service_.script("/api/submissions/51", {R"({"jobs": [510]})"});
        if (!peer_ || !req.has_file("file")) return answer();
        std::ofstream(folder_ + "/upload.jpg", std::ios::binary) << req.get_file_value("file").content;
        service_.script("/api/jobs/510", {R"({"status": "solving"})"});
        clockHeld_ = true;
        solver_ = std::thread([this] {
            const double estimate = uploadParams_.value("scale_est", 0.0);
            const double error = uploadParams_.value("scale_err", 0.0);
            const std::string command = "solve-field --overwrite --no-plots --no-verify --cpulimit 30 --dir " +
                                        folder_ + " --temp-dir " + folder_ + " --scale-units degwidth --scale-low " +
                                        std::to_string(estimate * (1 - error / 100)) + " --scale-high " +
                                        std::to_string(estimate * (1 + error / 100)) + " --ra " +
                                        uploadParams_.value("center_ra", nlohmann::json(0)).dump() + " --dec " +
                                        uploadParams_.value("center_dec", nlohmann::json(0)).dump() + " --radius " +
                                        uploadParams_.value("radius", nlohmann::json(180)).dump() + " " + folder_ +
                                        "/upload.jpg >" + folder_ + "/solve-field.log 2>&1";
            calibration_ = SolveFieldCalibration(command, folder_ + "/upload.wcs");
            answer();
            clockHeld_ = false;
        });
    }

    FakeService& service_;
    nlohmann::json calibration_;
    nlohmann::json uploadParams_;
    std::atomic<bool>& clockHeld_;
    bool peer_;
    std::string folder_;
    std::thread solver_;
};

}  // namespace astrometrytest
