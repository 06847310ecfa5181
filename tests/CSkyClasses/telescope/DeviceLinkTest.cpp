// The device link against scripted peers on 127.0.0.1: how a reply ends, time-outs, retries, a
// dropped connection and the unconfigured link. No exchange may outlast its time-out.
#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>

#include "CDeviceConnection.h"
#include "ScriptedMount.h"
#include "SocketUtilities.h"
#include "TelescopeResults.h"
#include "TemporaryPaths.h"

namespace {

// The link-wide time-out is set here because sendReceive takes none of its own, while transact is
// given one with each call.
void PointAt(CDeviceConnection& link, const ScriptedMount& mount, uint32_t timeoutMs = 200)
{
    link.protocolId = 1;
    link.setHost("127.0.0.1", mount.port());
    link.timeoutMs = timeoutMs;
    link.commLogFlags = 0;
}

}  // namespace

TEST(DeviceLink, ReplyEndsAtTerminatorLengthOrQuietLine)
{
    // The scripted replies are longer than some reads want, so the length of what comes back shows
    // which rule ended the read.
    ScriptedMount mount(TableResponder({{":A#", "12#34"}, {":B#", "xyz"}, {":C#", "hello"}}));
    CDeviceConnection link;
    PointAt(link, mount);
    char reply[64] = {};
    // The read stops at the third byte although 60 are allowed, and the terminator is kept. The
    // unread "34" must be discarded by the next exchange, or it would return "34" instead of "xy".
    EXPECT_EQ(link.transact(":A#", 0, reply, 60, '#', 200), 0);
    EXPECT_STREQ(reply, "12#");
    // A terminator of 0 never ends early: exactly the length asked for.
    memset(reply, 0, sizeof reply);
    EXPECT_EQ(link.transact(":B#", 0, reply, 2, 0, 200), 0);
    EXPECT_STREQ(reply, "xy");
    // A negative length reads until the line has been quiet; stale bytes were drained first.
    memset(reply, 0, sizeof reply);
    EXPECT_EQ(link.transact(":C#", 0, reply, -60, 0, 100), 0);
    EXPECT_STREQ(reply, "hello");
    EXPECT_EQ(mount.waitForTranscript(9), ":A#:B#:C#");
}

TEST(DeviceLink, SilenceShortReplyAndDroppedConnectionEndInTime)
{
    // Three kinds of bad peer: one stops mid-reply, one closes the connection, and the rest stay
    // connected but silent.
    ScriptedMount mount([](const std::string& command) {
        if (command == ":SHORT#") return MountAnswer{"12:3"};
        if (command == ":DROP#") return MountAnswer{"", true};
        return MountAnswer{};
    });
    CDeviceConnection link;
    PointAt(link, mount);
    char reply[64];
    // ":SHORT#" delivers four bytes, with neither '#' nor the 20 asked for, so the partial reply
    // counts as a time-out. With a negative length, silence ends the read successfully only once
    // something has arrived.
    struct Case {
        const char* command;
        int replyLength;
        int expected;
    } cases[] = {
        {":SILENT#", 20, ScopeTimedOut},
        {":SILENT#", -20, ScopeTimedOut},
        {":SHORT#", 20, ScopeTimedOut},
        {":DROP#", 20, ScopeReadFailed},
    };
    for (const Case& c : cases) {
        const double start = GetTimeMs();
        EXPECT_EQ(link.transact(c.command, 0, reply, c.replyLength, '#', 200), c.expected) << c.command;
        EXPECT_LT(GetTimeMs() - start, 1000) << c.command;
    }
    // After the drop the next exchange reconnects: it reaches a live, silent mount.
    EXPECT_EQ(link.transact(":AGAIN#", 0, reply, 1, 0, 200), ScopeTimedOut);
    // The time-outs keep their connection, so the first four cases share one and only the exchange
    // after the drop opens a second.
    EXPECT_EQ(mount.connections(), 2);
}

TEST(DeviceLink, RetriesAndUnconfiguredLink)
{
    int asked = 0;
    // The counter keeps the mount silent on the first command and lets it answer the second.
    ScriptedMount mount([&asked](const std::string&) { return MountAnswer{++asked == 2 ? "1" : ""}; });
    CDeviceConnection link;
    PointAt(link, mount, 150);
    char reply[8];
    link.retries = 0;
    // With zero retries the result is 0 without any answer, so the later call also checks the
    // reply byte.
    EXPECT_EQ(link.sendReceive(":X#", 0, reply, 1, 0), 0);
    link.retries = 2;
    EXPECT_EQ(link.sendReceive(":X#", 0, reply, 1, 0), 0);
    EXPECT_EQ(reply[0], '1');
    EXPECT_EQ(mount.waitForTranscript(6), ":X#:X#");

    CDeviceConnection unconfigured;
    in_addr none{};
    unconfigured.setAddress(none, 65535);
    EXPECT_EQ(unconfigured.transactOnce(":X#", 0, reply, 1, 0, 100), ScopeLinkNotConfigured);
    EXPECT_EQ(unconfigured.openLink(9600, 'N', 8, 1), ScopeLinkNotConfigured);
}

TEST(DeviceLink, AddressChangesCloseTheSocketAndOpenTwiceFails)
{
    ScriptedMount mount(TableResponder({}));
    CDeviceConnection link;
    PointAt(link, mount);
    ASSERT_EQ(link.ensureOpen(), 0);
    EXPECT_EQ(link.openLink(9600, 'N', 8, 1), ScopeNoConnection);
    link.setHost("127.0.0.1", mount.port());
    EXPECT_GE(link.socket, 0);
    // Only a real change of port closes the socket, which keeps later commands from reaching the
    // old peer.
    link.setHost("127.0.0.1", static_cast<uint16_t>(mount.port() + 1));
    EXPECT_EQ(link.socket, -1);
}

TEST(DeviceLink, CommunicationLog)
{
    CDeviceConnection link;
    EXPECT_EQ(link.openCommLog("stdout"), 0);
    EXPECT_EQ(link.openCommLog("stdout"), ScopeLogCannotOpen);
    link.closeCommLog();
    EXPECT_EQ(link.commLog, nullptr);

    std::string pathName = testpaths::TemporaryPath("zenithara-commlog-XXXXXX");
    char* path = pathName.data();
    // mkstemp fills in the template in place, so it needs the string's writable storage. Its
    // descriptor is closed at once because the log is opened by path.
    close(mkstemp(path));
    ASSERT_EQ(link.openCommLog(path), 0);
    link.logData(CDeviceConnection::LogSent | CDeviceConnection::LogError, ":GR#", 4, -12);
    // Binary data is logged as decimal byte values, so "AB" becomes "65 66 ".
    link.logData(CDeviceConnection::LogReceived | CDeviceConnection::LogBinary, "AB", 2, 0);
    link.logData(CDeviceConnection::LogTime, "Alignment reset", 15, 0);
    // Closing flushes the buffered text before the file is read back.
    link.closeCommLog();
    FILE* f = fopen(path, "r");
    char text[256] = {};
    fread(text, 1, sizeof text - 1, f);
    fclose(f);
    unlink(path);
    EXPECT_STREQ(text, "Sent ASCII with error -12:\n:GR#\nReceived Binary:\n65 66 \nAlignment reset\n");
}
