// The shell-wide flags, with their start values.
#include "shell/shell_state.h"

uint16_t echoOn = 1;
uint16_t traceCount = 0;
uint16_t errorLevel = 0;
uint16_t exitRequested = 0;
uint16_t mayExit = 0;
uint16_t lineFromKeyboard = 0;
uint16_t currentHelpMessage = 0;
uint16_t breakCount = 0;
uint16_t abortAllBatches = 0;

uint16_t swapDefault = 0;
uint16_t keepMessagesLoaded = 0;
uint16_t exclamationOption = 0;
uint16_t startupResult = 0;

char* shellPath = nullptr;
uint16_t swapExtensionOffset = 0;
uint16_t residentModuleSegment = 0;
