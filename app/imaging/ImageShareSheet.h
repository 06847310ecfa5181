// Handing pictures on, as the chart's snapshot is: saved into a folder the user picks, the first
// copied to the clipboard, or attached to a new mail of the desktop's mail program (xdg-email,
// its arguments passed as a list, never through a shell). Tests replace the folder question and
// the mail program through the hooks.
#pragma once

#include <QDialog>
#include <QImage>

#include <functional>
#include <string>
#include <vector>

namespace app {

struct SharedPicture {
    std::string fileName;  // a plain file name ("M31.jpg")
    std::string bytes;  // the encoded picture as it is stored
    QImage image;  // the decoded picture
};

class ImageShareSheet : public QDialog {
public:
    ImageShareSheet(std::vector<SharedPicture> pictures, QWidget* parent);

    const std::vector<SharedPicture>& pictures() const { return pictures_; }

    // Writes every picture into the folder under a name not yet taken there; false when one
    // could not be written.
    bool saveToFolder(const QString& folder) const;
    void copyFirstToClipboard() const;
    // Writes the pictures to the temporary folder and opens a mail with them attached.
    bool email() const;

    // Hooks: the folder question (empty: cancelled) and the mail program (subject, attachments).
    static std::function<QString(QWidget*)> chooseFolder;
    static std::function<bool(const QString&, const QStringList&)> sendEmail;

private:
    std::vector<SharedPicture> pictures_;
};

}  // namespace app
