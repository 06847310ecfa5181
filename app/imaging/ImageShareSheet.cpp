/*
 * Offers a set of encoded pictures in a dialog with three ways out: files in a folder, the
 * clipboard or a mail with attachments. Saving and mailing both go through Write, which stores the
 * encoded bytes unchanged, while the preview and the clipboard use the decoded image. The dialog
 * closes itself after a successful action and stays open when saving or mailing fails, so the user
 * can try another way. It deletes itself on closing and must therefore be created with new.
 */
#include "ImageShareSheet.h"

#include <Localized.h>
#include <MailComposer.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace app {

std::function<QString(QWidget*)> ImageShareSheet::chooseFolder;
std::function<bool(const QString&, const QStringList&)> ImageShareSheet::sendEmail;

namespace {

// A name in the folder that no file has yet: "M31.jpg", else "M31-2.jpg", "M31-3.jpg", ...
QString FreePath(const QDir& folder, const std::string& name)
{
    // The name is cut at its last dot, so a taken "a.b.png" becomes "a.b-2.png". A name without a
    // suffix just gets the number at its end.
    const QFileInfo plain(QString::fromStdString(MailComposer::safeFileName(name)));
    QString candidate = plain.fileName();
    for (int n = 2; QFileInfo::exists(folder.filePath(candidate)); ++n)
        candidate = plain.completeBaseName() + "-" + QString::number(n) +
                    (plain.suffix().isEmpty() ? QString() : "." + plain.suffix());
    return folder.filePath(candidate);
}

bool Write(const QString& path, const std::string& bytes)
{
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed write
    // leaves no half-written picture. commit() also returns false after an earlier write error,
    // which is why the result of write() is not tested here.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(bytes.data(), qint64(bytes.size()));
    return file.commit();
}

}  // namespace

ImageShareSheet::ImageShareSheet(std::vector<SharedPicture> pictures, QWidget* parent)
    : QDialog(parent), pictures_(std::move(pictures))
{
    setObjectName("ShareSheet");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Localized("Share"));
    auto* layout = new QVBoxLayout(this);
    auto* preview = new QLabel(this);
    preview->setObjectName("sharePreview");
    if (!pictures_.empty())
        preview->setPixmap(QPixmap::fromImage(
            pictures_.front().image.scaled(320, 240, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    layout->addWidget(preview);
    auto* count = new QLabel(Localized("Pictures: %1").arg(int(pictures_.size())), this);
    count->setObjectName("shareCount");
    layout->addWidget(count);
    auto* save = new QPushButton(Localized("Save to Folder…"), this);
    auto* copy = new QPushButton(Localized("Copy"), this);
    auto* mail = new QPushButton(Localized("E-mail"), this);
    auto* cancel = new QPushButton(Localized("Cancel"), this);
    save->setObjectName("saveButton");
    copy->setObjectName("copyButton");
    mail->setObjectName("emailButton");
    for (QPushButton* b : {save, copy, mail, cancel}) layout->addWidget(b);
    connect(save, &QPushButton::clicked, this, [this] {
        const QString folder =
            chooseFolder ? chooseFolder(this) : QFileDialog::getExistingDirectory(this, Localized("Save to Folder…"));
        // An empty folder name means the question was cancelled, and the sheet then stays open.
        if (!folder.isEmpty() && saveToFolder(folder)) close();
    });
    connect(copy, &QPushButton::clicked, this, [this] {
        copyFirstToClipboard();
        close();
    });
    connect(mail, &QPushButton::clicked, this, [this] {
        if (email()) close();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::close);
}

bool ImageShareSheet::saveToFolder(const QString& folder) const
{
    const QDir dir(folder);
    bool all = true;
    // Write stands before "&& all" so that one failure does not skip the remaining pictures. Each
    // free name is looked up after the previous file is written, so two pictures of the same name
    // get different files.
    for (const SharedPicture& picture : pictures_) all = Write(FreePath(dir, picture.fileName), picture.bytes) && all;
    return all;
}

void ImageShareSheet::copyFirstToClipboard() const
{
    if (!pictures_.empty()) QApplication::clipboard()->setImage(pictures_.front().image);
}

bool ImageShareSheet::email() const
{
    if (pictures_.empty()) return false;
    const QDir folder(QStandardPaths::writableLocation(QStandardPaths::TempLocation));
    QStringList attachments;
    for (const SharedPicture& picture : pictures_) {
        const QString path =
            folder.filePath("Zenithara-" + QString::fromStdString(MailComposer::safeFileName(picture.fileName)));
        // The first failure ends the attempt, so no mail opens with a picture missing.
        if (!Write(path, picture.bytes)) return false;
        attachments << path;
    }
    const QString subject = Localized("Zenithara Images");
    if (sendEmail) return sendEmail(subject, attachments);
    QStringList arguments{"--subject", subject};
    for (const QString& path : attachments) arguments << "--attach" << path;
    // The result tells only that the program started, not that a mail was sent. The attachments
    // are left in the temporary folder because the detached program reads them after this returns.
    return QProcess::startDetached("xdg-email", arguments);
}

}  // namespace app
