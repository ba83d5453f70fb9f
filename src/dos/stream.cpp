// Buffered streams over DOS handles. Text mode turns CR LF into LF on input and stops at the
// first Ctrl-Z, and writes LF as CR LF; binary mode passes bytes unchanged. Streams on
// devices write out at each line end, standard error after every call, so that messages and
// prompts reach the screen in order.
#include "stream.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "dos/device_handles.h"
#include "dos/dos_call.h"
#include "dos/heap.h"
#include "dos/library_state.h"
#include "kernel/dos_errors.h"

namespace {

constexpr uint8_t CTRL_Z = 0x1A;
constexpr int END_OF_DATA = -2;   // rawGet: nothing more to read (not yet reported)

bool isStandard(const Stream* stream) {
    return stream == standardInput || stream == standardOutput || stream == standardError;
}

void setUpStandard(Stream& stream, uint16_t handle, bool reading) {
    stream.handle = handle;
    stream.text = true;
    stream.forReading = reading;
    stream.forWriting = !reading;
    stream.error = stream.endOfFile = stream.writing = false;
    stream.ownsHandle = false;
    stream.pushedBack = -1;
    stream.count = stream.position = 0;
    stream.lineBuffered = isDeviceHandle(handle) != 0;
    stream.unbuffered = handle == 2;
}

int writeOut(Stream* stream) {
    if (!stream->writing) return 0;
    size_t written = 0;
    while (written < stream->count) {
        uint16_t done = 0;
        uint16_t error = dosWrite(stream->handle, stream->buffer + written,
                                  uint16_t(stream->count - written), done);
        if (error || done == 0) {
            stream->error = true;
            stream->count = 0;
            stream->writing = false;
            return -1;
        }
        written += done;
    }
    stream->count = 0;
    stream->writing = false;
    return 0;
}

// Input read ahead but not used goes back to the file before the stream writes.
void dropReadAhead(Stream* stream) {
    if (stream->writing) return;
    size_t unread = stream->count - stream->position;
    if (unread) {
        uint32_t position;
        dosSeek(stream->handle, 1, -int32_t(unread), position);
    }
    stream->count = stream->position = 0;
    stream->pushedBack = -1;
}

bool putRaw(Stream* stream, uint8_t byte) {
    if (!stream->writing) {
        dropReadAhead(stream);
        stream->writing = true;
    }
    stream->buffer[stream->count++] = byte;
    return stream->count < STREAM_BUFFER_SIZE || writeOut(stream) == 0;
}

int finishWrite(Stream* stream, bool sawLineEnd) {
    if (stream->unbuffered || (stream->lineBuffered && sawLineEnd)) return writeOut(stream);
    return 0;
}

int rawGet(Stream* stream) {
    if (stream->writing && writeOut(stream) != 0) return -1;
    if (stream->position < stream->count) return stream->buffer[stream->position++];
    if (stream == standardInput) streamFlush(standardOutput);   // the prompt before the keys
    uint16_t done = 0;
    if (dosRead(stream->handle, stream->buffer, STREAM_BUFFER_SIZE, done) != 0) {
        stream->error = true;
        stream->count = stream->position = 0;
        return -1;
    }
    stream->count = done;
    stream->position = 0;
    if (done == 0) return END_OF_DATA;
    return stream->buffer[stream->position++];
}

struct ModeFlags {
    unsigned open;
    bool reading, writing, text, valid;
};

ModeFlags parseMode(const char* mode) {
    ModeFlags flags{0, false, false, true, false};
    if (!mode || !*mode) return flags;
    bool plus = std::strchr(mode + 1, '+') != nullptr;
    if (std::strchr(mode + 1, 'b')) flags.text = false;
    switch (mode[0]) {
    case 'r': flags.open = plus ? OPEN_READ_WRITE : OPEN_READ; break;
    case 'w': flags.open = (plus ? OPEN_READ_WRITE : OPEN_WRITE) | OPEN_CREATE | OPEN_TRUNCATE; break;
    case 'a': flags.open = (plus ? OPEN_READ_WRITE : OPEN_WRITE) | OPEN_CREATE | OPEN_APPEND; break;
    default: return flags;
    }
    flags.reading = mode[0] == 'r' || plus;
    flags.writing = mode[0] != 'r' || plus;
    flags.valid = true;
    return flags;
}

Stream* newStream(uint16_t handle, const ModeFlags& flags, bool ownsHandle) {
    void* memory = heapAllocate(sizeof(Stream));
    if (!memory) {
        dosLibrary.streamLastError = kernel::ERROR_NOT_ENOUGH_MEMORY;
        return nullptr;
    }
    Stream* stream = new (memory) Stream;
    stream->handle = handle;
    stream->text = flags.text;
    stream->forReading = flags.reading;
    stream->forWriting = flags.writing;
    stream->ownsHandle = ownsHandle;
    stream->lineBuffered = isDeviceHandle(handle) != 0;
    return stream;
}

}  // namespace

Stream* const standardInput = &dosLibrary.input;
Stream* const standardOutput = &dosLibrary.output;
Stream* const standardError = &dosLibrary.error;

void initialiseStandardStreams() {
    streamFlush(standardOutput);
    streamFlush(standardError);
    setUpStandard(dosLibrary.input, 0, true);
    setUpStandard(dosLibrary.output, 1, false);
    setUpStandard(dosLibrary.error, 2, false);
    if (!dosLibrary.streamExitHandlerSet) {
        dosLibrary.streamExitHandlerSet = true;
        std::atexit([] {
            streamFlush(standardOutput);
            streamFlush(standardError);
        });
    }
}

Stream* openStream(const char* name, const char* mode) {
    ModeFlags flags = parseMode(mode);
    if (!flags.valid || !name) {
        dosLibrary.streamLastError = kernel::ERROR_INVALID_PARAMETER;
        return nullptr;
    }
    int handle = dosOpen(name, flags.open);
    if (handle < 0) {
        dosLibrary.streamLastError = dosLibrary.lastError;
        return nullptr;
    }
    Stream* stream = newStream(uint16_t(handle), flags, true);
    if (!stream) dosClose(uint16_t(handle));
    return stream;
}

Stream* streamOverHandle(uint16_t handle, const char* mode) {
    ModeFlags flags = parseMode(mode);
    if (!flags.valid) {
        dosLibrary.streamLastError = kernel::ERROR_INVALID_PARAMETER;
        return nullptr;
    }
    return newStream(handle, flags, false);
}

int closeStream(Stream* stream) {
    if (!stream) return -1;
    int result = streamFlush(stream);
    if (isStandard(stream)) return result;
    if (stream->ownsHandle && dosClose(stream->handle) != 0) result = -1;
    stream->~Stream();
    heapFree(stream);
    return result;
}

int streamFlush(Stream* stream) {
    if (!stream) return -1;
    if (stream->writing) return writeOut(stream);
    return 0;
}

int streamPutChar(int ch, Stream* stream) {
    if (!stream->forWriting) {
        stream->error = true;
        return -1;
    }
    uint8_t byte = uint8_t(ch);
    if (stream->text && byte == '\n' && !putRaw(stream, '\r')) return -1;
    if (!putRaw(stream, byte)) return -1;
    if (finishWrite(stream, byte == '\n') != 0) return -1;
    return byte;
}

size_t streamWrite(const void* data, size_t bytes, Stream* stream) {
    if (!stream->forWriting) {
        stream->error = true;
        return 0;
    }
    const auto* p = static_cast<const uint8_t*>(data);
    bool sawLineEnd = false;
    size_t written = 0;
    for (; written < bytes; ++written) {
        uint8_t byte = p[written];
        if (byte == '\n') {
            sawLineEnd = true;
            if (stream->text && !putRaw(stream, '\r')) break;
        }
        if (!putRaw(stream, byte)) break;
    }
    if (finishWrite(stream, sawLineEnd) != 0) return written == bytes ? bytes - 1 : written;
    return written;
}

int streamPuts(const char* text, Stream* stream) {
    size_t length = std::strlen(text);
    return streamWrite(text, length, stream) == length ? int(length) : -1;
}

int streamVprintf(Stream* stream, const char* format, va_list arguments) {
    char local[512];
    va_list copy;
    va_copy(copy, arguments);
    int length = std::vsnprintf(local, sizeof local, format, copy);
    va_end(copy);
    if (length < 0) return -1;
    char* text = local;
    if (size_t(length) >= sizeof local) {
        text = static_cast<char*>(heapAllocate(size_t(length) + 1));
        if (!text) {
            stream->error = true;
            return -1;
        }
        std::vsnprintf(text, size_t(length) + 1, format, arguments);
    }
    size_t written = streamWrite(text, size_t(length), stream);
    if (text != local) heapFree(text);
    return written == size_t(length) ? length : -1;
}

int streamPrintf(Stream* stream, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    int result = streamVprintf(stream, format, arguments);
    va_end(arguments);
    return result;
}

int streamGetChar(Stream* stream) {
    if (stream->pushedBack >= 0) {
        int ch = stream->pushedBack;
        stream->pushedBack = -1;
        return ch;
    }
    if (!stream->forReading) {
        stream->error = true;
        return -1;
    }
    if (stream->endOfFile) return -1;
    int ch = rawGet(stream);
    if (ch == END_OF_DATA) {
        stream->endOfFile = true;
        return -1;
    }
    if (ch < 0 || !stream->text) return ch;
    if (ch == CTRL_Z) {
        --stream->position;   // stays unread: the end is where it stands
        stream->endOfFile = true;
        return -1;
    }
    if (ch == '\r') {
        int next = rawGet(stream);
        if (next == '\n') return '\n';
        if (next >= 0) --stream->position;   // a lone CR is an ordinary character
    }
    return ch;
}

int streamUngetChar(int ch, Stream* stream) {
    if (ch < 0 || stream->pushedBack >= 0) return -1;
    stream->pushedBack = uint8_t(ch);
    stream->endOfFile = false;
    return stream->pushedBack;
}

char* streamGetLine(char* buffer, int size, Stream* stream) {
    if (size <= 0) return nullptr;
    int length = 0;
    while (length < size - 1) {
        int ch = streamGetChar(stream);
        if (ch < 0) break;
        buffer[length++] = char(ch);
        if (ch == '\n') break;
    }
    buffer[length] = '\0';
    return length > 0 ? buffer : nullptr;
}

size_t streamRead(void* data, size_t bytes, Stream* stream) {
    auto* p = static_cast<uint8_t*>(data);
    size_t done = 0;
    while (done < bytes) {
        int ch = streamGetChar(stream);
        if (ch < 0) break;
        p[done++] = uint8_t(ch);
    }
    return done;
}

bool streamAtEnd(const Stream* stream) { return stream->endOfFile; }
bool streamFailed(const Stream* stream) { return stream->error; }

void streamClearError(Stream* stream) {
    stream->error = false;
    stream->endOfFile = false;
}

void streamDiscardInput(Stream* stream) {
    if (stream->writing) return;
    stream->count = stream->position = 0;
    stream->pushedBack = -1;
    stream->endOfFile = false;
}
