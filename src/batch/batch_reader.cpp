// The batch line reader: the next line of the innermost batch file or FOR loop. A batch file
// is opened for each read and closed before its line runs, with only the offset of the next
// line kept, so the commands it runs may edit, move or delete it. The bytes read are kept
// between reads while the kernel vouches, by the file's stamp at each open, that the file
// still holds them, so a batch file that nothing touches is not read again line by line.
#include <cstring>

#include "batch/batch.h"
#include "batch/for_loop.h"
#include "dos/dos_call.h"
#include "dos/heap.h"
#include "kernel/files/handles.h"
#include "messages/messages.h"
#include "shell/break.h"
#include "shell/host_exit.h"
#include "shell/shell_state.h"
#include "text/splitters.h"

namespace {

constexpr int CONTROL_Z = 0x1A;

// The batch file while one read is in progress.
struct OpenBatch {
    uint16_t handle = 0;
    int32_t hostOffset = 0;    // where the handle stands: 0 when opened, then after each fill
    BatchWindow* window = nullptr;
};

// The window whose bytes this open may use: one filled under the same stamp, else the least
// recently used one, emptied.
BatchWindow* windowFor(uint16_t handle) {
    kernel::FileStamp stamp;
    bool stamped = kernel::openedFileStamp(handle, stamp);
    BatchWindow* chosen = &shell.batch.windows[0];
    for (BatchWindow& window : shell.batch.windows) {
        if (stamped && window.stamped && window.length > 0 && window.stamp == stamp) {
            window.lastUse = ++shell.batch.windowUses;
            return &window;
        }
        if (window.lastUse < chosen->lastUse) chosen = &window;
    }
    chosen->stamped = stamped;
    chosen->stamp = stamp;
    chosen->length = 0;
    chosen->reachesEnd = false;
    chosen->lastUse = ++shell.batch.windowUses;
    return chosen;
}

// Moves the handle to `offset` unless it stands there; false when the offset cannot be reached.
bool moveTo(OpenBatch& file, int32_t offset) {
    if (offset == file.hostOffset) return true;
    uint32_t reached = 0;
    if (dosSeek(file.handle, 0, offset, reached) != 0 || reached != uint32_t(offset)) return false;
    file.hostOffset = offset;
    return true;
}

// The window holds the byte at `offset`, or knows that the file ends before it.
bool covers(const BatchWindow& window, int32_t offset) {
    if (window.length == 0 || offset < window.start) return false;
    return uint32_t(offset - window.start) < window.length || (window.stamped && window.reachesEnd);
}

// The byte at `offset` of the open file, or -1 at its end or on a failure. The bytes are read
// as the stream of a runtime would read them: a window at a time, moving the handle only when
// the offset is not where it stands.
int byteAt(OpenBatch& file, int32_t offset) {
    BatchWindow& window = *file.window;
    if (!covers(window, offset)) {
        window.length = 0;
        uint16_t done = 0;
        if (!moveTo(file, offset) ||
            dosRead(file.handle, window.bytes, uint16_t(BATCH_WINDOW_SIZE), done) != 0 || done == 0)
            return -1;
        window.start = offset;
        window.length = done;
        window.reachesEnd = done < BATCH_WINDOW_SIZE;
        file.hostOffset = offset + done;
    }
    uint32_t into = uint32_t(offset - window.start);
    return into < window.length ? window.bytes[into] : -1;
}

enum class ReadResult : uint8_t { Line, TooLong, End };

// Reads one line of at most size - 1 characters from `position` into buffer, with the
// text-mode rules: LF, CR or CR LF end a line, Ctrl-Z ends the file (it is left unread, so the
// next read ends at once). `position` moves past the bytes consumed.
ReadResult readLine(OpenBatch& file, char* buffer, size_t size, int32_t& position) {
    size_t length = 0;
    for (;;) {
        int ch = byteAt(file, position);
        if (ch < 0 || ch == CONTROL_Z) {
            buffer[length] = '\0';
            return length == 0 ? ReadResult::End : ReadResult::Line;
        }
        ++position;
        if (ch == '\n' || ch == '\r') {
            if (ch == '\r' && byteAt(file, position) == '\n') ++position;
            buffer[length] = '\0';
            return ReadResult::Line;
        }
        buffer[length++] = static_cast<char>(ch);
        if (length == size - 1) {
            buffer[length] = '\0';
            return ReadResult::TooLong;
        }
    }
}

bool isWhiteSpace(char ch) {
    return ch == ' ' || (ch >= '\t' && ch <= '\r');
}

// The label on a label line: the run of characters from '!' to '~' right after the colon.
bool labelMatches(const char* afterColon, const char* label) {
    const char* p = afterColon;
    const char* q = label;
    while (*p >= '!' && *p <= '~') {
        if (*q == '\0') return false;
        if (asciiUpper(*p) != asciiUpper(*q)) return false;
        ++p;
        ++q;
    }
    return *q == '\0';
}

// Opens the head context's file for this read and places it at the next line (at the start
// when it is to restart). False when the context is to end: the file cannot be opened
// (message 21, unless it went after its last line) or the offset cannot be reached.
bool openBatchFile(BatchContext* context, OpenBatch& file) {
    int handle = dosOpen(context->name, OPEN_READ);
    if (handle < 0) {
        // A batch file that deleted itself on its last line ends quietly.
        if (!context->atEnd || context->restart) {
            errorBatchFileNotFound(context->name);
            noteHostFailure(HOST_EXIT_NOT_FOUND);
        }
        return false;
    }
    file.handle = uint16_t(handle);
    file.hostOffset = 0;
    file.window = windowFor(file.handle);
    if (context->restart) {
        context->restart = 0;
        context->lineNumber = 0;
        context->position = 0;
        return true;
    }
    if (covers(*file.window, context->position) || moveTo(file, context->position)) return true;
    dosClose(file.handle);
    return false;
}

enum class Found : uint8_t { Line, ContextEnded };

// Reads lines of the head batch file until one is to run. The file is closed either way; on
// ContextEnded the context has been removed.
Found findNextLine(BatchContext* context, OpenBatch& file, char* buffer, size_t size,
                   char*& line, uint16_t& echoOut) {
    for (;;) {
        ++context->lineNumber;
        // The terminate-batch question may wait while the file is changed: read it afresh.
        bool mayAsk = shell.breakCount != 0;
        uint16_t stop = checkBreak(BREAK_BATCH_LINE);
        if (mayAsk) file.window->length = 0;
        if (stop) {
            // Ended by the user: a label GOTO was still looking for is not missing.
            heapFree(context->label);
            context->label = nullptr;
            break;
        }
        ReadResult result = readLine(file, buffer, size, context->position);
        if (result == ReadResult::End) break;
        if (result == ReadResult::TooLong) {
            errorBatchLineTooLong(context->lineNumber, context->name);
            break;
        }
        size_t length = std::strlen(buffer);
        while (length > 0 && isWhiteSpace(buffer[length - 1])) buffer[--length] = '\0';
        char* text = skipDelimiters(buffer);
        if (*text == '\0') continue;
        if (*text == ':') {
            if (context->label != nullptr && labelMatches(text + 1, context->label)) {
                heapFree(context->label);
                context->label = nullptr;
            }
            continue;
        }
        if (context->label != nullptr) continue;
        if (*text == '@') {
            text = skipDelimiters(text + 1);
            echoOut = 0;
        } else {
            echoOut = shell.echoOn;
        }
        line = text;
        int after = byteAt(file, context->position);
        context->atEnd = after < 0 || after == CONTROL_Z;
        dosClose(file.handle);
        return Found::Line;
    }
    dosClose(file.handle);
    popBatchContext();
    return Found::ContextEnded;
}

}  // namespace

char* readBatchLine(uint16_t& echoOut, char* buffer, size_t size) {
    char* line = nullptr;
    while (line == nullptr && shell.batch.chain != nullptr) {
        BatchContext* context = shell.batch.chain;
        if (context->forVariable != nullptr) {
            ForStep step = nextForLine(context, buffer);
            if (step == ForStep::Line) {
                echoOut = shell.echoOn;
                line = buffer;
            } else if (step == ForStep::Abandoned) {
                break;
            }
            continue;
        }
        OpenBatch file;
        if (!openBatchFile(context, file)) {
            popBatchContext();
            continue;
        }
        findNextLine(context, file, buffer, size, line, echoOut);
    }
    return line;
}
