#include "ChartState.h"

#include "CSkyChart.h"

namespace app {

ChartState::ChartState(CSkyChart& chart, QObject* parent) : QObject(parent), chart_(chart)
{
    chart_.setChangeObserver([this](unsigned changes) { announce(changes); });
}

ChartState::~ChartState() { chart_.setChangeObserver(nullptr); }

uint64_t ChartState::revision() const { return chart_.revision().value(); }

void ChartState::announce(unsigned changes)
{
    emit changed(changes);
    if (changes & ChartRevision::kTime) emit timeChanged();
    if (changes & ChartRevision::kPlace) emit placeChanged();
    if (changes & ChartRevision::kView) emit viewChanged();
    if (changes & ChartRevision::kLayers) emit layersChanged();
    if (changes & ChartRevision::kSelection) emit selectionChanged();
}

}  // namespace app
