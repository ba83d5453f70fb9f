// TEMPORARY: start-up does not create the context block yet, so the commands and the history
// create it on first use. Remove once start-up calls createContext.
#pragma once

// Set by createContextBlock.
extern bool contextEverCreated;

// True when a context block exists (created now when none was ever made).
bool ensureContextBlock();
