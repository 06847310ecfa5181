// A tile service on 127.0.0.1 and a free port for the map tests, run on its own thread: the tile
// pyramid of the build (tools/maps/make_tile_pyramid.py) under "/tiles/{z}/{x}/{y}.png" and under
// the light-pollution service's path (deeper zooms get their zoom-3 tile), an HTML page in place of every tile under "/html/", and
// under "/truncated/" the real tiles cut to half their length (sent as complete replies), and
// under "/given/" the bytes given to setGivenTile. It counts the requests it answers.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

namespace tiletest {

class TileServer {
public:
    static constexpr int kDeepestZoom = 3;

    explicit TileServer(std::string pyramid) : pyramid_(std::move(pyramid))
    {
        const char* tile = R"((\d+)/(\d+)/(\d+)\.png)";
        auto serve = [this](const httplib::Request& request, httplib::Response& response, int cut) {
            ++requests;
            // Deeper zooms than the pyramid's get the tile of zoom 3 above them.
            int z = std::stoi(request.matches[1].str()), x = std::stoi(request.matches[2].str()),
                y = std::stoi(request.matches[3].str());
            for (; z > kDeepestZoom; --z) x /= 2, y /= 2;
            std::ifstream in(
                pyramid_ + "/" + std::to_string(z) + "/" + std::to_string(x) + "/" + std::to_string(y) + ".png",
                std::ios::binary);
            if (!in) {
                response.status = 404;
                return;
            }
            std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (cut > 1) bytes.resize(bytes.size() / size_t(cut));
            response.set_content(bytes, "image/png");
        };
        server_.Get(std::string("/tiles/") + tile, [serve](const auto& q, auto& r) { serve(q, r, 1); });
        server_.Get(std::string("/tiles/global_light_pollution_images/") + tile,
                    [serve](const auto& q, auto& r) { serve(q, r, 1); });
        server_.Get(std::string("/truncated/") + tile, [serve](const auto& q, auto& r) { serve(q, r, 2); });
        server_.Get(std::string("/html/") + tile, [this](const httplib::Request&, httplib::Response& response) {
            ++requests;
            response.set_content("<html><body>Service unavailable</body></html>", "text/html");
        });
        server_.Get(std::string("/given/") + tile, [this](const httplib::Request&, httplib::Response& response) {
            ++requests;
            std::lock_guard<std::mutex> lock(mutex_);
            response.set_content(givenTile_, "image/jpeg");
        });
        server_.set_keep_alive_max_count(1);  // no idle connection holds up stop()
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ~TileServer()
    {
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }
    std::string host() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::string url(const std::string& path) const { return host() + path; }

    std::atomic<int> requests{0};

    void setGivenTile(std::string bytes)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        givenTile_ = std::move(bytes);
    }

private:
    std::mutex mutex_;
    std::string givenTile_;
    std::string pyramid_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};

// The colour of the pyramid's cell at a world point (unit square): 8 x 8 cells.
inline void PyramidCellColour(double worldX, double worldY, int& red, int& green, int& blue)
{
    const int column = int(worldX * 8), row = int(worldY * 8);
    red = 32 * column + 16;
    green = 32 * row + 16;
    blue = 128;
}

}  // namespace tiletest
