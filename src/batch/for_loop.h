// FOR %%V IN (set) DO command: a FOR context at the head of the batch chain whose lines are
// the command with the variable replaced, one per word or matching file.
#pragma once

#include <cstdint>

struct BatchContext;

constexpr uint16_t FIND_BUFFER_SIZE = 43;
constexpr uint16_t FIND_NAME_OFFSET = 30;

// Positions inside the text parseFor was given.
struct ForParts {
    char* variableStart = nullptr;
    char* variableEnd = nullptr;     // just after the variable's letter
    char* setStart = nullptr;        // just after '('
    char* setEnd = nullptr;          // the closing ')'
    char* command = nullptr;         // the text after DO and its delimiters
};

// Parse errors (messages 42-46).
enum : uint16_t {
    FOR_OK = 0,
    FOR_BAD_VARIABLE = 1,
    FOR_IN_MISSING = 2,
    FOR_PARENTHESIS_MISSING = 3,
    FOR_DO_MISSING = 4,
    FOR_NO_COMMAND = 5,
};

// 1 when the raw line was a complete FOR statement and has been handled (the loop started or
// starting failed with a message); 0 leaves the line untouched.
uint16_t recogniseFor(char* line);
// The text after FOR; 0 when the loop was started, else an error number. parts is written
// only on success.
uint16_t parseFor(char* text, ForParts& parts);
// Terminates the variable and the set in place, expands the set and pushes the loop.
// 0 started, 1 failed (message printed).
uint16_t startForLoop(char* variableStart, char* variableEnd, char* setStart, char* setEnd,
                      const char* command);

enum class ForStep : uint8_t {
    Line,        // buffer holds the next command line
    Removed,     // the loop ended and its context is gone; read the enclosing context
    Abandoned,   // memory ran out: the context is gone and this read gives no line
};
// One iteration of the head FOR context; buffer has room for BATCH_LINE_SIZE bytes.
ForStep nextForLine(BatchContext* context, char* buffer);
