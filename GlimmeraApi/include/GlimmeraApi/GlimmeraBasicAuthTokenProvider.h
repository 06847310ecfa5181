#pragma once

#include <string>

class GlimmeraBasicAuthTokenProvider {
public:
    // "Basic " and the Base64 of "username:password"; an empty text when both are empty.
    static std::string createBasicAuthTokenWithUsername_password(const std::string& username,
                                                                 const std::string& password);
};
