/*
 * Gives the observing-list screens their common answers to a deletion, their counted texts, their
 * row views and their row pictures. The functions keep nothing between calls: a screen passes in
 * the model, view or count and gets the effect or the finished value back. The pictures are
 * painted afresh on each call in the colour that the theme gives at that moment, so an image a
 * screen holds on to does not follow a later change to night vision.
 */
#include "ListRows.h"
#include "ChartModel.h"

#include "AppTheme.h"
#include "ChartViewController.h"
#include "KVTableView.h"
#include "ObservingList.h"
#include "Utility.h"

#include <Error.h>
#include <Locale.h>
#include <PluralFormatter.h>

#include <QAbstractItemView>
#include <QLocale>

#include <QPainter>
#include <QPainterPath>

namespace info {

void AnswerListRemoval(app::ChartModel& model, const std::shared_ptr<app::ObservingList>& list, bool removed,
                       const fnd::Error* error)
{
    if (!list) return;
    if (removed) {
        // The highlight is matched by list name, so deleting one list leaves the highlight of
        // another alone. Without a controller there is no chart to update.
        app::ChartViewController* controller = model.controller();
        if (controller && controller->isListHighlighted(list->listName())) controller->highlightList({});
    } else if (error) {
        // The title is read only once the list's data is available; until then the alert falls
        // back on the general words "Observing List".
        const QString name =
            list->isDataAvailable() ? QString::fromStdString(list->title()) : QObject::tr("Observing List");
        kit::Utility::showAlertWithTitle_message(QObject::tr("Could Not Delete %1").arg(name),
                                                 QString::fromStdString(error->message));
    }
}

QString CountedText(long long count, const char* singular, const char* plural)
{
    // The plural rule follows Qt's default locale, the one QLocale() returns; both forms are
    // translated before the formatter picks between them by count.
    const fnd::Locale locale(QLocale().name().toStdString());
    return QString::fromStdString(fnd::PluralFormatter::format(locale, count, QObject::tr(singular).toStdString(),
                                                               QObject::tr(plural).toStdString()));
}

void SetUpRowList(QAbstractItemView* view, std::function<void(const QModelIndex&)> picked)
{
    view->setFrameShape(QFrame::NoFrame);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Base, kit::KVTableView::tableBackgroundColor());
    view->setPalette(palette);
    // The view is also the context object, so the connections end with it; whatever picked refers
    // to must live as long as the view.
    QObject::connect(view, &QAbstractItemView::clicked, view, picked);
    QObject::connect(view, &QAbstractItemView::activated, view, picked);
}

QColor ListIcons::tint()
{
    return kit::AppTheme::isNightVision() ? QColor::fromRgbF(0.8f, 0.f, 0.f) : QColor::fromRgbF(0.8f, 0.8f, 0.8f);
}

QImage ListIcons::list(bool highlighted)
{
    QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before anything is painted on it.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = tint();
    QColor ink = colour;
    if (highlighted) {
        // The highlighted list: dark lines on a disc of the tint.
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        // The half-unit inset puts the disc between 0.5 and 27.5 of the 28, which keeps its
        // smoothed edge inside the picture.
        p.drawEllipse(QRectF(0.5, 0.5, kSide - 1, kSide - 1));
        ink = Qt::black;
    }
    p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(ink);
    for (int i = 0; i < 3; ++i) {
        // Gives the lines y = 8.5, 14 and 19.5; the middle one lies on the centre of the 28-unit
        // square.
        const double y = 8.5 + i * 5.5;
        p.drawEllipse(QPointF(8, y), 1.2, 1.2);
        p.drawLine(QPointF(12, y), QPointF(21, y));
    }
    return image;
}

QImage ListIcons::folder()
{
    QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(tint(), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath path;
    path.moveTo(3, 8);
    path.lineTo(11, 8);
    path.lineTo(13, 10);
    path.lineTo(25, 10);
    path.lineTo(25, 22);
    path.lineTo(3, 22);
    path.closeSubpath();
    p.drawPath(path);
    return image;
}

}  // namespace info
