// PROMPT: sets or deletes the PROMPT variable the prompt is built from.
#include "dos/environment.h"
#include "shell/commands.h"
#include "text/splitters.h"

// PROMPT =$P$G reads like SET PROMPT=$P$G: a leading '=' and the delimiters after it go.
// An empty text deletes the variable and brings back the default prompt.
uint16_t commandPrompt(char* arguments) {
    const char* text = arguments != nullptr ? arguments : "";
    if (*text == '=') text = skipDelimiters(text + 1);
    return static_cast<uint16_t>(setOrDeleteEnvVariable("PROMPT", text));
}

