#include "SnapshotShareSheet.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace kit {

QDialog* OpenSnapshotShareSheet(QWidget* parent, const QImage& snapshot, const QString& title,
                                SnapshotShareActions actions)
{
    auto* sheet = new QDialog(parent);
    sheet->setObjectName("ShareSheet");
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowTitle(title);
    auto* layout = new QVBoxLayout(sheet);
    auto* preview = new QLabel(sheet);
    preview->setPixmap(QPixmap::fromImage(snapshot.scaled(320, 240, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    layout->addWidget(preview);
    const auto text = [](const char* key) { return QCoreApplication::translate("ShareSheet", key); };
    auto* save = new QPushButton(text("Save to File…"), sheet);
    auto* copy = new QPushButton(text("Copy"), sheet);
    auto* mail = new QPushButton(text("E-mail"), sheet);
    auto* cancel = new QPushButton(text("Cancel"), sheet);
    for (QPushButton* b : {save, copy, mail, cancel}) layout->addWidget(b);
    QObject::connect(save, &QPushButton::clicked, sheet, [sheet, actions] {
        const QString path = actions.chooseFile(sheet);
        if (!path.isEmpty() && actions.save(path)) sheet->close();
    });
    QObject::connect(copy, &QPushButton::clicked, sheet, [sheet, actions] {
        actions.copy();
        sheet->close();
    });
    QObject::connect(mail, &QPushButton::clicked, sheet, [sheet, actions] {
        if (actions.email()) sheet->close();
    });
    QObject::connect(cancel, &QPushButton::clicked, sheet, &QDialog::close);
    sheet->open();
    return sheet;
}

}  // namespace kit
