// The screen handed over between copies of the process: a secondary shell runs in a forked
// copy, which may draw, take or give back the screen; at its end the caller adopts the copy's
// cells, cursor, view and what the host output shows.
#include <cstring>

#include "kernel/console/console.h"
#include "kernel/console/screen_state.h"
#include "kernel/console/terminal.h"
#include "kernel/memory/address_space.h"
#include "kernel/memory/bios_data.h"

namespace kernel {

struct ScreenState {
    Screen screen;
    TextScreen text;
    uint8_t video[2][VIDEO_BYTES];       // B000h and B800h
    uint8_t shown[VIDEO_BYTES];
    uint8_t lineScreen[VIDEO_BYTES];
    bool touched[256];
    uint8_t biosVideo[0x67 - 0x49];      // 40:49h-40:66h: mode to palette
    uint8_t biosRows[0x8B - 0x84];       // 40:84h-40:8Ah: rows, character height, ...
    bool alternate;
};

size_t screenStateSize() { return sizeof(ScreenState); }

void saveScreenState(void* into) {
    ScreenState& state = *static_cast<ScreenState*>(into);
    settlePageTurn();
    state.screen = screen;
    state.text = textScreen;
    if (memory) {
        std::memcpy(state.video[0], memory + 0xB0000, VIDEO_BYTES);
        std::memcpy(state.video[1], memory + 0xB8000, VIDEO_BYTES);
        std::memcpy(state.biosVideo, hostAddress(BIOS_DATA_SEGMENT, 0x49), sizeof state.biosVideo);
        std::memcpy(state.biosRows, hostAddress(BIOS_DATA_SEGMENT, 0x84), sizeof state.biosRows);
    }
    std::memcpy(state.shown, shownCells, VIDEO_BYTES);
    std::memcpy(state.lineScreen, lineScreenCells(), VIDEO_BYTES);
    std::memcpy(state.touched, rowTouched, sizeof state.touched);
    state.alternate = alternateScreenOn != 0;
}

void restoreScreenState(const void* from) {
    const ScreenState& state = *static_cast<const ScreenState*>(from);
    bool wasFull = screen.view == ScreenView::Full;
    screen = state.screen;
    textScreen = state.text;
    if (memory) {
        std::memcpy(memory + 0xB0000, state.video[0], VIDEO_BYTES);
        std::memcpy(memory + 0xB8000, state.video[1], VIDEO_BYTES);
        std::memcpy(hostAddress(BIOS_DATA_SEGMENT, 0x49), state.biosVideo, sizeof state.biosVideo);
        std::memcpy(hostAddress(BIOS_DATA_SEGMENT, 0x84), state.biosRows, sizeof state.biosRows);
    }
    std::memcpy(shownCells, state.shown, VIDEO_BYTES);
    std::memcpy(lineScreenCells(), state.lineScreen, VIDEO_BYTES);
    std::memcpy(rowTouched, state.touched, sizeof rowTouched);
    // The terminal is as the copy left it; the drawing here starts afresh.
    if (screen.view == ScreenView::Full) {
        if (!wasFull) adoptRenderedView(screen.fd);
        renderScreen(true);
    } else if (wasFull) {
        forgetRenderedView();
    }
    alternateScreenOn = state.alternate;
}

}  // namespace kernel
