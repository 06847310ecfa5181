// The drawing passes the frame runs and the release operations of its reload step. Each layer
// fills in its own pass; until a layer exists its pass draws nothing, so that the frame, its
// order and its bookkeeping work the same with or without it.
#include "CSkyChart.h"
