// The smart telescope's vocabulary: device and command names to numbers and back, the accepted
// device error codes and their texts.
#include <gtest/gtest.h>

#include "HalcyonVocabulary.h"

// Checks the lookup in both directions, first on chosen pairs and then over the whole range of
// ids.
TEST(HalcyonVocabulary, CommandIdsFollowTheDeviceListsExactly)
{
    struct Case {
        const char* device;
        const char* command;
        int id;
    };
    // An id is the device number times 1000 plus the command's place in that device's list: Mount
    // is 15, so "GotoRaDec" at place 8 is 15008. Places count from 0, as "GetStatus" of the
    // Autoguider at 1000 shows. In the last case both names exist, but not as a pair, so the
    // result is -1.
    const Case cases[] = {
        {"Error", "Error", 7000},
        {"Autoguider", "GetStatus", 1000},
        {"Camera", "SetFilter", 2005},
        {"Camera", "SetSavePlateSolves", 2006},
        {"ElPanel", "TurnOffLight", 5004},
        {"ElPanel", "SetLightLevel", 5005},
        {"Focuser", "GetPositionLimits", 9005},
        {"Mount", "GotoRaDec", 15008},
        {"TaskController", "GetStatus", 19008},
        {"FactoryCalibrationController", "VerifiedWiFi", 8040},
        {"TaskController", "SafeToRemoveFlashDrive", 19028},
        {"Network", "5GHzAccessPoint", 16000},
        // Exact, case-sensitive texts only.
        {"mount", "GotoRaDec", -1},
        {"Mount", "gotoRaDec", -1},
        {"Mount ", "GotoRaDec", -1},
        {"Autoguider", "Error", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HalcyonCommandId(c.device, c.command), c.id) << c.device << " " << c.command;
        if (c.id < 0) continue;
        // The starting texts "x" and "y" are no real names, so a call that leaves its outputs
        // alone cannot pass.
        std::string device = "x", command = "y";
        HalcyonCommandNames(c.id, device, command);
        EXPECT_EQ(device, c.device);
        EXPECT_EQ(command, c.command);
    }
    EXPECT_EQ(HalcyonCommandCount(), 184);

    // Every id of the table turns into names that turn back into it; ids beside the lists have
    // no names.
    int found = 0;
    // The range runs past the last device, 19, to catch stray entries. Either both names are
    // filled or both are empty, never one alone.
    for (int id = 0; id < 21000; id++) {
        std::string device = "x", command = "y";
        HalcyonCommandNames(id, device, command);
        if (device.empty()) {
            EXPECT_TRUE(command.empty()) << id;
            continue;
        }
        found++;
        EXPECT_EQ(HalcyonCommandId(device, command), id) << device << " " << command;
    }
    // Must equal HalcyonCommandCount(). A command added to a list changes both numbers.
    EXPECT_EQ(found, 184);
    // Ids just outside the lists: 2007 follows the last Camera command, 999 comes before the first
    // Autoguider one, and 7001 follows the only Error entry.
    for (int id : {2007, 999, -5, 20000, 7001}) {
        std::string device = "x", command = "y";
        HalcyonCommandNames(id, device, command);
        EXPECT_EQ(device, "") << id;
        EXPECT_EQ(command, "") << id;
    }
}

TEST(HalcyonVocabulary, DevicesAndMessageTypes)
{
    // These numbers are the thousands of the command ids, so 15 for the Mount matches 15008.
    EXPECT_EQ(HalcyonDestinationNumber("Autoguider"), 1);
    EXPECT_EQ(HalcyonDestinationNumber("Mount"), 15);
    EXPECT_EQ(HalcyonDestinationNumber("TaskController"), 19);
    EXPECT_EQ(HalcyonDestinationNumber("mount"), -1);
    EXPECT_EQ(HalcyonDestinationNumber(""), -1);
    EXPECT_STREQ(HalcyonDestinationText(9), "Focuser");
    // 0 and 20 lie on either side of the device numbers. A number without a device gives the text
    // "UNKNOWN", whereas a name without a number gives -1.
    EXPECT_STREQ(HalcyonDestinationText(0), "UNKNOWN");
    EXPECT_STREQ(HalcyonDestinationText(20), "UNKNOWN");
    EXPECT_EQ(HalcyonMessageTypeNumber("Command"), 0);
    EXPECT_EQ(HalcyonMessageTypeNumber("Notification"), 1);
    EXPECT_EQ(HalcyonMessageTypeNumber("Response"), 2);
    EXPECT_EQ(HalcyonMessageTypeNumber("response"), -1);
}

TEST(HalcyonVocabulary, ErrorCodesOutsideTheListBecome404)
{
    struct Case {
        int code, normalised;
    };
    // The accepted codes have gaps, so a range check would not do: -17 and -20 pass unchanged,
    // while -18 between them becomes -404. Positive codes are not accepted either.
    const Case cases[] = {{0, 0},       {-17, -17},   {-911, -911},  {-900, -900}, {1, -404},    {-18, -404},
                          {-58, -404},  {-803, -404}, {-1000, -404}, {-912, -404}, {-20, -20},   {-97, -404},
                          {-98, -98},   {-112, -404}, {-113, -404},  {-114, -114}, {-213, -404}, {-297, -404},
                          {-298, -298}, {-506, -404}, {-710, -404},  {-707, -404}, {-711, -711}};
    for (const Case& c : cases) EXPECT_EQ(HalcyonNormalizeErrorCode(c.code), c.normalised) << c.code;
}

TEST(HalcyonVocabulary, ErrorTexts)
{
    // This text ends with the code itself, so the number has to be put in when the text is made.
    EXPECT_EQ(HalcyonErrorText(-905),
              "Firmware update failure. Please power cycle your Halcyon. specific error = -905");
    EXPECT_EQ(HalcyonErrorText(-20), "");  // accepted, without a text
    EXPECT_EQ(HalcyonErrorText(0), "");
    EXPECT_EQ(HalcyonErrorText(-709),
              "You should regenerate your flat frame. To do this, select \"Recapture flat frame\" under Menu > "
              "Settings > Advanced.");
    EXPECT_EQ(HalcyonErrorText(-9),
              "Failed to communicate with mount during initialization. Please contact Corvanta technical support.");
}
