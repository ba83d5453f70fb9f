// The programs of the system drive: the filters SORT, MORE and FIND and the utilities beside
// them (utilities.h). Each is a tiny program on Z: that calls FILTER_SERVICE_VECTOR with its
// number; the work is done here, natively, over the running program's handles 0, 1 and 2, so
// redirection and pipes apply as to any program.
#pragma once

#include <cstdint>
#include <string_view>

namespace kernel {

enum class FilterId : uint8_t { Sort = 1, More = 2, Find = 3, Choice, Xcopy, Move, Attrib, Fc,
                                Deltree, Tree, Mem, Subst, Label, Edit };

// The programs call INT FILTER_SERVICE_VECTOR with AH = FILTER_SERVICE_MARK and AL = the
// filter's number; AL comes back as the exit code they end with.
constexpr uint8_t FILTER_SERVICE_VECTOR = 0xE8;
constexpr uint8_t FILTER_SERVICE_MARK = 0x4B;

// Runs a filter over the current process's handles with `arguments` as its command line
// (the command tail's text) and returns its exit code.
uint8_t runFilter(FilterId id, std::string_view arguments);

// Puts the programs (SORT.COM, MORE.COM, FIND.COM, XCOPY.COM ...) on Z: and points the
// service vector at the native code. Cheap once done: it does the work again only after a
// boot reset the vector.
void initialiseFilters();

}  // namespace kernel
