// The catalogue as the Z: programs read it: one entry straight from the shell's file (or the
// loaded block when the shell holds it), without loading the catalogue into DOS memory, which
// would then belong to the running program.
#include <string>

#include "dos/dos_call.h"
#include "kernel/memory/address_space.h"
#include "messages/resources.h"

namespace {

constexpr uint8_t SEEK_FROM_CURRENT = 1;

struct Wanted {
    uint16_t id;
    std::string* text;
};

bool readExactly(uint16_t handle, void* buffer, uint16_t bytes) {
    uint16_t done = 0;
    return dosRead(handle, buffer, bytes, done) == 0 && done == bytes;
}

int16_t entryVisitor(uint16_t, uint16_t version, uint32_t bodyLength, uint16_t handle,
                     void* context) {
    Wanted& wanted = *static_cast<Wanted*>(context);
    if (version != STRINGS_VERSION || bodyLength < STRINGS_HEADER_SIZE) return 2;
    char magic[sizeof STRINGS_MAGIC];
    uint16_t count = 0, textSize = 0;
    if (!readExactly(handle, magic, sizeof magic) || !readExactly(handle, &count, 2) ||
        !readExactly(handle, &textSize, 2) || wanted.id >= count)
        return 2;
    uint32_t position = 0;
    StringsIndexEntry entry;
    if (dosSeek(handle, SEEK_FROM_CURRENT, int32_t(4 * wanted.id), position) != 0 ||
        !readExactly(handle, &entry, sizeof entry) || entry.size == 0 ||
        uint32_t(entry.offset) + entry.size > textSize)
        return 2;
    int32_t skip = int32_t(4 * (count - wanted.id - 1)) + entry.offset;
    if (dosSeek(handle, SEEK_FROM_CURRENT, skip, position) != 0) return 2;
    wanted.text->resize(entry.size);
    if (!readExactly(handle, wanted.text->data(), entry.size)) return 2;
    wanted.text->resize(entry.size - 1);   // the NUL
    return 1;
}

}  // namespace

bool readProgramText(uint16_t id, std::string& text) {
    if (uint16_t segment = stringsSegment()) {
        if (id >= stringsCount()) return false;
        uint16_t offset = kernel::readWord(segment, uint16_t(4 * id));
        uint16_t size = kernel::readWord(segment, uint16_t(4 * id + 2));
        if (size == 0) return false;
        text.assign(reinterpret_cast<const char*>(kernel::hostAddress(segment, offset)),
                    size - 1);
        return true;
    }
    Wanted wanted{id, &text};
    return enumerateOwnResources(RESOURCE_KIND_STRINGS, entryVisitor, &wanted) == 1;
}
