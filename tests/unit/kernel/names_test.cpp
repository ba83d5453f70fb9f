// 8.3 names: component parsing as DOS does it, wildcard matching, and the short names DOS sees
// for host entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kernel/country/country.h"
#include "kernel/files/names.h"

using namespace kernel;

namespace {

std::string padded(const ShortName& n) { return std::string(n.text, sizeof n.text); }

std::vector<std::string> shortNamesOf(std::vector<std::string> hostNames) {
    std::sort(hostNames.begin(), hostNames.end());
    std::vector<ShortName> names(hostNames.size());
    assignShortNames(hostNames, names);
    std::vector<std::string> shown;
    for (const ShortName& n : names) {
        char text[13];
        formatShortName(n, text);
        shown.push_back(text);
    }
    return shown;
}

}  // namespace

TEST(Names, ComponentsParseAsDosDoes) {
    struct Case {
        const char* text;
        bool wildcards;
        const char* expected;   // nullptr: refused
    };
    const Case cases[] = {
        {"readme.txt", false, "README  TXT"},
        {"README", false, "README     "},
        {"verylongname.text", false, "VERYLONGTEX"},   // cut silently
        {"a.b", false, "A       B  "},
        {"file.", false, "FILE       "},
        {"*.txt", true, "????????TXT"},
        {"a*b.c*", true, "A???????C??"},
        {"?x.?", true, "?X      ?  "},
        {"*", true, "????????   "},
        {".", false, ".          "},
        {"..", false, "..         "},
        {"{~}$#.!@", false, "{~}$#   !@ "},
        {"*.txt", false, nullptr},
        {"a.b.c", false, nullptr},
        {".txt", false, nullptr},
        {"", false, nullptr},
        {"a b", false, nullptr},
        {"a+b", false, nullptr},
        {"a;b", false, nullptr},
        {"a[1]", false, nullptr},
        {"...", false, nullptr},
    };
    for (const Case& c : cases) {
        ShortName name;
        bool ok = parseComponent(c.text, c.wildcards, name);
        if (!c.expected) {
            EXPECT_FALSE(ok) << c.text;
        } else {
            ASSERT_TRUE(ok) << c.text;
            EXPECT_EQ(padded(name), c.expected) << c.text;
        }
    }
}

TEST(Names, WildcardsMatchPositionByPosition) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    const Case cases[] = {
        {"*.*", "README", true},
        {"*.*", "A.TXT", true},
        {"*", "README", true},
        {"*", "A.TXT", false},       // no extension in the pattern: only names without one
        {"*.TXT", "A.TXT", true},
        {"*.TXT", "A.TX", false},
        {"A?.*", "A.TXT", true},     // '?' matches the padding
        {"A?.*", "ABC.TXT", false},
        {"??????", "ABCDEF", true},
        {"FILE.T?T", "FILE.TXT", true},
        {"FILE", "FILE.TXT", false},
        {"*.*", "..", true},
    };
    for (const Case& c : cases) {
        ShortName pattern, name;
        ASSERT_TRUE(parseComponent(c.pattern, true, pattern)) << c.pattern;
        ASSERT_TRUE(parseComponent(c.name, false, name)) << c.name;
        EXPECT_EQ(matchesPattern(pattern, name), c.matches) << c.pattern << " / " << c.name;
    }
}

TEST(Names, HostNamesGetShortNames) {
    ASSERT_TRUE(initialiseCountry(1, 437));
    struct Case {
        std::vector<std::string> hostNames;   // any order
        std::vector<std::string> shown;       // in host-name order
    };
    const Case cases[] = {
        {{"my long name.txt"}, {"MYLONG~1.TXT"}},
        {{"readme.txt", "Makefile"}, {"MAKEFILE", "README.TXT"}},
        // Names that differ only in case: the first in host order keeps the name.
        {{"a.txt", "A.TXT"}, {"A.TXT", "A~1.TXT"}},
        {{"readme", "README", "ReadMe"}, {"README", "README~1", "README~2"}},
        {{"two.dots.txt"}, {"TWODOT~1.TXT"}},
        {{".profile"}, {"PROFIL~1"}},
        {{"a b"}, {"AB~1"}},
        {{"abc+def.c"}, {"ABC_DE~1.C"}},
        {{"name.html"}, {"NAME~1.HTM"}},
        {{"trailing."}, {"TRAILI~1"}},
        {{"   .txt"}, {"_~1.TXT"}},
        // A plain name that looks like an alias keeps it; the alias moves on.
        {{"foobar~1.txt", "foo bar.txt"}, {"FOOBAR~2.TXT", "FOOBAR~1.TXT"}},
        {{"long name 1.txt", "long name 2.txt"}, {"LONGNA~1.TXT", "LONGNA~2.TXT"}},
        // Different long bases that cut to the same alias share its numbers.
        {{"abcdefgz 1.txt", "abcdefgh 1.txt", "abcdefgh 2.txt", "abcdefg.txt"},
         {"ABCDEFG.TXT", "ABCDEF~1.TXT", "ABCDEF~2.TXT", "ABCDEF~3.TXT"}},
        // Characters of the code page (437 here: e-acute is 82h, upper case 90h) are kept.
        {{"caf\xc3\xa9.txt"}, {"CAF\x90.TXT"}},
        {{"tick\xe2\x9c\x93 box.txt"}, {"TICK_B~1.TXT"}},   // not in the code page: '_'
    };
    for (const Case& c : cases) EXPECT_EQ(shortNamesOf(c.hostNames), c.shown);
}

TEST(Names, AliasesBeyondNineShortenTheBase) {
    std::vector<std::string> hosts;
    for (int i = 0; i < 11; ++i) hosts.push_back("abcdefgh " + std::string(1, char('a' + i)) + ".txt");
    std::vector<std::string> shown = shortNamesOf(hosts);
    EXPECT_EQ(shown[0], "ABCDEF~1.TXT");
    EXPECT_EQ(shown[8], "ABCDEF~9.TXT");
    EXPECT_EQ(shown[9], "ABCDE~10.TXT");
    EXPECT_EQ(shown[10], "ABCDE~11.TXT");
}

TEST(Names, NewHostNamesAreLowerCase) {
    ShortName name;
    ASSERT_TRUE(parseComponent("Report.TXT", false, name));
    EXPECT_EQ(newHostName(name), "report.txt");
    ASSERT_TRUE(parseComponent("MAKEFILE", false, name));
    EXPECT_EQ(newHostName(name), "makefile");
}

// One directory seen again and again as entries come and go: the names shown before stay.
TEST(Names, RememberedNamesSurviveChangesToTheDirectory) {
    ASSERT_TRUE(initialiseCountry(1, 437));
    struct Step {
        std::vector<std::string> hostNames;   // the directory now, any order
        std::vector<std::string> shown;       // in host-name order
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"deleting the first keeps the others",
         {{{"long name aaa.txt", "long name bbb.txt", "long name ccc.txt"},
           {"LONGNA~1.TXT", "LONGNA~2.TXT", "LONGNA~3.TXT"}},
          {{"long name bbb.txt", "long name ccc.txt"}, {"LONGNA~2.TXT", "LONGNA~3.TXT"}}}},
        {"a newcomer sorting first gets the next number",
         {{{"long name bbb.txt"}, {"LONGNA~1.TXT"}},
          {{"long name aaa.txt", "long name bbb.txt"}, {"LONGNA~2.TXT", "LONGNA~1.TXT"}}}},
        {"the number of a deleted entry is not given to a newcomer",
         {{{"long name aaa.txt", "long name bbb.txt"}, {"LONGNA~1.TXT", "LONGNA~2.TXT"}},
          {{"long name bbb.txt"}, {"LONGNA~2.TXT"}},
          {{"long name bbb.txt", "long name ccc.txt"}, {"LONGNA~2.TXT", "LONGNA~3.TXT"}},
          // The same host name coming back gets its own alias again.
          {{"long name aaa.txt", "long name bbb.txt", "long name ccc.txt"},
           {"LONGNA~1.TXT", "LONGNA~2.TXT", "LONGNA~3.TXT"}}}},
        {"a plain name may take the name of a deleted alias",
         {{{"long name aaa.txt", "long name bbb.txt"}, {"LONGNA~1.TXT", "LONGNA~2.TXT"}},
          {{"long name bbb.txt", "longna~1.txt"}, {"LONGNA~2.TXT", "LONGNA~1.TXT"}},
          {{"long name aaa.txt", "long name bbb.txt", "longna~1.txt"},
           {"LONGNA~3.TXT", "LONGNA~2.TXT", "LONGNA~1.TXT"}}}},
        {"a plain newcomer does not take a name in use",
         {{{"foo.txt", "long name.txt"}, {"FOO.TXT", "LONGNA~1.TXT"}},
          {{"FOO.TXT", "foo.txt", "longna~1.txt", "long name.txt"},
           {"FOO~1.TXT", "FOO.TXT", "LONGNA~1.TXT", "LONGNA~2.TXT"}}}},
    };
    for (const Case& c : cases) {
        RememberedNames memory;
        for (size_t s = 0; s < c.steps.size(); ++s) {
            std::vector<std::string> hosts = c.steps[s].hostNames;
            std::sort(hosts.begin(), hosts.end());
            std::vector<ShortName> names(hosts.size());
            assignShortNames(hosts, names, memory);
            std::vector<std::string> shown;
            for (const ShortName& n : names) {
                char text[13];
                formatShortName(n, text);
                shown.push_back(text);
            }
            EXPECT_EQ(shown, c.steps[s].shown) << c.what << ", step " << s + 1;
        }
    }
}
