// The batch line reader: the next line of the innermost batch file or FOR loop. A batch file
// is opened for each read and closed before its line runs, with only the offset of the next
// line kept, so the commands it runs may edit, move or delete it.
#include <cctype>
#include <cstring>

#include "batch/batch.h"
#include "batch/for_loop.h"
#include "dos/dos_call.h"
#include "dos/heap.h"
#include "dos/stream.h"
#include "messages/messages.h"
#include "shell/break.h"
#include "shell/shell_state.h"
#include "shell/splitters.h"

namespace {

constexpr char CONTROL_Z = 0x1A;

enum class ReadResult : uint8_t { Line, TooLong, End };

// Reads one line of at most size - 1 characters into buffer, with the text-mode rules over
// a binary stream so that the bytes taken can be counted: LF, CR or CR LF end a line, Ctrl-Z
// ends the file (it is left unread, so the next read ends at once). `taken` grows by the
// bytes consumed.
ReadResult readLine(Stream* file, char* buffer, size_t size, int32_t& taken) {
    size_t length = 0;
    for (;;) {
        int ch = streamGetChar(file);
        if (ch < 0 || ch == CONTROL_Z) {
            if (ch == CONTROL_Z) streamUngetChar(ch, file);
            buffer[length] = '\0';
            return length == 0 ? ReadResult::End : ReadResult::Line;
        }
        ++taken;
        if (ch == '\n' || ch == '\r') {
            if (ch == '\r') {
                int after = streamGetChar(file);
                if (after == '\n') ++taken;
                else if (after >= 0) streamUngetChar(after, file);
            }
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
        if (std::toupper(static_cast<unsigned char>(*p)) !=
            std::toupper(static_cast<unsigned char>(*q)))
            return false;
        ++p;
        ++q;
    }
    return *q == '\0';
}

// Opens the head context's file and places it at the next line; false when the file cannot
// be opened or the position cannot be reached (the caller ends the batch file).
bool openBatchFile(BatchContext* context) {
    context->file = openStream(context->name, "rb");
    if (context->file == nullptr) {
        // A batch file that deleted itself on its last line ends quietly.
        if (!context->atEnd || context->restart) errorBatchFileNotFound(context->name);
        return false;
    }
    context->fileOpen = 1;
    if (context->restart) {
        context->restart = 0;
        context->lineNumber = 0;
        context->position = 0;
        return true;
    }
    uint32_t reached = 0;
    return context->position == 0 ||
           (dosSeek(context->file->handle, 0, context->position, reached) == 0 &&
            reached == static_cast<uint32_t>(context->position));
}

// Rewinds a file that is already open (GOTO while the file is being read).
bool rewindBatchFile(BatchContext* context) {
    uint32_t reached = 0;
    streamDiscardInput(context->file);
    if (dosSeek(context->file->handle, 0, 0, reached) != 0) return false;
    context->restart = 0;
    context->lineNumber = 0;
    context->position = 0;
    return true;
}

enum class Found : uint8_t { Line, ContextEnded };

// Reads lines of the head batch file until one is to run; on ContextEnded the context has
// been removed.
Found findNextLine(BatchContext* context, char* buffer, size_t size, char*& line,
                   uint16_t& echoOut) {
    for (;;) {
        ++context->lineNumber;
        if (checkBreak(BREAK_BATCH_LINE)) {
            popBatchContext();
            return Found::ContextEnded;
        }
        ReadResult result = readLine(context->file, buffer, size, context->position);
        if (result == ReadResult::End) {
            popBatchContext();
            return Found::ContextEnded;
        }
        if (result == ReadResult::TooLong) {
            errorBatchLineTooLong(context->lineNumber, context->name);
            popBatchContext();
            return Found::ContextEnded;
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
            echoOut = echoOn;
        }
        line = text;
        int after = streamGetChar(context->file);
        context->atEnd = after < 0 || after == CONTROL_Z;
        if (after >= 0) streamUngetChar(after, context->file);
        return Found::Line;
    }
}

}  // namespace

char* readBatchLine(uint16_t& echoOut, char* buffer, size_t size) {
    char* line = nullptr;
    while (line == nullptr && batchChain != nullptr) {
        BatchContext* context = batchChain;
        if (context->forVariable != nullptr) {
            ForStep step = nextForLine(context, buffer);
            if (step == ForStep::Line) {
                echoOut = echoOn;
                line = buffer;
            } else if (step == ForStep::Abandoned) {
                break;
            }
            continue;
        }
        if (context->file == nullptr) {
            if (!openBatchFile(context)) {
                popBatchContext();
                continue;
            }
        } else if (context->restart && !rewindBatchFile(context)) {
            popBatchContext();
            continue;
        }
        if (findNextLine(context, buffer, size, line, echoOut) == Found::ContextEnded) continue;
    }
    if (batchChain != nullptr && batchChain->fileOpen) {
        closeStream(batchChain->file);
        batchChain->file = nullptr;
        batchChain->fileOpen = 0;
    }
    return line;
}
