// Running batch files and FOR loops: the chain of contexts, innermost first, that the command
// loop asks for its next line before it reads the keyboard.
#pragma once

#include <cstddef>
#include <cstdint>

struct Stream;

// One running batch file or FOR loop. A non-null forVariable marks a FOR context; a context
// with neither name nor file is the empty one CALL pushes for a batch file to take over.
struct BatchContext {
    BatchContext* next = nullptr;      // the enclosing context, null for the outermost
    Stream* file = nullptr;            // open only while a line is being read
    char* name = nullptr;              // full path of the batch file
    char* typedName = nullptr;         // %0: the command name as typed
    char* forTemplate = nullptr;       // FOR: the command after DO, unexpanded
    char* forVariable = nullptr;       // FOR: the variable as written (%%F, %F)
    char** args = nullptr;             // %1...; FOR: the words of the set (null-terminated)
    char* label = nullptr;             // the label GOTO is looking for
    uint8_t* findState = nullptr;      // FOR: a 43-byte find buffer while a wildcard expands
    int32_t position = 0;              // byte offset of the next line while the file is closed
    int32_t lineNumber = 0;            // number of the last line read (1 for the first)
    int16_t shift = 0;                 // SHIFT offset; FOR: the current set word, from 1
    uint16_t savedEcho = 0;            // shell.echoOn when the context was created
    uint16_t fileOpen = 0;             // the current read opened the file and closes it
    uint16_t restart = 0;              // the next read starts at the beginning of the file
    uint16_t argc = 0;                 // number of words in args
    uint16_t atEnd = 0;                // the last line read was the file's last: if the file
                                       // is then gone, the batch file ends without a message
};

constexpr size_t BATCH_LINE_SIZE = 256;

// 0 started, 1 failed (message printed). Chaining replaces the head context (CALL's empty
// context is the one replaced); FOR contexts at the head end first.
uint16_t startBatchFile(const char* path, const char* typedName, const char* argumentText);
// The new head context, or null after message 17.
BatchContext* pushBatchContext();
// Removes the head context, if any (message 22 when it still searched a label), and puts back
// the echo state from before it.
void popBatchContext();
// Closes the file and frees everything the context owns; the record itself stays.
void releaseBatchContext(BatchContext* context);
// Every field zero or null, then restart = 1.
void clearBatchContext(BatchContext* context);
// The next line of the innermost context, written into buffer (size bytes), or null when no
// context is left. echoOut: 1 when the line is to be echoed.
char* readBatchLine(uint16_t& echoOut, char* buffer, size_t size);
// Head context's args and argc from the text. 1 done, 0 no memory (message 17).
uint16_t setBatchArguments(const char* text);
// Parameter n (0-9) with the context's shift applied: "" outside the list, null for a null
// context.
const char* batchParameter(const BatchContext* context, int n);
// The innermost context that is not a FOR context, or null.
BatchContext* innermostBatchFile();
// Unlinks a context from wherever it stands in the chain and frees it, without putting back
// its echo state (CALL's clean-up).
void discardBatchContext(BatchContext* context);
