// The DOS utilities of Z: beside the filters (CHOICE, XCOPY, MOVE, ATTRIB, FC, DELTREE, TREE,
// MEM, SUBST, LABEL, EDIT): each runs over the program's own handles with the command tail's text
// as its arguments and returns its exit code.
#pragma once

#include <cstdint>
#include <string_view>

namespace kernel {

uint8_t runChoice(std::string_view arguments);
uint8_t runXcopy(std::string_view arguments);
uint8_t runMove(std::string_view arguments);
uint8_t runAttrib(std::string_view arguments);
uint8_t runFc(std::string_view arguments);
uint8_t runDeltree(std::string_view arguments);
uint8_t runTree(std::string_view arguments);
uint8_t runMem(std::string_view arguments);
uint8_t runSubst(std::string_view arguments);
uint8_t runLabel(std::string_view arguments);
uint8_t runEdit(std::string_view arguments);

}  // namespace kernel
