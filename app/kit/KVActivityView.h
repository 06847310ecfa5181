// The backdrop behind an activity indicator: a translucent black rounded rectangle (radius 8)
// reaching 30 points beyond the indicator on every side.
#pragma once

#include <QPointer>
#include <QWidget>

namespace kit {

class KVActivityView : public QWidget {
public:
    explicit KVActivityView(QWidget* parent = nullptr);

    QWidget* activityIndicator() const { return activityIndicator_; }
    // The indicator is usually a child of this view; the view does not own it otherwise.
    void setActivityIndicator(QWidget* indicator);
    // The backdrop for the indicator's current frame (empty without an indicator).
    QRectF backdropRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QWidget> activityIndicator_;
};

}  // namespace kit
