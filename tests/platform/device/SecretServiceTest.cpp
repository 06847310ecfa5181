// The desktop's secret store through the Secret Service, in a private D-Bus session with
// gnome-keyring-daemon unlocked from a test password (run-with-keyring): items found by service
// and account hold any bytes, replace each other and go away; the kit's default store uses the
// service when it answers and keeps nothing in its fallback file then. Without a session bus no
// service is found, and the kit falls back to its file.
#include "MissingPeer.h"

#include <Keychain.h>
#include <SecretService.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

bool inKeyringSession() { return std::getenv("ZENITHARA_TEST_KEYRING") != nullptr; }

TEST(SecretService, StoresFindsReplacesAndClearsItems)
{
    if (!inKeyringSession()) SKIP_MISSING_PEER() << "runs in the private keyring session of run-with-keyring";
    auto service = dev::SecretService::connect();
    ASSERT_TRUE(service) << "the test session's secret service answers";
    const std::string bytes("pass\0word\xff", 10);
    EXPECT_TRUE(service->store("org.zenithara.test", "alice", bytes));
    EXPECT_TRUE(service->store("org.zenithara.test", "bob", "other"));
    EXPECT_EQ(service->lookup("org.zenithara.test", "alice"), bytes);
    EXPECT_TRUE(service->store("org.zenithara.test", "alice", "replaced"));
    EXPECT_EQ(service->lookup("org.zenithara.test", "alice"), "replaced");
    EXPECT_FALSE(service->lookup("org.zenithara.other", "alice")) << "items are told apart by service";
    EXPECT_TRUE(service->clear("org.zenithara.test", "alice"));
    EXPECT_FALSE(service->lookup("org.zenithara.test", "alice"));
    EXPECT_EQ(service->lookup("org.zenithara.test", "bob"), "other");
    EXPECT_TRUE(service->clear("org.zenithara.test", "nobody"));
}

TEST(SecretService, TheKitStoreUsesTheServiceAndKeepsNoFileCopy)
{
    if (!inKeyringSession()) SKIP_MISSING_PEER() << "runs in the private keyring session of run-with-keyring";
    std::string folder = (std::filesystem::temp_directory_path() / "zenithara-secret-test-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(folder.data()));
    const std::string file = folder + "/keychain.json";
    auto store = kit::Keychain::makeSecretServiceBackend(file);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->add("org.zenithara.kit", "acct", "secret-1"), kit::Keychain::kSuccess);
    EXPECT_EQ(store->add("org.zenithara.kit", "acct", "secret-2"), kit::Keychain::kDuplicateItem);
    EXPECT_EQ(store->update("org.zenithara.kit", "acct", "secret-2"), kit::Keychain::kSuccess);
    EXPECT_EQ(store->find("org.zenithara.kit", "acct"), "secret-2");
    EXPECT_FALSE(std::filesystem::exists(file)) << "the secret is kept by the service only";
    // A second store over the same service (another run of the program) sees it.
    EXPECT_EQ(kit::Keychain::makeSecretServiceBackend(file)->find("org.zenithara.kit", "acct"), "secret-2");
    EXPECT_EQ(store->remove("org.zenithara.kit", "acct"), kit::Keychain::kSuccess);
    EXPECT_EQ(store->remove("org.zenithara.kit", "acct"), kit::Keychain::kItemNotFound);
    EXPECT_FALSE(store->find("org.zenithara.kit", "acct"));
    std::filesystem::remove_all(folder);
}

TEST(SecretService, WithoutASessionBusTheKitFallsBackToItsFile)
{
    const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string address = saved ? saved : "";
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_FALSE(dev::SecretService::connect());
    EXPECT_FALSE(kit::Keychain::makeSecretServiceBackend("/nonexistent/keychain.json"));
    if (saved) setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
}

}  // namespace
