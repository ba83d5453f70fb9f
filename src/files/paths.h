// DOS path operations shared by the file commands, batch lookup and program execution:
// splitting and merging, full and resolved paths, attributes, the current directory, the
// canonical name and the program search along PATH. Returned paths are new heap strings the
// caller frees (heapFree); nullptr on exhausted memory or a DOS refusal. Nothing here prints.
#pragma once

#include <cstdint>

// fileAttributes bits. ATTR_WRITABLE is the inverted read-only bit, so an existing entry never
// gives 0.
constexpr uint16_t ATTR_WRITABLE = 0x0001;
constexpr uint16_t ATTR_HIDDEN = 0x0002;
constexpr uint16_t ATTR_SYSTEM = 0x0004;
constexpr uint16_t ATTR_LABEL = 0x0008;
constexpr uint16_t ATTR_DIRECTORY = 0x0010;
constexpr uint16_t ATTR_ARCHIVE = 0x0020;
constexpr uint16_t ATTR_LONG_NAME = 0x2000;
constexpr uint16_t ATTR_FILE = 0x4000;

constexpr const char* DEFAULT_EXECUTABLE_EXTENSIONS = "COM.EXE.BAT";

inline bool isSlash(char ch) { return ch == '\\' || ch == '/'; }
inline bool isPathDelimiter(char ch) { return isSlash(ch) || ch == ':'; }

// Just after the last '\', '/' or ':' (the path itself when there is none); nullptr for nullptr.
const char* fileNamePart(const char* path);
char* fileNamePart(char* path);
// True when the text holds a '*' or a '?'.
bool hasWildcards(const char* text);
// True when the file-name part of `path` ends in '.' and `extension` (ASCII case ignored).
bool hasExtension(const char* path, const char* extension);

// Each requested part is set (nullptr when absent). False when memory ran out; the parts
// already made then stay with the caller.
bool splitPath(const char* path, char** drive, char** dir, char** name, char** ext);
char* mergePath(const char* drive, const char* dir, const char* name, const char* ext);
char* cleanPath(const char* path);
char* fullPath(const char* path);
char* resolvePath(const char* path);
// A letter (either case) or a drive number (1 = A, 0 = the current drive).
char* currentDirectory(int drive);
uint16_t fileAttributes(const char* path);     // 0 when it does not exist
char* trueName(const char* path);              // the DOS error stays in dosLibrary.lastError
int sameFile(const char* first, const char* second);   // 1, 0, or -1 (no memory)
// The program file `command` names (as given, or along PATH), or nullptr; memoryShort tells a
// search that ran out of memory from one that found nothing.
char* searchExecutable(const char* command, bool& memoryShort);
char* applyWildcardName(const char* pattern, const char* source);
