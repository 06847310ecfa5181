// The countdown block of the eclipse page and the saved sky event screen: a title, a caption and
// the days, hours, minutes and seconds from now to an instant; once the instant has passed, zeros
// and a caption saying so. Its clock is the main run loop's date, so tests move it on the virtual
// clock.
#pragma once

#include <QWidget>

namespace kit {
class KVLabel;
}

namespace events {

class EventCountdown : public QWidget {
public:
    struct Parts {
        long days = 0, hours = 0, minutes = 0, seconds = 0;
    };
    // The difference from now (seconds since 1970) to the Julian date, each part truncated
    // towards zero; none for a Julian date that is not finite.
    static bool partsUntil(double julianDate, double now, Parts* parts);

    // The caption of an instant that has passed.
    static constexpr const char* kPastText = "This event has passed.";

    explicit EventCountdown(QWidget* parent = nullptr);
    // Shows the parts until the Julian date, or zeros and the past caption once it has passed;
    // nothing changes for one that is not finite.
    void update(double julianDate);
    void setTitle(const QString& title);
    // The caption while the instant is ahead.
    void setDescription(const QString& description);
    bool isPast() const { return past_; }

    kit::KVLabel* eventCountDownTitle() const { return title_; }
    kit::KVLabel* eventCountDownDescription() const { return description_; }
    kit::KVLabel* daysValue() const { return values_[0]; }
    kit::KVLabel* hoursValue() const { return values_[1]; }
    kit::KVLabel* minsValue() const { return values_[2]; }
    kit::KVLabel* secsValue() const { return values_[3]; }
    void applyTheme();

private:
    kit::KVLabel *title_, *description_;
    kit::KVLabel* values_[4];
    kit::KVLabel* labels_[4];
    QString descriptionText_;
    bool past_ = false;
};

}  // namespace events
