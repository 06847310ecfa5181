// A document sent by mail: the desktop's mail program through xdg-email, with the document
// written as an attachment under the temporary folder, named from the document's title. Screens
// that mail a document hold a set of these services, which tests replace with their own.
#pragma once

#include <functional>
#include <string>

namespace app {

class MailComposer {
public:
    struct Message {
        std::string subject;
        std::string htmlBody;
        std::string attachment;  // the document text, UTF-8
        std::string mimeType;
        std::string fileName;  // as the title gives it; made a plain file name when written
    };
    struct Services {
        std::function<bool()> internetConnected;
        std::function<bool()> canSendMail;
        std::function<void(const Message&)> compose;
    };

    // The application's connection state, xdg-email's presence, and xdg-email itself (its
    // arguments passed as they are, never through a shell).
    static Services defaultServices();
    // A plain file name made from a title: separators and control characters become "_", and a
    // name that is empty or starts with a dot gets a "_" in front, so that "." and ".." never
    // reach a path.
    static std::string safeFileName(const std::string& name);
};

}  // namespace app
