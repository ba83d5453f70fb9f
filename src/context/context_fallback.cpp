// TEMPORARY: the context block made on first use while start-up does not create it yet.
#include "context/context_fallback.h"

#include "context/context.h"

bool ensureContextBlock() {
    if (contextSegment == 0 && !contextEverCreated && !contextParked()) createContextBlock();
    return contextSegment != 0;
}
