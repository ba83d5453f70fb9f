// The Z: programs' texts: fetched through the registered source, line ends made DOS ones and
// the fields filled in.
#include "programs/program_texts.h"

#include "kernel/cpu/cpu.h"
#include "kernel/files/handles.h"

namespace kernel {

namespace {

// Turns a message number into finished text and writes it to handle 1 or 2. Formats come from the
// one callback kept here, so it must be set before the first message that matters; a single pass
// then fills the fields and adds the CRs, and the raw writers add nothing.
ProgramTextSource textSource = nullptr;

void writeHandleAll(uint16_t handle, std::string_view text) {
    size_t start = 0;
    while (start < text.size() && !unwinding()) {
        // The count is 16 bits wide, so 70000 bytes go out as 32768, 32768 and 4464. A short write
        // resumes after the bytes taken; an error or zero bytes ends the loop.
        uint16_t count = uint16_t(std::min<size_t>(text.size() - start, 0x8000));
        uint16_t done = 0;
        if (writeHandle(handle, reinterpret_cast<const uint8_t*>(text.data() + start), count,
                        done) || done == 0)
            return;
        start += done;
    }
}

bool isFieldEnd(char ch) {
    return ch == 's' || ch == 'c' || ch == 'd' || ch == 'u' || ch == 'x' || ch == 'X';
}

}  // namespace

void setProgramTextSource(ProgramTextSource source) { textSource = source; }

std::string fillFields(std::string_view format, std::initializer_list<std::string_view> fields) {
    std::string text;
    auto field = fields.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        char ch = format[i];
        if (ch == '%' && i + 1 < format.size()) {
            if (format[i + 1] == '%') {
                text += '%';
                ++i;
                continue;
            }
            // Flags, width and size letters are skipped, so "%5lu" takes one field, unpadded. In
            // "100% done" the "% d" would count as a field, hence "%%" for a literal sign.
            size_t end = i + 1;
            while (end < format.size() && !isFieldEnd(format[end])) ++end;
            if (end < format.size()) {
                if (field != fields.end()) text += *field++;
                i = end;
                continue;
            }
        }
        // Only the format's own LFs gain a CR; field values go in unchanged.
        if (ch == '\n') text += '\r';
        text += ch;
    }
    return text;
}

std::string programFormat(uint16_t id) {
    std::string format;
    if (!textSource || !textSource(id, format)) format = "String #" + std::to_string(id) + "\n";
    return format;
}

std::string programText(uint16_t id, std::initializer_list<std::string_view> fields) {
    return fillFields(programFormat(id), fields);
}

void showText(uint16_t id, std::initializer_list<std::string_view> fields) {
    writeOut(programText(id, fields));
}

void showErrorText(uint16_t id, std::initializer_list<std::string_view> fields) {
    writeError(programText(id, fields));
}

void writeOut(std::string_view text) { writeHandleAll(1, text); }
void writeError(std::string_view text) { writeHandleAll(2, text); }

}  // namespace kernel
