// The message catalogue: loaded from the shell's own file into a DOS block on first use, with
// the location dialog when it cannot be found, and one message at a time copied to the heap.
#include <cstdio>
#include <cstring>

#include "dos/dos_call.h"
#include "dos/dos_memory.h"
#include "dos/environment.h"
#include "dos/far_memory.h"
#include "dos/heap.h"
#include "dos/stream.h"
#include "kernel/memory/address_space.h"
#include "messages/message_state.h"
#include "messages/messages.h"
#include "messages/resources.h"
#include "messages/shell_hooks.h"

namespace {

// The texts that must work without the catalogue.
constexpr const char* OUT_OF_MEMORY_LOADING = "[Out of memory loading STRINGS.]\n";
constexpr const char* LOCATION_QUESTION =
    "Failed to load the strings resource into memory, the location\n"
    "pointed to in %COMSPEC% seems to be invalid. Please specify another\n"
    "location of Kelvash to try to load the strings from, e.g.:\n"
    "C:\\COMMAND.COM\n"
    "or just hit enter to cancel to load the strings.\n";
constexpr const char* OUT_OF_MEMORY_ERROR = "Out of memory error.\n";
constexpr const char* OUT_OF_MEMORY = "Out of memory!\n";

constexpr size_t ANSWER_BUFFER_SIZE = 129;
constexpr size_t ANSWER_LIMIT = 128;   // the editor's size: at most 126 characters
constexpr size_t PLACEHOLDER_SIZE = 17;
constexpr uint16_t STRINGS_ALLOCATION = ALLOC_UPPER_FIRST | 2;   // 82h: last fit, upper first

enum class LoadStatus : uint16_t {
    Loaded = 0,
    WrongMagic = 1,
    UnsuitableSize = 2,
    NoCatalogue = 3,
    ReadError = 4,
    NoMemory = 5,
};

bool readExactly(uint16_t handle, void* buffer, uint16_t bytes) {
    uint16_t done = 0;
    return dosRead(handle, buffer, bytes, done) == 0 && done == bytes;
}

int16_t catalogueVisitor(uint16_t, uint16_t, uint32_t bodyLength, uint16_t handle,
                         void* context) {
    LoadStatus& status = *static_cast<LoadStatus*>(context);
    if (bodyLength >= 0x10000 || bodyLength < STRINGS_HEADER_SIZE) {
        status = LoadStatus::UnsuitableSize;
        return 0;
    }
    char magic[STRINGS_MAGIC_COMPARED];
    if (!readExactly(handle, magic, sizeof magic) ||
        std::memcmp(magic, STRINGS_MAGIC, sizeof magic) != 0) {
        status = LoadStatus::WrongMagic;
        return 0;
    }
    uint8_t skipped[sizeof STRINGS_MAGIC - STRINGS_MAGIC_COMPARED];
    uint16_t count = 0, textSize = 0;
    if (!readExactly(handle, skipped, sizeof skipped) || !readExactly(handle, &count, 2) ||
        !readExactly(handle, &textSize, 2)) {
        status = LoadStatus::ReadError;
        return 0;
    }
    messageState.messageCount = count;
    uint16_t need = uint16_t(4 * count + textSize);
    if (need > bodyLength - STRINGS_HEADER_SIZE) {
        status = LoadStatus::UnsuitableSize;
        return 0;
    }
    uint16_t segment = allocateDosMemory(bytesToParagraphs(need), STRINGS_ALLOCATION);
    if (segment == 0) {
        status = LoadStatus::NoMemory;
        return 0;
    }
    uint16_t done = 0;
    if (dosReadFar(handle, FarPointer{segment, 0}, need, done) != 0 || done != need) {
        releaseDosBlock(segment);
        status = LoadStatus::ReadError;
        return 0;
    }
    for (uint16_t id = 0; id < count; ++id) {
        uint16_t at = uint16_t(4 * id);
        kernel::writeWord(segment, at, uint16_t(kernel::readWord(segment, at) + 4 * count));
    }
    messageState.catalogueSegment = segment;
    status = LoadStatus::Loaded;
    return 1;
}

// Asks for another location of the shell's file; false when the user gave none (or no
// memory), true when the load should be tried again.
bool askForLocation() {
    streamPuts(LOCATION_QUESTION, standardOutput);
    streamPuts("\n", standardOutput);
    streamFlush(standardOutput);
    char* answer = static_cast<char*>(heapAllocate(ANSWER_BUFFER_SIZE));
    if (!answer) {
        streamPuts(OUT_OF_MEMORY_ERROR, standardError);
        streamFlush(standardError);
        return false;
    }
    answer[0] = 0;
    if (messageShellHooks().readAnswer) messageShellHooks().readAnswer(answer, ANSWER_LIMIT);
    if (answer[0] == 0) {
        heapFree(answer);
        return false;
    }
    if (messageShellHooks().adoptShellFile) messageShellHooks().adoptShellFile(answer);
    heapFree(answer);
    return true;
}

// A heap copy of message id of the loaded catalogue, or nullptr (absent, empty, no memory).
char* copyMessage(uint16_t segment, uint16_t id, bool& noMemory) {
    noMemory = false;
    if (id >= messageState.messageCount) return nullptr;
    uint16_t offset = kernel::readWord(segment, uint16_t(4 * id));
    uint16_t size = kernel::readWord(segment, uint16_t(4 * id + 2));
    if (size == 0) return nullptr;
    char* copy = static_cast<char*>(heapAllocate(size));
    if (!copy) {
        noMemory = true;
        return nullptr;
    }
    nearFromFar(copy, FarPointer{segment, offset}, size);
    copy[size - 1] = 0;
    return copy;
}

}  // namespace

uint16_t loadStringsResource() {
    if (messageState.catalogueSegment != 0) return messageState.catalogueSegment;
    if (messageState.loading) return 0;
    messageState.loading = true;
    for (;;) {
        LoadStatus status = LoadStatus::NoCatalogue;
        enumerateOwnResources(RESOURCE_KIND_STRINGS, catalogueVisitor, &status);
        if (status == LoadStatus::NoMemory) {
            streamPuts(OUT_OF_MEMORY_LOADING, standardOutput);
            streamFlush(standardOutput);
        }
        if (messageState.catalogueSegment != 0 || !askForLocation()) break;
    }
    messageState.loading = false;
    return messageState.catalogueSegment;
}

void freeStringsResource() {
    if (messageState.catalogueSegment == 0) return;
    releaseDosBlock(messageState.catalogueSegment);
    messageState.catalogueSegment = 0;
}

uint16_t stringsSegment() { return messageState.catalogueSegment; }
uint16_t stringsCount() { return messageState.messageCount; }

char* fetchMessage(uint16_t id) {
    uint16_t segment = loadStringsResource();
    if (segment != 0) {
        bool noMemory = false;
        char* copy = copyMessage(segment, id, noMemory);
        if (copy) return copy;
        if (noMemory) {
            if (id != MSG_OUT_OF_MEMORY &&
                (copy = copyMessage(segment, MSG_OUT_OF_MEMORY, noMemory)))
                return copy;
            id = MSG_OUT_OF_MEMORY;
        }
    }
    if (id != MSG_OUT_OF_MEMORY) {
        char* placeholder = static_cast<char*>(heapAllocate(PLACEHOLDER_SIZE));
        if (placeholder) {
            std::snprintf(placeholder, PLACEHOLDER_SIZE, "String #%u\n", unsigned(id));
            return placeholder;
        }
    }
    streamPuts(OUT_OF_MEMORY, standardOutput);
    return nullptr;
}
