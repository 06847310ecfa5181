#pragma once

#include <GlimmeraApi/GlimmeraHttpRequestSerializer.h>

// The JSON serializer of the client: lists and dictionaries become a JSON body, bytes are
// sent as they are and text as its UTF-8 bytes.
class GlimmeraJSONRequestSerializer : public GlimmeraHttpJSONRequestSerializer {
public:
    std::optional<GlimmeraHttpRequest> requestBySerializingRequest_withParameters_error(
        const GlimmeraHttpRequest& request, const GlimmeraValue* parameters, GlimmeraError* error) override;
};
