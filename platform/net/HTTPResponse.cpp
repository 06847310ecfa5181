/*
 * Looks a reply header up by linear, case-blind search, so the earliest duplicate wins.
 */
#include "HTTPResponse.h"

#include <strings.h>

namespace net {

std::string HTTPResponse::header(const std::string& name) const
{
    for (const auto& [key, value] : headers)
        if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
    return {};
}

}  // namespace net
