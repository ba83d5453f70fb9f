// Running one expanded line: alias expansion, the trace question, then dispatch of the whole
// line. Redirection and pipes are not interpreted by this version.
#include "shell/execute_line.h"

#include "dos/stream.h"
#include "input/prompt.h"
#include "messages/messages.h"
#include "shell/dispatch.h"
#include "shell/expand.h"
#include "shell/shell_state.h"

namespace {

constexpr size_t EXECUTE_LINE_CAPACITY = 256;

// The trace question: true when the user answered Yes.
bool confirmLine(const char* line) {
    showPrompt();
    streamPuts(line, standardOutput);
    return askUser(MSG_TRACE_QUESTION) == PromptAnswer::Yes;
}

}  // namespace

void executeLine(char* line, bool withRedirection) {
    expandAliases(line, EXECUTE_LINE_CAPACITY);
    if (traceCount != 0 && !confirmLine(line)) return;
    dispatchCommand(line);
}
