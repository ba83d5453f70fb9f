// The texts of the Z: programs (help screens, questions, messages): catalogue entries that the
// shell's message layer hands over through a source registered at start-up, since the
// programs stand below it. Formats take %s-style fields, filled in order from strings.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace kernel {

// Fills `text` with catalogue entry `id` as written (LF line ends); false when there is none.
using ProgramTextSource = bool (*)(uint16_t id, std::string& text);
void setProgramTextSource(ProgramTextSource source);

// Entry `id` with CR LF line ends and its fields (%s, %c, %d, %u, %lu ...) replaced by
// `fields` in order ("%%" is one '%'); "String #N" when the entry cannot be had.
std::string programText(uint16_t id, std::initializer_list<std::string_view> fields = {});

// The entry as written, its fields unfilled ("String #N" when it cannot be had), and filling
// them in as above: for a text fetched once and used often.
std::string programFormat(uint16_t id);
std::string fillFields(std::string_view format, std::initializer_list<std::string_view> fields);

// The entry on standard output / standard error, at once.
void showText(uint16_t id, std::initializer_list<std::string_view> fields = {});
void showErrorText(uint16_t id, std::initializer_list<std::string_view> fields = {});

// Writes raw text on standard output / standard error at once (nothing once Ctrl-Break ended
// the program).
void writeOut(std::string_view text);
void writeError(std::string_view text);

}  // namespace kernel
