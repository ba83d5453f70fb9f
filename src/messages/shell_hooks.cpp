// The shell's hooks as registered at start-up; until then every hook is unset.
#include "messages/shell_hooks.h"

namespace {

MessageShellHooks registeredHooks;

}  // namespace

void setMessageShellHooks(const MessageShellHooks& hooks) { registeredHooks = hooks; }

const MessageShellHooks& messageShellHooks() { return registeredHooks; }
