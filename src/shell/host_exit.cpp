// The failure the host's exit code reports: kept here by the places that find a command could
// not run, read by the host when the shell ends.
#include "shell/host_exit.h"

namespace {
int failure = 0;
}

void noteHostFailure(int code) { failure = code; }
int hostFailure() { return failure; }
void clearHostFailure() { failure = 0; }
