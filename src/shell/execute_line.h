// Running one expanded command line: aliases, the trace question, redirection and pipes, and
// dispatch of each stage.
#pragma once

// line is a writable buffer of 256 bytes. Without redirection the line is dispatched whole
// (CALL and IF: the enclosing line's redirection already applies).
void executeLine(char* line, bool withRedirection);
