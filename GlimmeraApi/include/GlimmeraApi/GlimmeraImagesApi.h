#pragma once

#include <GlimmeraApi/GlimmeraApi.h>
#include <GlimmeraApi/GlimmeraImageMetadata.h>

extern std::string kGlimmeraImagesApiErrorDomain;  // "GlimmeraImagesApiErrorDomain"
extern int64_t kGlimmeraImagesApiMissingParamErrorCode;  // 234513

// The images stored on the device.
class GlimmeraImagesApi : public GlimmeraApi {
public:
    using GlimmeraApi::GlimmeraApi;

    GlimmeraHttpTaskPtr getImageDataByIdWithImageId_completionHandler(
        std::optional<std::string> imageId, GlimmeraModelHandler<GlimmeraImageMetadata> handler);
    GlimmeraHttpTaskPtr getImageDataBySearchWithImageIdList_uuidList_completionHandler(
        std::optional<std::vector<std::string>> imageIdList, std::optional<std::vector<std::string>> uuidList,
        GlimmeraListHandler<std::shared_ptr<GlimmeraImageMetadata>> handler);
    GlimmeraHttpTaskPtr getImageListWithCompletionHandler(GlimmeraListHandler<std::string> handler);

protected:
    std::string errorDomain() const override { return kGlimmeraImagesApiErrorDomain; }
    int64_t missingParamErrorCode() const override { return kGlimmeraImagesApiMissingParamErrorCode; }
};
