/*
 * Passes documents and links to the desktop's mail program by running xdg-email as a child
 * process, with saving to a file as the way out. To compose a message, the attachment is written
 * to a temporary folder, the HTML body is flattened to plain text and the program is started with
 * the attachment's path. Processes and dialogs outlast the calls that start them, so their
 * callbacks carry copies of the text and paths they need.
 */
#include "MailComposer.h"

#include "Paths.h"
#include "Utility.h"
#include "ZenitharaAppDelegate.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTextDocumentFragment>

#include <filesystem>

namespace app {

namespace {

// The document written to the path the user picks in a save dialog (the window is not held
// while the dialog is open).
void SaveWithDialog(const MailComposer::Message& message)
{
    auto* dialog = new QFileDialog(kit::Utility::activeWindow(), QObject::tr("Save As"));
    // open() below returns at once and no pointer to the dialog is kept, so the dialog has to
    // delete itself when it closes.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    dialog->selectFile(QString::fromStdString(MailComposer::safeFileName(message.fileName)));
    // Copied because the message is only a reference and may be gone by the time the user picks a
    // file.
    const std::string text = message.attachment;
    QObject::connect(dialog, &QFileDialog::fileSelected, [text](const QString& path) {
        if (!kit::Utility::writeString_toPath(text, path.toStdString()))
            kit::Utility::showAlertWithTitle_message(QObject::tr("Could Not Save"),
                                                     QObject::tr("The file %1 could not be written.").arg(path));
    });
    dialog->open();
}

// Picks the most telling reason: a failed start first, since there is then no output or meaningful
// exit code, next the program's own error output, and the exit code only when it said nothing.
// Reading the error output also empties it, so a second call would lose that text.
QString FailureText(QProcess& process)
{
    const QString said = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    if (process.error() == QProcess::FailedToStart)
        return QObject::tr("The mail program (xdg-email) could not be started.");
    if (!said.isEmpty()) return said;
    return QObject::tr("The mail program (xdg-email) ended with code %1: no mail program may be set up.")
        .arg(process.exitCode());
}

}  // namespace

std::string MailComposer::safeFileName(const std::string& name)
{
    std::string safe;
    // The cast matters where char is signed: the bytes of accented letters in UTF-8 would count as
    // negative, fall below 0x20 and become "_". With it, "M31/M33" becomes "M31_M33" and letters
    // beyond ASCII survive.
    for (char c : name) safe += (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) ? '_' : c;
    if (safe.empty() || safe.front() == '.') safe.insert(safe.begin(), '_');
    return safe;
}

void MailComposer::startMailProgram(const QStringList& arguments, std::function<void(const QString& why)> failed)
{
    // Owned by the application object, so the process does not depend on the screen that started
    // it staying open.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProcessChannelMode(QProcess::SeparateChannels);
    // The report function is copied into both connections below; the shared flag lets either copy
    // see that the other has already reported.
    auto reported = std::make_shared<bool>(false);
    auto report = [process, failed, reported] {
        if (*reported) return;
        *reported = true;
        // The start error has to be tested as well, because a process that never ran still shows a
        // normal exit with code 0.
        const bool ok = process->error() != QProcess::FailedToStart && process->exitStatus() == QProcess::NormalExit &&
                        process->exitCode() == 0;
        const QString why = ok ? QString() : FailureText(*process);
        // Deletion is deferred because this runs inside one of the process's own signals. The
        // reason has been read from it before this point.
        process->deleteLater();
        if (!ok && failed) failed(why);
    };
    // Both connections are made before start(), so that an early failure is not missed.
    QObject::connect(process, &QProcess::finished, process, report);
    // A failed start emits no finished signal, so it is reported from here. Other errors are left
    // alone: after a crash, for instance, finished follows and reports it.
    QObject::connect(process, &QProcess::errorOccurred, process, [report](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) report();
    });
    process->start("xdg-email", arguments);
}

void MailComposer::mailLink(const QString& subject, const QString& link)
{
    startMailProgram({"--utf8", "--subject", subject, "--body", link}, [](const QString& why) {
        kit::Utility::showAlertWithTitle_message(QObject::tr(kFailureTitle),
                                                 why + "\n\n" + QObject::tr("Use Copy Link to pass the link on."));
    });
}

MailComposer::Services MailComposer::defaultServices(const ZenitharaAppDelegate* delegate)
{
    Services services;
    services.internetConnected = [delegate] { return delegate && delegate->internetConnected(); };
    services.canSendMail = [] { return !QStandardPaths::findExecutable("xdg-email").isEmpty(); };
    services.save = &SaveWithDialog;
    services.compose = [](const Message& message) {
        // The attachment goes to a folder of its own under the temporary folder; the mail program
        // reads it when the message is made. The folder goes when the program could not take it.
        const std::filesystem::path folder = kit::Utility::temporaryFilePath();
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        const std::optional<std::string> path = fnd::Paths::childPath(folder.string(), safeFileName(message.fileName));
        // One test covers a folder that could not be made, a refused path and a failed write. The
        // cleanup may then reuse the error variable, as its value is no longer needed.
        if (error || !path || !kit::Utility::writeString_toPath(message.attachment, *path)) {
            std::filesystem::remove_all(folder, error);
            kit::Utility::showAlertWithTitle_message(QObject::tr(kFailureTitle),
                                                     QObject::tr("The attachment could not be written."));
            return;
        }
        // The body is passed to xdg-email as plain text, so the markup is removed first.
        const QString body = QTextDocumentFragment::fromHtml(QString::fromStdString(message.htmlBody)).toPlainText();
        startMailProgram({"--utf8", "--subject", QString::fromStdString(message.subject), "--body", body, "--attach",
                          QString::fromStdString(*path)},
                         [folder, message](const QString& why) {
                             std::error_code ignored;
                             // The overload with an error code keeps a failed removal from
                             // throwing inside a callback. Saving still works afterwards, because
                             // the text comes from the copied message and not from the removed
                             // file.
                             std::filesystem::remove_all(folder, ignored);
                             kit::KVAlertController* alert = kit::Utility::makeAlertWithTitle_message(
                                 QObject::tr(kFailureTitle),
                                 why + "\n\n" +
                                     QObject::tr("You can save %1 as a file instead.")
                                         .arg(QString::fromStdString(safeFileName(message.fileName))));
                             kit::Utility::addAlertAction_toAlert_handler(QObject::tr("Save As…"), alert,
                                                                          [message] { SaveWithDialog(message); });
                             kit::Utility::addCancelAlertAction_toAlert_handler(QObject::tr("OK"), alert, nullptr);
                             kit::Utility::showAlert(alert);
                         });
    };
    return services;
}

}  // namespace app
