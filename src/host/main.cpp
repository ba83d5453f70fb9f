// kelvash: parses the host options into a machine configuration, boots the DOS machine and
// runs the shell in it.
#include "host/host_options.h"

int main(int argc, char** argv) { return runHost(argc, argv); }
