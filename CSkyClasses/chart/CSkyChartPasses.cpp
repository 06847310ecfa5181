// The drawing passes the frame runs and the release operations of its reload step. Each layer
// fills in its own pass; until a layer exists its pass draws nothing, so that the frame, its
// order and its bookkeeping work the same with or without it.
#include "CSkyChart.h"

void CSkyChart::drawScopeGuideArrow(CSkyObject*) {}
void CSkyChart::drawTelescopeMarker() {}
void CSkyChart::drawTelescopeTargetCircle() {}
void CSkyChart::drawTelescopeTargetArrow() {}

// Until the telescope drivers are linked a handed-over telescope counts as present only.
bool CSkyChart::telescopeIsOpen() const { return false; }
bool CSkyChart::telescopeIsSlewing() const { return false; }
int CSkyChart::telescopeProtocol() const { return 0; }
