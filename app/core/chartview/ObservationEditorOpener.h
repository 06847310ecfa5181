// What opens the editor of an observation the chart has just made and stored (the sessions
// screens set it at start-up); without one the chart asks its screen for the "observation" entry.
// The chart gives no screen to open over (null): the opener takes the active window.
#pragma once

#include <functional>
#include <memory>

class QWidget;

namespace app {

class SkyObjectObservation;

using ObservationEditorOpener =
    std::function<void(QWidget* over, const std::shared_ptr<SkyObjectObservation>& observation)>;
void SetObservationEditorOpener(ObservationEditorOpener opener);
// Opens the editor of a new observation; false when no opener is set.
bool OpenNewObservationEditor(const std::shared_ptr<SkyObjectObservation>& observation);

}  // namespace app
