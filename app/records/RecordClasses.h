// Registers the observing record classes with the cloud record layer (once; later calls do
// nothing), so that records read from the server or the local datastore come back as their own
// classes and the user profile finds their collections.
#pragma once

namespace app {

void RegisterObservingRecordClasses();

}  // namespace app
