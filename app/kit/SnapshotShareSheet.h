// The share sheet of a picture of a screen: its preview, then "Save to File…", "Copy", "E-mail"
// and "Cancel". The actions are the screen's own; copying, and saving or mailing that reports
// success, close the sheet.
#pragma once

#include <QImage>
#include <QString>

#include <functional>

class QDialog;
class QWidget;

namespace kit {

struct SnapshotShareActions {
    // The file to save to (empty when the user cancelled); the sheet is the dialogs' parent.
    std::function<QString(QWidget* sheet)> chooseFile;
    std::function<bool(const QString& path)> save;
    std::function<void()> copy;
    std::function<bool()> email;
};

// Opens the sheet as a window-modal dialog of parent, deleted when it closes.
QDialog* OpenSnapshotShareSheet(QWidget* parent, const QImage& snapshot, const QString& title,
                                SnapshotShareActions actions);

}  // namespace kit
