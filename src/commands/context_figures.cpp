// TEMPORARY: the context store is not in the tree yet, so MEMORY shows an absent context
// (all figures 0). This definition is weak; the adapter over the store's statistics replaces
// it once the store exists.
#include "commands/context_figures.h"

__attribute__((weak)) ContextFigures contextFigures() { return {}; }
