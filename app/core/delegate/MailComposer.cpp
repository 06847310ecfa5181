#include "MailComposer.h"

#include "Paths.h"
#include "Utility.h"
#include "ZenitharaAppDelegate.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTextDocumentFragment>

#include <filesystem>

namespace app {

std::string MailComposer::safeFileName(const std::string& name)
{
    std::string safe;
    for (char c : name) safe += (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) ? '_' : c;
    if (safe.empty() || safe.front() == '.') safe.insert(safe.begin(), '_');
    return safe;
}

MailComposer::Services MailComposer::defaultServices()
{
    Services services;
    services.internetConnected = [] {
        ZenitharaAppDelegate* delegate = ZenitharaAppDelegate::instance();
        return delegate && delegate->internetConnected();
    };
    services.canSendMail = [] { return !QStandardPaths::findExecutable("xdg-email").isEmpty(); };
    services.compose = [](const Message& message) {
        // The attachment goes to a folder of its own under the temporary folder; the mail program
        // reads it when the message is made.
        const std::filesystem::path folder = kit::Utility::temporaryFilePath();
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        const std::optional<std::string> path = fnd::Paths::childPath(folder.string(), safeFileName(message.fileName));
        if (error || !path || !kit::Utility::writeString_toPath(message.attachment, *path)) return;
        const QString body = QTextDocumentFragment::fromHtml(QString::fromStdString(message.htmlBody)).toPlainText();
        QProcess::startDetached("xdg-email", {"--utf8", "--subject", QString::fromStdString(message.subject), "--body",
                                              body, "--attach", QString::fromStdString(*path)});
    };
    return services;
}

}  // namespace app
