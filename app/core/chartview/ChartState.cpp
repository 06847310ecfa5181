/*
 * Turns the chart's change masks into Qt signals, at once or, while batches are open, merged and
 * sent when the last one closes.
 */
#include "ChartState.h"

#include "CSkyChart.h"

namespace app {

ChartState::ChartState(CSkyChart& chart, QObject* parent) : QObject(parent), chart_(chart)
{
    chart_.setChangeObserver([this](unsigned changes) { announce(changes); });
}

// The observer captures this object, which the chart outlives.
ChartState::~ChartState() { chart_.setChangeObserver(nullptr); }

uint64_t ChartState::revision() const { return chart_.revision().value(); }

ChartState::Batch::Batch(ChartState* state) : state_(state)
{
    if (state_) ++state_->batches_;
}

ChartState::Batch::~Batch()
{
    if (!state_ || --state_->batches_ > 0 || !state_->held_) return;
    const unsigned held = state_->held_;
    // Cleared first, or a batch closed inside a slot would announce the same changes again.
    state_->held_ = 0;
    state_->announce(held);
}

void ChartState::announce(unsigned changes)
{
    if (batches_ > 0) {
        // Two time changes and a view change leave two bits, announced together.
        held_ |= changes;
        return;
    }
    emit changed(changes);
    if (changes & ChartRevision::kTime) emit timeChanged();
    if (changes & ChartRevision::kPlace) emit placeChanged();
    if (changes & ChartRevision::kView) emit viewChanged();
    if (changes & ChartRevision::kLayers) emit layersChanged();
    if (changes & ChartRevision::kSelection) emit selectionChanged();
}

}  // namespace app
