// Builds a request address and a model through the installed library.
#include <GlimmeraApi/GlimmeraApiClient.h>
#include <GlimmeraApi/GlimmeraDefaultConfiguration.h>
#include <GlimmeraApi/GlimmeraStatusApi.h>

#include <cstdio>

int main()
{
    auto configuration = std::make_shared<GlimmeraDefaultConfiguration>();
    configuration->setServerWithHost("127.0.0.1");
    GlimmeraStatusApi api(GlimmeraApiClient::initWithConfiguration(configuration));
    const std::string url = api.apiClient()->absoluteURLString("status");
    std::printf("%s %g\n", url.c_str(), GlimmeraApiVersionNumber);
    // The exit status is the check: it is 0 only when "status" joins the host to make exactly this
    // address, so a wrong scheme, path prefix or slash makes the program return 1.
    return url == "http://127.0.0.1/glimmera/api/v1/status" ? 0 : 1;
}
