// PROMPT: sets or deletes the PROMPT variable the prompt is built from.
#include "dos/environment.h"
#include "shell/commands.h"

namespace {

bool isPromptDelimiter(char ch) {
    auto code = static_cast<unsigned char>(ch);
    return code <= ' ' || code == 0x7F || ch == ',' || ch == ';' || ch == '=';
}

}  // namespace

// PROMPT =$P$G reads like SET PROMPT=$P$G: a leading '=' and the delimiters after it go.
// An empty text deletes the variable and brings back the default prompt.
uint16_t commandPrompt(char* arguments) {
    const char* text = arguments != nullptr ? arguments : "";
    if (*text == '=') {
        ++text;
        while (*text != '\0' && isPromptDelimiter(*text)) ++text;
    }
    return static_cast<uint16_t>(setOrDeleteEnvVariable("PROMPT", text));
}
