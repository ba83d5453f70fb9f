// The long-name search's matching: * and ? over the long name or the alias, letter case aside,
// ".*" also taking names without a dot, and patterns of many '*' answered at once.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "kernel/dos_errors.h"
#include "kernel/files/long_names.h"
#include "machine_fixture.h"

using namespace kernel;

namespace {

using LongFind = KernelMachineTest;

std::set<std::string> namesFound(const std::string& pattern) {
    std::set<std::string> names;
    uint16_t handle = 0;
    LongFound found;
    if (longFindFirst(pattern.c_str(), 0, 0, handle, found) != DOS_OK) return names;
    do names.insert(found.longName);
    while (longFindNext(handle, found) == DOS_OK);
    longFindClose(handle);
    return names;
}

TEST_F(LongFind, WildcardsMatchTheLongNameOrTheAlias) {
    writeHostFile("This is a long host name.txt", "");
    writeHostFile("abc.txt", "");
    writeHostFile("readme", "");
    using Names = std::set<std::string>;
    const std::string longName = "This is a long host name.txt";
    struct Case {
        std::string pattern;
        Names names;
    } cases[] = {
        {"C:\\*long*", {longName}},
        {"C:\\T?IS*NAME.TXT", {longName}},
        {"C:\\THISIS~1.TXT", {longName}},
        {"C:\\*.t?t", {longName, "abc.txt"}},
        {"C:\\readme.*", {"readme"}},
        {"C:\\a*c*.txt", {"abc.txt"}},
        {"C:\\*x", {}},
        {"C:\\" + std::string(40, '*') + "q", {}},   // each '*' tried at every place: never ends
        {"C:\\" + std::string(40, '*') + "txt", {longName, "abc.txt"}},
    };
    for (const Case& c : cases) EXPECT_EQ(namesFound(c.pattern), c.names) << c.pattern;
}

}  // namespace
