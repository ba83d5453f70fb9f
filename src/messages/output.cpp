// Printing catalogue messages: formatted onto standard output, or onto standard error for
// errors.
#include "dos/heap.h"
#include "dos/stream.h"
#include "messages/messages.h"

void printMessageTo(Stream* stream, uint16_t id, va_list arguments) {
    char* text = fetchMessage(id);
    if (!text) return;
    streamVprintf(stream, text, arguments);
    heapFree(text);
}

void printMessage(uint16_t id, ...) {
    va_list arguments;
    va_start(arguments, id);
    printMessageTo(standardOutput, id, arguments);
    va_end(arguments);
}

void printHelpText(uint16_t id) {
    char* text = fetchMessage(id);
    if (!text) return;
    streamPuts(text, standardOutput);
    heapFree(text);
}

void printError(uint16_t id, ...) {
    va_list arguments;
    va_start(arguments, id);
    printMessageTo(standardError, id, arguments);
    va_end(arguments);
}
