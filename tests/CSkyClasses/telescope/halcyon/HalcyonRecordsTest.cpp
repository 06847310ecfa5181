// The records of the smart telescope's messages: which members count as present, how numbers
// and enumeration texts are read, nested records and lists, required members, and the headers
// and parameters of the commands.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include <nlohmann/json.hpp>

#include "halcyon/BaseResponsePayload.h"
#include "halcyon/CameraGetCameraInfoResponsePayload.h"
#include "halcyon/CommandHeaders.h"
#include "halcyon/FocuserGetPositionLimitsResponsePayload.h"
#include "halcyon/ImageServerGetAvailableStackedMastersResponsePayload.h"
#include "halcyon/MountGetStatusResponseNotificationPayload.h"
#include "halcyon/MountGotoRaDecCommandPayload.h"
#include "halcyon/ResponseHeaders.h"
#include "halcyon/TaskControllerGetStatusResponseNotificationPayload.h"
#include "halcyon/TaskControllerRunInitializeCommandPayload.h"
#include "HalcyonJson.h"

using nlohmann::json;

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max(), kMin = std::numeric_limits<int32_t>::min();

}  // namespace

// Each case puts one JSON value into "Min" while "Max" stays a plain 1, so hasRequiredFields()
// depends on "Min" alone and must agree with its present flag.
TEST(HalcyonRecords, IntegersTruncateTowardZeroAndSaturate)
{
    struct Case {
        const char* text;  // the JSON value of "Min"
        bool present;
        int32_t value;
    };
    // A fraction is cut, not floored: -4144.9 gives -4144, not -4145. 2147483648 is one past the
    // largest int32_t and stays at kMax instead of wrapping to a negative number.
    // 18446744073709551615 fits only an unsigned 64-bit integer, so reading it through a signed
    // one would give -1. 2147483646.99 is still in range and must not round up to kMax. A number
    // out of range counts as present; a value of another JSON type does not, and leaves 0.
    const Case cases[] = {
        {"5", true, 5},
        {"4144.9", true, 4144},
        {"-4144.9", true, -4144},
        {"2147483647", true, kMax},
        {"2147483648", true, kMax},
        {"-2147483649", true, kMin},
        {"5000000000", true, kMax},
        {"-5000000000", true, kMin},
        {"18446744073709551615", true, kMax},
        {"3e9", true, kMax},
        {"-1e300", true, kMin},
        {"2147483646.99", true, 2147483646},
        {"\"5\"", false, 0},
        {"true", false, 0},
        {"null", false, 0},
        {"[5]", false, 0},
    };
    for (const Case& c : cases) {
        Halcyon::FocuserGetPositionLimitsResponsePayload limits;
        // parseText() reports only whether the text is JSON. It returns true even for a "Min" of
        // the wrong type, which shows up in the present flag instead.
        ASSERT_TRUE(limits.parseText(std::string("{\"Min\": ") + c.text + ", \"Max\": 1}")) << c.text;
        EXPECT_EQ(limits.min.present, c.present) << c.text;
        EXPECT_EQ(limits.min.value, c.value) << c.text;
        EXPECT_EQ(limits.hasRequiredFields(), c.present) << c.text;
    }
}

// One text mixes right and wrong JSON types, so a member of the wrong type must be dropped without
// spoiling those around it.
TEST(HalcyonRecords, MembersCountOnlyWithTheirExpectedJsonType)
{
    Halcyon::MountGetStatusResponseNotificationPayload mount;
    ASSERT_TRUE(mount.parseText(R"({"Ra": 1.25, "Dec": "0.5", "IsAligned": true, "IsGotoOver": 1,
        "IsTracking": "true", "Enc0": 3, "Enc1": null, "NumRefs": 2.9, "Time": "21:30:00", "Date": 20260101,
        "BatteryLevel": "HIGH", "ChargerStatus": "UNPLUGGED", "Latitude": 0.8})"));
    EXPECT_TRUE(mount.ra.present);
    EXPECT_EQ(mount.ra.value, 1.25);
    EXPECT_FALSE(mount.dec.present);  // a string
    EXPECT_EQ(mount.dec.value, 0.0);
    EXPECT_TRUE(mount.isAligned.present);
    EXPECT_FALSE(mount.isGotoOver.present);  // a number is no boolean
    EXPECT_FALSE(mount.isTracking.present);
    EXPECT_TRUE(mount.enc0.present);
    EXPECT_EQ(mount.enc0.value, 3.0);  // an integer is a number too
    EXPECT_FALSE(mount.enc1.present);
    EXPECT_EQ(mount.numRefs.value, 2);
    EXPECT_EQ(mount.time.value, "21:30:00");
    EXPECT_FALSE(mount.date.present);
    // Enumeration texts become numbers, here "HIGH" to 2. Present tells that a text was there, not
    // that it was understood, so code that uses the number must also check for -1.
    EXPECT_EQ(mount.batteryLevel.value, 2);
    EXPECT_TRUE(mount.chargerStatus.present);  // a text, but not one of the table's
    EXPECT_EQ(mount.chargerStatus.value, -1);
    EXPECT_FALSE(mount.alt.present);
    EXPECT_FALSE(mount.hasRequiredFields());  // Enc1, IsGotoOver and IsTracking missing

    // These five members are enough without "Ra", "Dec" or the battery, and "IsGotoOver" may be
    // true or false: presence counts, not the value.
    ASSERT_TRUE(mount.parseText(R"({"Enc0": 1, "Enc1": 2, "IsAligned": false, "IsGotoOver": true,
        "IsTracking": false})"));
    EXPECT_TRUE(mount.hasRequiredFields());

    // Nothing read but the filled flag from a value that is not an object; a text that is not JSON
    // changes nothing.
    Halcyon::CameraGetCameraInfoResponsePayload camera;
    EXPECT_FALSE(camera.hasRequiredFields());
    EXPECT_FALSE(camera.parseText("{\"MinExposure\": 0.0001"));
    EXPECT_FALSE(camera.filled);
    // An array is valid JSON, so the parse succeeds and sets filled, though there are no members
    // to read.
    ASSERT_TRUE(camera.parseText("[1, 2]"));
    EXPECT_TRUE(camera.filled);
    EXPECT_FALSE(camera.minExposure.present);
    EXPECT_FALSE(camera.errorCode.present);
    // The error code starts at -404, not 0, so a reply without one cannot be taken for a reply
    // that reported 0.
    EXPECT_EQ(camera.errorCode.value, -404);
}

TEST(HalcyonRecords, CameraInfoRequiresAllButTheDefaultIsoAndVersions)
{
    // The thirteen required members and nothing else. The fractional "MaxImageWidth" also checks
    // that fromJson() truncates as parseText() does: 4144.9 becomes 4144.
    json info = {{"CameraModel", "IMX"},  {"IsColor", true}, {"MaxImageWidth", 4144.9}, {"MaxImageHeight", 2822},
                 {"PixelSize", 4.63},     {"MaxBinning", 2}, {"MinExposure", 0.0001},   {"MaxExposure", 3600},
                 {"MinIso", 100},         {"MaxIso", 20000}, {"MaxRedBalance", 4095},   {"MaxGreenBalance", 4095},
                 {"MaxBlueBalance", 4095}};
    Halcyon::CameraGetCameraInfoResponsePayload camera;
    ASSERT_TRUE(camera.fromJson(info));
    EXPECT_TRUE(camera.hasRequiredFields());
    EXPECT_EQ(camera.maxImageWidth.value, 4144);
    EXPECT_EQ(camera.minExposure.value, 0.0001);
    EXPECT_FALSE(camera.defaultIso.present);
    // Leaves out one member per round. The copy and the record are both new each time, so exactly
    // one member is missing and no flag is left from the round before. A member that stopped being
    // required would fail here under its own name.
    for (const auto& [name, value] : info.items()) {
        json without = info;
        without.erase(name);
        Halcyon::CameraGetCameraInfoResponsePayload partial;
        partial.fromJson(without);
        EXPECT_FALSE(partial.hasRequiredFields()) << name;
    }
}

// One status text holds good, unknown, absent and wrongly typed sections together, to show that a
// fault in one section stays within it.
TEST(HalcyonRecords, TaskStatusReadsItsNestedRecordsAndLists)
{
    Halcyon::TaskControllerGetStatusResponseNotificationPayload task;
    ASSERT_TRUE(task.parseText(R"({
        "IsReady": true, "Stage": "IN_PROGRESS", "State": "IMAGING_LIST",
        "AlignmentInfo": {"NumPoints": 3, "PercentageComplete": 60},
        "CenteringInfo": {"CenteringStatus": "WOBBLING"},
        "DarkGenerationInfo": {"CurrentExposure": 30, "CurrentISO": 400, "CurrentBinning": 1,
                               "PercentageComplete": 10},
        "InitializationInfo": [1, 2],
        "ImagingInfo": {"ListStatus": "RUNNING", "TotalObjects": 3, "ListUuid": "L", "ImageUuid": "I",
                        "NumObjectsRemaining": 2,
                        "ObjectInfoList": [{"ObjectName": "M31", "StackDepth": 12, "StackingStatus": "RUNNING"},
                                           5,
                                           {"ObjectName": "M33", "TotalTime": 600.5}]}})"));
    // Holds although "PolarAlignInfo" is absent and "InitializationInfo" is an array, so neither
    // section is required of a status.
    EXPECT_TRUE(task.hasRequiredFields());
    EXPECT_EQ(task.state.value, 4);
    EXPECT_EQ(task.stage.value, 1);
    ASSERT_TRUE(task.alignmentInfo.present);
    EXPECT_TRUE(task.alignmentInfo.value.hasRequiredFields());
    EXPECT_EQ(task.alignmentInfo.value.percentageComplete.value, 60);
    ASSERT_TRUE(task.centeringInfo.present);
    // The unknown text gives -1 inside the section, while the section itself still counts as
    // present.
    EXPECT_EQ(task.centeringInfo.value.centeringStatus.value, -1);
    EXPECT_FALSE(task.polarAlignInfo.present);
    // The value of an absent section is a default record, so it can be read without a check, but
    // its filled flag stays false.
    EXPECT_FALSE(task.polarAlignInfo.value.filled);
    EXPECT_FALSE(task.initializationInfo.present);  // an array, not an object

    // 400 is a proper integer but not an accepted ISO, so it is present with the value 0. The 1000
    // read into a separate record below passes unchanged, which shows that the 0 comes from the
    // list of values and not from the reading of the number.
    const Halcyon::DarkGenerationInfoType& darks = task.darkGenerationInfo.value;
    EXPECT_TRUE(darks.currentISO.present);
    EXPECT_EQ(darks.currentISO.value, 0);  // not an ISO value of the camera
    EXPECT_TRUE(darks.hasRequiredFields());
    Halcyon::DarkGenerationInfoType valid;
    valid.parseText(R"({"CurrentISO": 1000})");
    EXPECT_EQ(valid.currentISO.value, 1000);

    // The element that is not an object is skipped and marks the list; the next object is read
    // afresh, without the members of the one before.
    const Halcyon::ImagingInfoType& imaging = task.imagingInfo.value;
    // Holds although the list below is marked as not present, so a damaged object list does not
    // make the imaging section incomplete.
    EXPECT_TRUE(imaging.hasRequiredFields());
    EXPECT_EQ(imaging.listStatus.value, 0);
    EXPECT_FALSE(imaging.objectInfoList.present);
    // Three elements less the bare 5 leave two. The good ones are kept even though present is
    // false, so a reader that looks only at present would miss them.
    ASSERT_EQ(imaging.objectInfoList.value.size(), 2u);
    EXPECT_EQ(imaging.objectInfoList.value[0].objectName.value, "M31");
    // "RUNNING" is 4 here but 0 for the list status above: each field has its own table, and the
    // numbers of one must not be compared with those of another.
    EXPECT_EQ(imaging.objectInfoList.value[0].stackingStatus.value, 4);
    EXPECT_EQ(imaging.objectInfoList.value[1].objectName.value, "M33");
    EXPECT_FALSE(imaging.objectInfoList.value[1].stackDepth.present);
    // The first object had a depth of 12. A 0 here shows that the record was not carried over to
    // the next element.
    EXPECT_EQ(imaging.objectInfoList.value[1].stackDepth.value, 0);
    EXPECT_EQ(imaging.objectInfoList.value[1].stackingStatus.value, -1);
    EXPECT_FALSE(imaging.objectInfoList.value[1].hasRequiredFields());

    // Task states: unknown texts, "UNKNOWN" and a missing State are all -1.
    for (const char* text : {R"({"State": "PAUSED"})", R"({"State": "UNKNOWN"})", R"({"IsReady": false})"}) {
        // A new record for each text, so that a -1 is the result of this text and not a leftover.
        Halcyon::TaskControllerGetStatusResponseNotificationPayload other;
        other.parseText(text);
        EXPECT_EQ(other.state.value, -1) << text;
    }
}

TEST(HalcyonRecords, ErrorCodesAreNormalisedAndStackedMastersKeptWhole)
{
    struct Case {
        const char* text;
        bool present;
        int32_t code;
    };
    // The number is truncated first and then looked up: -80.7 becomes -80, which is accepted. 5 is
    // a number but no accepted code, so it is present as -404. The string "-80" is not converted;
    // it counts as absent and leaves the default -404.
    const Case cases[] = {{R"({"ErrorCode": 0})", true, 0},         {R"({"ErrorCode": -80})", true, -80},
                          {R"({"ErrorCode": 5})", true, -404},      {R"({"ErrorCode": -80.7})", true, -80},
                          {R"({"ErrorCode": "-80"})", false, -404}, {R"({})", false, -404}};
    for (const Case& c : cases) {
        Halcyon::BaseResponsePayload payload;
        ASSERT_TRUE(payload.parseText(c.text));
        EXPECT_EQ(payload.errorCode.present, c.present) << c.text;
        EXPECT_EQ(payload.errorCode.value, c.code) << c.text;
        // Holds even for the empty object, so the base reply requires no member, not even the
        // error code.
        EXPECT_TRUE(payload.hasRequiredFields());
    }

    Halcyon::ImageServerGetAvailableStackedMastersResponsePayload masters;
    masters.parseText(R"({"ErrorCode": -280, "ErrorMessage": "no media",
        "AvailableStackedMasters": {"uuid-1": "M42", "uuid-2": {"Name": "M8", "Frames": 40}}})");
    EXPECT_EQ(masters.errorCode.value, -280);  // a message with an error still fills its members
    EXPECT_EQ(masters.errorMessage.value, "no media");
    // The required members are judged apart from the error code: this reply is complete although
    // it reports -280. Code that needs a successful reply has to check both.
    ASSERT_TRUE(masters.hasRequiredFields());
    ASSERT_EQ(masters.availableStackedMasters.value.size(), 2u);
    // The values stay raw JSON, as they may differ in shape: "uuid-1" has a plain string and
    // "uuid-2" an object whose members can still be read.
    EXPECT_EQ(masters.availableStackedMasters.value.at("uuid-2")["Frames"], 40);
}

TEST(HalcyonRecords, CommandHeadersAndParameters)
{
    // The id alone supplies two members: 15008 is written as Destination "Mount" and Command
    // "GotoRaDec". The last argument, 0, becomes the Type "Command".
    const Halcyon::CommandHeaders goTo(15008, 7, "HalcyonMobileApp", 0);
    EXPECT_TRUE(goTo.hasRequiredFields());
    EXPECT_EQ(HalcyonJsonText(goTo.toJson()),
              R"({"Command": "GotoRaDec", "Destination": "Mount", "SequenceID": 7, "Source": "HalcyonMobileApp", )"
              R"("Type": "Command"})");
    // 2007 belongs to no command and 5 to no message type. The headers are still written with
    // every member, the names empty and the type "UNKNOWN".
    EXPECT_EQ(HalcyonJsonText(Halcyon::CommandHeaders(2007, 1, "x", 5).toJson()),
              R"({"Command": "", "Destination": "", "SequenceID": 1, "Source": "x", "Type": "UNKNOWN"})");

    // Received headers: SequenceID may be missing from a message of the telescope, not from a
    // command.
    const char* text = R"({"Source": "Mount", "Command": "GetStatus", "Destination": "HalcyonMobileApp",
        "Type": "Notification"})";
    Halcyon::CommandHeaders asCommand;
    Halcyon::ResponseHeaders asResponse;
    ASSERT_TRUE(asCommand.parseText(text));
    ASSERT_TRUE(asResponse.parseText(text));
    EXPECT_FALSE(asCommand.hasRequiredFields());
    EXPECT_TRUE(asResponse.hasRequiredFields());
    EXPECT_EQ(asResponse.type.value, 1);
    // For a received message the device is taken from Source, since Destination names the app.
    // "Mount" is 15, and with "GetStatus" it gives the id 15005.
    EXPECT_EQ(asResponse.sourceNumber(), 15);
    EXPECT_EQ(asResponse.commandId(), 15005);
    // Type is given as the number 2, the value "Response" would have, but only a text is read, so
    // it counts as absent and stays -1.
    const Halcyon::ResponseHeaders unknown(json::parse(R"({"Source": "Dome", "Command": "Open", "Type": 2})"));
    EXPECT_EQ(unknown.sourceNumber(), -1);
    EXPECT_EQ(unknown.commandId(), -1);
    EXPECT_FALSE(unknown.type.present);
    EXPECT_EQ(unknown.type.value, -1);

    // The arguments are Ra, then Dec; the written text has "Dec" first because members are sorted
    // by name.
    const Halcyon::MountGotoRaDecCommandPayload target(1.25, -0.5);
    EXPECT_TRUE(target.hasRequiredFields());
    EXPECT_EQ(HalcyonJsonText(target.toJson()), R"({"Dec": -0.5, "Ra": 1.25})");
    EXPECT_FALSE(Halcyon::MountGotoRaDecCommandPayload().hasRequiredFields());
    // Without an object to send through, send() returns 0 rather than failing.
    EXPECT_EQ(target.send(nullptr), 0);

    Halcyon::TaskControllerRunInitializeCommandPayload initialize("05 03 2026", "21:04:09", "Europe/Paris", 0.5, 0.25);
    EXPECT_TRUE(initialize.hasRequiredFields());
    EXPECT_EQ(HalcyonJsonText(initialize.toJson()),
              R"({"Date": "05 03 2026", "Latitude": 0.5, "Longitude": 0.25, "Time": "21:04:09", )"
              R"("TimeZone": "Europe/Paris"})");
    // "FakeInitialize" is missing from the text above and is written only once it has been set.
    initialize.setFakeInitialize(true);
    EXPECT_EQ(initialize.toJson()["FakeInitialize"], true);
}
