// Loading the resident critical-error module from the shell's file into a DOS block of its own.
#include "dos/dos_call.h"
#include "dos/dos_memory.h"
#include "messages/resources.h"

namespace {

constexpr uint16_t MODULE_ALLOCATION = ALLOC_UPPER_FIRST | 2;   // 82h: last fit, upper first

struct ModuleSearch {
    bool failAll;
    uint16_t segment;
};

int16_t moduleVisitor(uint16_t, uint16_t version, uint32_t bodyLength, uint16_t handle,
                      void* context) {
    ModuleSearch& search = *static_cast<ModuleSearch*>(context);
    if (bodyLength >= 0x10000) return 0;
    if (version != (search.failAll ? MINIMAL_MODULE_VERSION : FULL_MODULE_VERSION)) return 0;
    uint16_t segment = allocateShellBlock(bodyLength, MODULE_ALLOCATION);
    if (segment == 0) return 0;
    uint16_t done = 0;
    if (dosReadFar(handle, FarPointer{segment, 0}, uint16_t(bodyLength), done) != 0 ||
        done != bodyLength) {
        releaseShellBlock(segment);
        return 0;
    }
    search.segment = segment;
    return 1;
}

}  // namespace

uint16_t loadResidentModule(bool failAll) {
    ModuleSearch search{failAll, 0};
    enumerateOwnResources(RESOURCE_KIND_MODULE, moduleVisitor, &search);
    return search.segment;
}
