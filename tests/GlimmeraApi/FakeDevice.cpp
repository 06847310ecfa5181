#include "FakeDevice.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

std::string RecordedRequest::header(const std::string& name) const
{
    const auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
}

FakeDevice::FakeDevice() : server_(std::make_unique<httplib::Server>()) { start(); }

FakeDevice::FakeDevice(const std::string& certificate, const std::string& key)
    : server_(std::make_unique<httplib::SSLServer>(certificate.c_str(), key.c_str())), https_(true)
{
    start();
}

void FakeDevice::start()
{
    if (!server_->is_valid()) throw std::runtime_error("the fake device cannot start");
    const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        handle(request, response);
    };
    server_->Get(".*", handler);
    server_->Put(".*", handler);
    server_->Post(".*", handler);
    server_->Delete(".*", handler);
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

FakeDevice::~FakeDevice()
{
    stopping_ = true;
    release();
    server_->stop();
    thread_.join();
}

std::string FakeDevice::baseURL() const
{
    return std::string(https_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + kBasePath;
}

void FakeDevice::reply(const std::string& method, const std::string& path, ScriptedReply reply)
{
    std::lock_guard guard(lock_);
    replies_[method + " " + path] = std::move(reply);
}

std::vector<RecordedRequest> FakeDevice::requests() const
{
    std::lock_guard guard(lock_);
    return requests_;
}

RecordedRequest FakeDevice::lastRequest() const
{
    std::lock_guard guard(lock_);
    return requests_.empty() ? RecordedRequest{} : requests_.back();
}

bool FakeDevice::waitForRequests(size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, timeout, [&] { return requests_.size() >= count; });
}

void FakeDevice::release()
{
    std::lock_guard guard(lock_);
    released_ = true;
    changed_.notify_all();
}

void FakeDevice::handle(const httplib::Request& request, httplib::Response& response)
{
    RecordedRequest record;
    record.method = request.method;
    record.target = request.target;
    const size_t question = record.target.find('?');
    record.path = record.target.substr(0, question);
    if (record.path.rfind(kBasePath, 0) == 0) record.path.erase(0, std::string(kBasePath).size());
    if (question != std::string::npos) record.query = record.target.substr(question + 1);
    record.headers = request.headers;
    record.body = request.body;
    for (const auto& [name, part] : request.files) record.parts[name] = {part.filename, part.content};

    ScriptedReply reply;
    {
        std::lock_guard guard(lock_);
        requests_.push_back(record);
        changed_.notify_all();
        const auto found = replies_.find(record.method + " " + record.path);
        if (found != replies_.end()) reply = found->second;
    }
    if (reply.holdUntilReleased) {
        std::unique_lock guard(lock_);
        changed_.wait(guard, [this] { return released_; });
    }
    if (reply.delayMilliseconds) std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayMilliseconds));
    response.status = reply.status;
    for (const auto& [name, value] : reply.headers) response.set_header(name, value);
    if (reply.trickleBytesPerSecond) {
        const auto pause = std::chrono::milliseconds(1000 / reply.trickleBytesPerSecond);
        response.set_chunked_content_provider("application/json", [this, pause](size_t, httplib::DataSink& sink) {
            std::this_thread::sleep_for(pause);
            return !stopping_ && sink.write(" ", 1);
        });
        return;
    }
    if (reply.dropConnection) {
        response.set_content_provider(1000, "application/json",
                                      [](size_t, size_t, httplib::DataSink&) { return false; });
        return;
    }
    response.set_content(reply.body, reply.contentType.c_str());
}

TestCertificate TestCertificate::make(const std::string& folder, const std::string& name)
{
    TestCertificate out{folder + "/" + name + ".pem", folder + "/" + name + ".key"};
    const std::string command =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 "
        "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
        out.keyPath + "' -out '" + out.certificatePath + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("openssl could not make a certificate");
    return out;
}

void CompletionLatch::countDown()
{
    std::lock_guard guard(lock_);
    --remaining_;
    done_.notify_all();
}

bool CompletionLatch::wait(std::chrono::milliseconds timeout)
{
    std::unique_lock guard(lock_);
    return done_.wait_for(guard, timeout, [this] { return remaining_ <= 0; });
}

TemporaryFolder::TemporaryFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "glimmera-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
    path = pattern;
}

TemporaryFolder::~TemporaryFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}
