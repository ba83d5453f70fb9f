// Fuzz target: the 8.3 names DOS sees for hostile host names. The input's newline-separated
// lines are a folder's host names (UTF-8 or not); every name gets a short name that is a valid
// 8.3 name, no two alike (letter case aside), and the mapping stays unique when the folder
// changes and the remembered names are kept. The code-page text of each name and its way back
// are exercised as well.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "fuzz_kernel_machine.h"
#include "kernel/files/names.h"

using namespace kernel;

namespace {

void fail(const char* what, const std::string& name) {
    std::fprintf(stderr, "fuzz: \"%s\"\n", name.c_str());
    fuzzFailure(what);
}

// Each short name is a valid 8.3 name that parses back to itself, and none repeats.
void checkShortNames(const std::vector<std::string>& hosts, const std::vector<ShortName>& names) {
    std::set<std::string> seen;
    for (size_t i = 0; i < hosts.size(); ++i) {
        char text[13];
        size_t length = formatShortName(names[i], text);
        std::string shown(text, length);
        ShortName back;
        if (hosts[i] == "." || hosts[i] == "..") continue;
        if (!parseComponent(shown, false, back) || back.key() != names[i].key())
            fail("a short name that is no 8.3 name", hosts[i] + " -> " + shown);
        if (!seen.insert(std::string(names[i].key())).second)
            fail("two host names share a short name", hosts[i] + " -> " + shown);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quietStandardStreams();
    bootFuzzMachine();   // the code page's case tables
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> hosts;
    std::string current;
    for (size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == '\n') {
            // A host name has no '/' or NUL and is not empty.
            if (!current.empty() && current.size() <= 255) hosts.push_back(current);
            current.clear();
        } else if (data[i] != '/' && data[i] != 0) {
            current += char(data[i]);
        }
    }
    std::sort(hosts.begin(), hosts.end());
    hosts.erase(std::unique(hosts.begin(), hosts.end()), hosts.end());

    std::vector<ShortName> names(hosts.size());
    assignShortNames(hosts, names);
    checkShortNames(hosts, names);

    // The same folder seen twice with remembered names: first half of it, then all of it.
    RememberedNames memory;
    std::vector<std::string> firstHalf(hosts.begin(), hosts.begin() + hosts.size() / 2);
    std::vector<ShortName> firstNames(firstHalf.size());
    assignShortNames(firstHalf, firstNames, memory);
    checkShortNames(firstHalf, firstNames);
    assignShortNames(hosts, names, memory);
    checkShortNames(hosts, names);
    for (size_t i = 0; i < firstHalf.size(); ++i) {
        size_t at = size_t(std::lower_bound(hosts.begin(), hosts.end(), firstHalf[i]) - hosts.begin());
        if (names[at].key() != firstNames[i].key()) fail("a remembered name changed", firstHalf[i]);
    }

    for (const std::string& host : hosts) {
        std::string text;
        if (textOfHostName(host, text)) {
            if (!hostNameMatches(host, text)) fail("a host name does not match its own text", host);
            if (isLongNameText(text)) hostNameOfText(text);
        }
        ShortName parsed;
        if (parseComponent(host, true, parsed)) {
            char shown[13];
            formatShortName(parsed, shown);
            newHostName(parsed);
        }
    }
    return 0;
}
