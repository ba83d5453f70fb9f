// Temporary files for pipes: "CMD" and a hexadecimal counter, created exclusively in the
// first usable directory of TEMP, TMP, TEMPDIR, TMPDIR, \TEMP, \TMP, the current directory
// and the boot drive's root.
#pragma once

// The name (heap) of a new, empty, closed temporary file, or nullptr after message 7.
char* createPipeFile();
// The name (heap) of a new empty file "CMD<counter><extension>" in `directory`, or nullptr
// (message 17 when the directory cannot be made absolute). extension may be nullptr. A fatal
// signal removes the file until deleteTempFile (or forgetTemporaryFile) ends it.
char* createTempFileIn(const char* directory, const char* extension);
// Deletes the file and frees the name; nullptr is allowed.
void deleteTempFile(char* name);
