// A document sent by mail: the desktop's mail program through xdg-email, with the document
// written as an attachment under the temporary folder, named from the document's title. Screens
// that mail a document hold a set of these services, which tests replace with their own.
//
// When the mail program cannot take the message (xdg-email missing, or no mail program set up),
// the user is told why, the attachment's folder is removed, and the document can be saved as a
// file instead.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <string>

namespace app {

class ZenitharaAppDelegate;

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
        // Saves the attachment as a file the user picks.
        std::function<void(const Message&)> save;
    };

    // The delegate's connection state (not connected without a delegate), xdg-email's presence,
    // xdg-email itself (its arguments passed as they are, never through a shell; a failure shown
    // in an alert that offers "Save As…"), and a save dialog. The delegate is borrowed: the
    // services go before it does.
    static Services defaultServices(const ZenitharaAppDelegate* delegate = nullptr);
    // A plain file name made from a title: separators and control characters become "_", and a
    // name that is empty or starts with a dot gets a "_" in front, so that "." and ".." never
    // reach a path.
    static std::string safeFileName(const std::string& name);

    // Starts xdg-email with the arguments and returns at once; failed (on the main loop) gets
    // the reason when the program cannot be started or reports a failure.
    static void startMailProgram(const QStringList& arguments, std::function<void(const QString& why)> failed);
    // A link by mail (subject and body): a failure is shown in an alert that says so.
    static void mailLink(const QString& subject, const QString& link);
    // The alert's title when the mail program could not take a message.
    static constexpr const char* kFailureTitle = "Could Not Start The Mail Program";
};

}  // namespace app
