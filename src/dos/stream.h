// Buffered streams over DOS handles, as a C runtime gives them: text mode reads CR LF as one
// line end and stops at the first Ctrl-Z, and writes LF as CR LF; binary mode passes bytes.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

constexpr size_t STREAM_BUFFER_SIZE = 512;

struct Stream {
    uint16_t handle = 0xFFFF;
    bool text = true;
    bool forReading = false;
    bool forWriting = false;
    bool error = false;        // a read or write failed
    bool endOfFile = false;    // a read reached the end (or Ctrl-Z in text mode)
    bool ownsHandle = true;    // closeStream closes the handle
    bool lineBuffered = false; // a device: output is written out at every line end
    bool unbuffered = false;   // written out after every call (standard error)
    bool writing = false;      // the buffer holds output not yet written
    int pushedBack = -1;       // one character of streamUngetChar
    size_t count = 0;          // bytes in buffer (input read ahead, or output pending)
    size_t position = 0;       // next byte to read
    uint8_t buffer[STREAM_BUFFER_SIZE] = {};
};

// The three standard streams over handles 0, 1 and 2 (text mode).
extern Stream* const standardInput;
extern Stream* const standardOutput;
extern Stream* const standardError;

// mode as fopen's: "r", "w", "a", "r+", with "b" for binary. nullptr on failure (the DOS error
// is then in dosLibrary.streamLastError).
Stream* openStream(const char* name, const char* mode);
// A stream over an open handle; the handle stays open when the stream is closed.
Stream* streamOverHandle(uint16_t handle, const char* mode);
int closeStream(Stream* stream);    // flushes; 0 or EOF (-1)

int streamPutChar(int ch, Stream* stream);              // the character, or -1
int streamPuts(const char* text, Stream* stream);       // >= 0, or -1
size_t streamWrite(const void* data, size_t bytes, Stream* stream);
int streamPrintf(Stream* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
int streamVprintf(Stream* stream, const char* format, va_list arguments);
int streamFlush(Stream* stream);                         // 0 or -1

int streamGetChar(Stream* stream);                       // a byte, or -1 at the end or error
int streamUngetChar(int ch, Stream* stream);
// Reads up to size-1 bytes through the line end (kept, as LF in text mode); nullptr at the end.
char* streamGetLine(char* buffer, int size, Stream* stream);
size_t streamRead(void* data, size_t bytes, Stream* stream);
bool streamAtEnd(const Stream* stream);
bool streamFailed(const Stream* stream);
void streamClearError(Stream* stream);
// Drops buffered input (after handle 0 changed under the stream).
void streamDiscardInput(Stream* stream);

// Points the standard streams at their handles (boot, and after handle 0 or 1 moved).
void initialiseStandardStreams();
