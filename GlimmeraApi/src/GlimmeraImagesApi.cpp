#include <GlimmeraApi/GlimmeraImagesApi.h>

std::string kGlimmeraImagesApiErrorDomain = "GlimmeraImagesApiErrorDomain";
int64_t kGlimmeraImagesApiMissingParamErrorCode = kGlimmeraMissingParamErrorCodeInitial;

GlimmeraHttpTaskPtr GlimmeraImagesApi::getImageDataByIdWithImageId_completionHandler(
    std::optional<std::string> imageId, GlimmeraModelHandler<GlimmeraImageMetadata> handler)
{
    if (!imageId) return missing("imageId", handler);
    Request request{"GET", "/images/imageId/{imageId}", {}, {}};
    request.pathParams.set("imageId", *imageId);
    return send(std::move(request), "GlimmeraImageMetadata*", std::move(handler));
}

GlimmeraHttpTaskPtr GlimmeraImagesApi::getImageDataBySearchWithImageIdList_uuidList_completionHandler(
    std::optional<std::vector<std::string>> imageIdList, std::optional<std::vector<std::string>> uuidList,
    GlimmeraListHandler<std::shared_ptr<GlimmeraImageMetadata>> handler)
{
    Request request{"GET", "/images/search", {}, {}};
    if (imageIdList) request.queryParams.set("imageIdList", multi(*imageIdList));
    if (uuidList) request.queryParams.set("uuidList", multi(*uuidList));
    return send(std::move(request), "NSArray<GlimmeraImageMetadata>*", std::move(handler));
}

GlimmeraHttpTaskPtr GlimmeraImagesApi::getImageListWithCompletionHandler(GlimmeraListHandler<std::string> handler)
{
    Request request{"GET", "/images/list", {}, {}};
    return send(std::move(request), "NSArray<NSString*>*", std::move(handler));
}
