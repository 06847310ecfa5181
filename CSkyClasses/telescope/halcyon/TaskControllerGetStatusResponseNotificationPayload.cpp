/*
 * Reads the task controller's state: readiness, stage and state, plus one nested record for each
 * kind of task. A nested record is filled by its own fromJson, and its presence flag says only
 * that the message carried an object under that name.
 */
#include "TaskControllerGetStatusResponseNotificationPayload.h"

#include "RecordReading.h"

namespace Halcyon {

namespace {

constexpr EnumerationText kStage[] = {
    {"STARTED", 0},
    {"IN_PROGRESS", 1},
    {"COMPLETE", 2},
    {"STOPPED", 3},
};
// UNKNOWN shares -1 with texts that are not in this table, so the two cannot be told apart from
// the number.
constexpr EnumerationText kTaskState[] = {
    {"UNKNOWN", -1},
    {"IDLE", 0},
    {"CALIBRATING_FOCUSER", 1},
    {"CAPTURING_MOSAIC", 2},
    {"CENTERING_TARGET", 3},
    {"IMAGING_LIST", 4},
    {"IMAGING_OBJECT", 5},
    {"SAMPLE_CAPTURE", 6},
    {"INITIALIZING", 7},
    {"ALIGNING", 8},
    {"FOCUSING", 9},
    {"MANUAL_FOCUSING", 10},
    {"POLAR_ALIGNING", 11},
    {"GENERATING_DARKS", 12},
    {"GENERATING_FLATS", 13},
    {"RESTORE_DARKS_TO_FACTORY", 14},
    {"RESTORING_FLATS_TO_FACTORY", 15},
    {"COPY_DIRECTORY_TO_FLASH_DRIVE", 16},
    {"COPY_ALL_DIRECTORIES_TO_FLASH_DRIVE", 17},
    {"UPDATING_SYSTEM", 18},
    {"RUNNING_FAN_TEST", 19},
    {"FACTORY_UPDATE", 20},
};

}  // namespace

bool TaskControllerGetStatusResponseNotificationPayload::parseText(const std::string& text)
{
    return ParseRecordText(*this, text);
}

bool TaskControllerGetStatusResponseNotificationPayload::fromJson(const nlohmann::json& value)
{
    BaseResponsePayload::fromJson(value);
    if (!value.is_object()) return true;
    // A nested object is read into the existing record. Its presence does not make it complete;
    // the nested record's own hasRequiredFields answers that.
    ReadRecord(value, "AlignmentInfo", alignmentInfo);
    ReadRecord(value, "PolarAlignInfo", polarAlignInfo);
    ReadRecord(value, "CenteringInfo", centeringInfo);
    ReadRecord(value, "DarkGenerationInfo", darkGenerationInfo);
    ReadRecord(value, "ImagingInfo", imagingInfo);
    ReadRecord(value, "InitializationInfo", initializationInfo);
    ReadRecord(value, "ManualFocusInfo", manualFocusInfo);
    ReadMember(value, "IsReady", isReady);
    ReadMember(value, "IsFakeInitialized", isFakeInitialized);
    ReadEnumeration(value, "Stage", stage, kStage);
    ReadEnumeration(value, "State", state, kTaskState);
    return true;
}

bool TaskControllerGetStatusResponseNotificationPayload::hasRequiredFields() const
{
    // The task records are optional, so test their presence flags before reading the one that
    // belongs to the current state.
    return filled && isReady.present && stage.present && state.present;
}

bool TaskControllerGetStatusResponseNotificationPayload::loadLatest()
{
    return loadLatestOf("TaskController", "GetStatus");
}

}  // namespace Halcyon
