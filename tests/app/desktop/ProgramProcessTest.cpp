// The program run as a user runs it, in a home folder of its own under a real X server (ctest runs
// it under Xvfb), looked at through the X server: every window it shows besides the main window
// is transient for a window of the program (so that a window manager keeps it above that window,
// which a click on the main window would otherwise bring over it), and a SIGTERM ends it as Quit
// does, with its settings document written. Skips without a display or the built catalogues.
#include "CSettings.h"
#include "MissingPeer.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The X server's view of the program's windows.
class XServer {
public:
    XServer() : connection_(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(connection_)) return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        pidAtom_ = atom("_NET_WM_PID");
    }
    ~XServer() { xcb_disconnect(connection_); }
    bool connected() const { return root_ != 0; }

    // The shown top-level windows of the process.
    std::vector<xcb_window_t> windowsOf(pid_t pid)
    {
        std::vector<xcb_window_t> shown;
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)> tree(
            xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr), &free);
        if (!tree) return shown;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); i++) {
            std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> attributes(
                xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, children[i]),
                                                nullptr),
                &free);
            if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
            if (windowProperty(children[i], pidAtom_, XCB_ATOM_CARDINAL) == std::optional<uint32_t>(pid))
                shown.push_back(children[i]);
        }
        return shown;
    }
    // Asks the window to close as a window manager's close button does (WM_DELETE_WINDOW).
    void askToClose(xcb_window_t window)
    {
        xcb_client_message_event_t message = {};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = atom("WM_PROTOCOLS");
        message.data.data32[0] = atom("WM_DELETE_WINDOW");
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(connection_);
    }
    // WM_TRANSIENT_FOR of the window, when it has one.
    std::optional<uint32_t> transientFor(xcb_window_t window)
    {
        return windowProperty(window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW);
    }

private:
    xcb_atom_t atom(const char* name)
    {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(
            xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, uint16_t(strlen(name)), name), nullptr),
            &free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    std::optional<uint32_t> windowProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
    {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
            xcb_get_property_reply(connection_, xcb_get_property(connection_, 0, window, property, type, 0, 1),
                                   nullptr),
            &free);
        if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4) return std::nullopt;
        return *static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    }

    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
    xcb_atom_t pidAtom_ = XCB_ATOM_NONE;
};

// Polls the condition until it holds or a minute has passed (a loaded machine starts the program
// slowly; nothing here depends on how fast).
bool WaitUntil(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

class ProgramProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) SKIP_MISSING_PEER() << "no X display";
        if (!fs::exists(ZENITHARA_BINARY_DIR "/SkyData/Stars.skydat")) SKIP_MISSING_PEER() << "no built catalogues";
        ASSERT_TRUE(x.connected());
        home = fs::path(ZENITHARA_BINARY_DIR) / "test-output" /
               ("program-process-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(home);
        fs::create_directories(home);
        setenv("ZENITHARA_HOME", home.c_str(), 1);
    }
    void TearDown() override
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    // Starts the program with the arguments; its process id. Under LeakSanitizer (make
    // test-sanitized sets LSAN_OPTIONS) the program starts with Mesa's software driver loaded
    // beforehand: Mesa's EGL otherwise unloads the driver when Qt ends, before the leak check, and
    // what the driver's own data held then reads as a leak from an unnamed module.
    pid_t start(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), ZENITHARA_BINARY_DIR "/zenithara");
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        std::vector<std::string> variables;
        for (char** variable = environ; *variable; ++variable) variables.emplace_back(*variable);
        if (std::getenv("LSAN_OPTIONS") && !std::getenv("LD_PRELOAD"))
            for (const char* driver : {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "/usr/lib64/dri/swrast_dri.so"})
                if (fs::exists(driver)) {
                    variables.push_back(std::string("LD_PRELOAD=") + driver);
                    break;
                }
        std::vector<char*> envp;
        for (std::string& variable : variables) envp.push_back(variable.data());
        envp.push_back(nullptr);
        pid_t started = -1;
        if (posix_spawn(&started, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
        return started;
    }
    // A second start, which hands its command line to the running program and ends.
    void handOff(std::vector<std::string> arguments)
    {
        const pid_t second = start(std::move(arguments));
        ASSERT_GT(second, 0);
        int status = -1;
        ASSERT_EQ(waitpid(second, &status, 0), second);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    size_t windowCount() { return x.windowsOf(pid).size(); }
    // Waits for the program to end; its exit status.
    int exitStatus()
    {
        int status = -1;
        EXPECT_EQ(waitpid(pid, &status, 0), pid);
        pid = -1;
        return status;
    }
    double savedFieldOfView()
    {
        CSettings* document = ReadCSettingsFile((home / "Documents" / "[CurrentSettings].skyset").c_str());
        if (!document) return NAN;
        const double fov = CSettings::getDouble(document, "DisplayFOV", 0, NAN);
        DeleteCSettingsTree(document);
        return fov;
    }

    XServer x;
    fs::path home;
    pid_t pid = -1;
};

// Each screen a command opens is a window transient for a window of the program (the chain ends
// at the main window), and never one a window manager would let the main window cover.
TEST_F(ProgramProcess, EveryScreenIsTransientForTheMainWindowAndSigtermSavesTheSettings)
{
    pid = start({"--size", "800x600", "--fov", "60"});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitUntil([&] { return windowCount() == 1; })) << "the main window shows";
    const xcb_window_t mainWindow = x.windowsOf(pid).front();

    // The tonight panel (with a changed field of view in the same command line), the events
    // finder, the calendar, on-demand data and the account settings, each opened as a command
    // handed to the program.
    const std::vector<std::vector<std::string>> commands = {{"--fov", "12", "zenithara://tonight"},
                                                            {"zenithara://tonight/events"},
                                                            {"zenithara://tonight/calendar"},
                                                            {"zenithara://settings/iap"},
                                                            {"zenithara://settings/orbitra"}};
    for (const auto& command : commands) {
        SCOPED_TRACE(command.back());
        const size_t before = windowCount();
        ASSERT_NO_FATAL_FAILURE(handOff(command));
        ASSERT_TRUE(WaitUntil([&] { return windowCount() > before; })) << "the screen opens a window";
    }
    // Every window of the program but the main one leads through its transient parents to the
    // main window.
    const std::vector<xcb_window_t> windows = x.windowsOf(pid);
    const std::set<xcb_window_t> ours(windows.begin(), windows.end());
    for (const xcb_window_t window : windows) {
        if (window == mainWindow) continue;
        std::optional<uint32_t> up = x.transientFor(window);
        ASSERT_TRUE(up.has_value()) << "window " << window << " has no transient parent";
        std::set<uint32_t> seen;
        while (up && *up != mainWindow && ours.contains(*up) && seen.insert(*up).second) up = x.transientFor(*up);
        EXPECT_EQ(up, std::optional<uint32_t>(mainWindow)) << "window " << window;
    }

    // A SIGTERM (a log-out, a shutdown) ends the program as Quit does: it exits normally, having
    // written the field of view it was handed.
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    const int status = exitStatus();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_NEAR(savedFieldOfView(), 12, 1e-6);
}

// The screens block nothing, so the main window may close while they are open: the program then
// ends as after Quit, the screens going with it.
TEST_F(ProgramProcess, ClosingTheMainWindowWithScreensOpenEndsTheProgramCleanly)
{
    pid = start({"--size", "800x600", "--fov", "60"});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitUntil([&] { return windowCount() == 1; })) << "the main window shows";
    const xcb_window_t mainWindow = x.windowsOf(pid).front();
    ASSERT_NO_FATAL_FAILURE(handOff({"--fov", "20", "zenithara://tonight"}));
    ASSERT_TRUE(WaitUntil([&] { return windowCount() == 2; }));
    ASSERT_NO_FATAL_FAILURE(handOff({"zenithara://tonight/events"}));
    ASSERT_TRUE(WaitUntil([&] { return windowCount() == 3; }));
    x.askToClose(mainWindow);
    const int status = exitStatus();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_NEAR(savedFieldOfView(), 20, 1e-6);
}

}  // namespace
