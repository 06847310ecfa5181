// A segmented control made of ordinary kit buttons side by side, each as wide as an equal share
// of the control (rounded to whole points). A click selects the segment (after the current
// event, unless the button is tagged -1, which reports its index without showing as selected)
// and runs the value-changed handler.
#pragma once

#include <QWidget>

#include <functional>

namespace kit {

class KVButton;

class BezeledSegmentedControl : public QWidget {
public:
    explicit BezeledSegmentedControl(const QStringList& titles = {}, QWidget* parent = nullptr);

    long long selectedSegmentIndex() const { return selectedSegmentIndex_; }
    // Stores the index and shows exactly that segment selected; runs no handler.
    void setSelectedSegmentIndex(long long index);
    long long numberOfSegments() const;
    // Index from 0 to numberOfSegments() - 1.
    void setTitle_forSegmentAtIndex(const QString& title, int index);
    QString titleForSegmentAtIndex(int index) const;
    KVButton* btnAtIndex(int index) const;
    void removeSegmentAt(int index);
    // Adds a segment at the end; a button tagged -1 never shows as selected.
    KVButton* addSegment(const QString& title, int tag = 0);
    void setSelectedBtn(KVButton* button);
    void btnUp(KVButton* button);
    void setValueChangedHandler(std::function<void(long long)> handler) { valueChanged_ = std::move(handler); }
    // The segments' frames: x_i = round(W / n * i), width round(W / n * (i + 1)) - x_i.
    void layoutSegments();

protected:
    void resizeEvent(QResizeEvent* event) override;
    // The Left and Right keys on a segment pick the segment beside it, as a click does.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<KVButton*> buttons_;
    long long selectedSegmentIndex_ = -1;
    std::function<void(long long)> valueChanged_;
};

}  // namespace kit
