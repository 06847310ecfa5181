/*
 * Builds the URL that asks the other app for connection data, opens it, and turns the answer into
 * a connection attempt. The request carries the return URL as a query item, and an answer is
 * recognised by the same endpoint text that went into that return URL, so the two must stay in
 * step. A recognised answer ends at the session, either as a started connection or as an error
 * code.
 */
#include "SynScanHandOff.h"

#include "TelescopeSession.h"

#include <URL.h>

#include <QByteArray>
#include <QDesktopServices>
#include <QUrl>

#include <optional>

namespace app {

namespace {

constexpr int kCannotOpenApp = -212;
constexpr int kNoConnectionData = -213;

}  // namespace

std::string SynScanHandOff::synScanAppConnectReturnEndpoint()
{
    return std::string("/synscan-connect-return/") + kBundleIdentifier;
}

std::string SynScanHandOff::returnURL()
{
    fnd::URL url;
    url.setScheme(kScheme);
    url.setHost("local");
    url.setPath(synScanAppConnectReturnEndpoint());
    return url.string();
}

std::string SynScanHandOff::requestURL()
{
    fnd::URL url;
    url.setScheme("com-skywatcher-synscan");
    url.setHost("local");
    url.setPath("/connect");
    url.setQueryItems({{"returnUrl", returnURL()}});
    return url.string();
}

void SynScanHandOff::requestSynScanAppConnectionData()
{
    const std::string request = requestURL();
    const bool opened = opener_ ? opener_(request) : QDesktopServices::openUrl(QUrl(QString::fromStdString(request)));
    if (!opened) session_.finishConnectingScopeWithError(kCannotOpenApp);
}

bool SynScanHandOff::handleSynScanAppConnectionReturn(const std::string& text)
{
    const std::optional<fnd::URL> url = fnd::URL::parse(text);
    // A URL that does not parse, or has another host or path, returns before the session is
    // touched, so an ordinary command URL does not end an attempt.
    if (!url || url->host() != "local" || url->decodedPath() != synScanAppConnectReturnEndpoint()) return false;
    std::optional<std::string> data, result;
    // When a name occurs more than once, its last value counts.
    for (const fnd::URLQueryItem& item : url->queryItems()) {
        if (item.name == "connectionData") data = item.value;
        if (item.name == "result") result = item.value;
    }
    // The data comes from another application: it is taken only as strict Base64.
    const bool base64 =
        data && !data->empty() &&
        QByteArray::fromBase64Encoding(QByteArray::fromStdString(*data), QByteArray::AbortOnBase64DecodingErrors)
                .decodingStatus == QByteArray::Base64DecodingStatus::Ok;
    if (base64 && result == "ok") {
        session_.startConnectingScope(*data);
        return true;
    }
    session_.finishConnectingScopeWithError(kNoConnectionData);
    return false;
}

}  // namespace app
