// The shell tests run with the shell's hooks registered in the layers below, as start-up does.
#include <gtest/gtest.h>

#include "shell/startup.h"

namespace {

struct ShellHooksEnvironment : ::testing::Environment {
    void SetUp() override { registerShellHooks(); }
};

const auto* registered = ::testing::AddGlobalTestEnvironment(new ShellHooksEnvironment);

}  // namespace
