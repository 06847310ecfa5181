// The start of one step of a Documents-folder import pass (settings documents, legacy observing
// lists): a pass runs only in the foreground with the user's data loaded, one at a time, each
// step of it continuing the last under the pass's in-progress mark.
#pragma once

#include <functional>

namespace app {

// False when the step must not run: in the background or before the user's data are loaded (the
// mark is cleared, so a later pass starts anew), or when a pass is already running and this step
// does not continue it. Otherwise the mark is set and the step runs.
inline bool BeginFolderPassStep(bool& inProgress, bool continuing, const std::function<bool()>& inBackground,
                                const std::function<bool()>& userDataLoaded)
{
    if ((inBackground && inBackground()) || (userDataLoaded && !userDataLoaded())) {
        inProgress = false;
        return false;
    }
    if (inProgress && !continuing) return false;
    inProgress = true;
    return true;
}

}  // namespace app
