// The 8254 interval timer on ports 40h-43h: three counters clocked at 1.193182 MHz of the
// host's monotonic time, with the control word, the counter latch and read-back commands,
// low/high byte access and the counting of modes 0, 2 and 3; port 61h gates counter 2 and
// shows its output and the refresh toggle that delay loops poll.
#include <time.h>

#include <atomic>

#include "kernel/cpu/timer.h"

namespace kernel {

namespace {

constexpr uint8_t ACCESS_LOW = 1, ACCESS_HIGH = 2, ACCESS_BOTH = 3;
constexpr uint32_t REFRESH_TICKS = 18;   // counter 1 as the BIOS leaves it: 15 µs

struct Counter {
    uint8_t mode = 3;
    uint8_t access = ACCESS_BOTH;
    uint32_t reload = 0x10000;   // a written 0 counts 65536
    int64_t loaded = 0;          // monotonic nanoseconds when counting began
    bool writeHigh = false;      // the low byte is in, the high byte comes next
    uint8_t writtenLow = 0;
    bool readHigh = false;       // the low byte was read, the high byte comes next
    bool latched = false;        // a latched count reads low byte first, whatever came before
    bool latchHighNext = false;
    uint16_t latch = 0;
    bool statusLatched = false;
    uint8_t status = 0;
    bool nullCount = false;      // a control word came and no count yet
    bool gate = true;
    uint16_t heldValue = 0;      // what a gated-off counter shows
};

Counter counters[3];
uint8_t systemControl = 0;   // port 61h bits 0-3: counter 2 gate, speaker data, parity masks

std::atomic<int64_t> scheduleLoaded{0};
std::atomic<int64_t> schedulePeriod{0};
std::atomic<bool> scheduleOnce{false};

uint64_t ticksSince(int64_t loaded, int64_t now) {
    if (now <= loaded) return 0;
    return uint64_t((unsigned __int128)(now - loaded) * PIT_HZ / 1000000000u);
}

uint16_t countAt(const Counter& c, int64_t now) {
    if (!c.gate) return c.heldValue;
    uint64_t ticks = ticksSince(c.loaded, now);
    switch (c.mode) {
    case 2:
        return uint16_t(c.reload - ticks % c.reload);
    case 3: {
        // Counts down by two through each half of the period.
        uint32_t half = (c.reload + 1) / 2;
        return uint16_t(c.reload - 2 * (ticks % half));
    }
    default:
        return uint16_t(c.reload - ticks);
    }
}

bool outputAt(const Counter& c, int64_t now) {
    if (!c.gate) return c.mode == 2 || c.mode == 3;
    uint64_t ticks = ticksSince(c.loaded, now);
    switch (c.mode) {
    case 0: return !c.nullCount && ticks >= c.reload;
    case 3: return ticks % c.reload < (c.reload + 1) / 2;
    default: return true;
    }
}

void publishSchedule() {
    const Counter& c = counters[0];
    scheduleLoaded = c.loaded;
    schedulePeriod = int64_t((unsigned __int128)c.reload * 1000000000u / PIT_HZ);
    scheduleOnce = !(c.mode == 2 || c.mode == 3);
    timerScheduleChanged();
}

void loadCount(int index, uint32_t value) {
    Counter& c = counters[index];
    c.reload = value ? value : 0x10000;
    c.loaded = monotonicNanoseconds();
    c.nullCount = false;
    if (index == 0) publishSchedule();
}

void latchCount(Counter& c) {
    if (c.latched) return;
    c.latch = countAt(c, monotonicNanoseconds());
    c.latched = true;
    c.latchHighNext = false;
}

void latchStatus(Counter& c) {
    if (c.statusLatched) return;
    c.status = uint8_t((outputAt(c, monotonicNanoseconds()) ? 0x80 : 0) |
                       (c.nullCount ? 0x40 : 0) | c.access << 4 | c.mode << 1);
    c.statusLatched = true;
}

void controlWord(uint8_t value) {
    uint8_t select = value >> 6;
    if (select == 3) {   // read-back: bits 1-3 the counters, bit 5 clear latches counts, bit 4 status
        for (int i = 0; i < 3; ++i) {
            if (!(value & (2 << i))) continue;
            if (!(value & 0x20)) latchCount(counters[i]);
            if (!(value & 0x10)) latchStatus(counters[i]);
        }
        return;
    }
    Counter& c = counters[select];
    uint8_t access = (value >> 4) & 3;
    if (access == 0) {
        latchCount(c);
        return;
    }
    c.access = access;
    c.mode = (value >> 1) & 7;
    if (c.mode > 5) c.mode -= 4;   // 6 and 7 are 2 and 3
    c.writeHigh = c.readHigh = c.latched = c.statusLatched = false;
    c.nullCount = true;
}

void writeCounter(int index, uint8_t value) {
    Counter& c = counters[index];
    switch (c.access) {
    case ACCESS_LOW: loadCount(index, value); break;
    case ACCESS_HIGH: loadCount(index, uint32_t(value) << 8); break;
    default:
        if (!c.writeHigh) {
            c.writtenLow = value;
            c.writeHigh = true;
        } else {
            c.writeHigh = false;
            loadCount(index, uint32_t(c.writtenLow) | uint32_t(value) << 8);
        }
        break;
    }
}

uint8_t readCounter(Counter& c) {
    if (c.statusLatched) {
        c.statusLatched = false;
        return c.status;
    }
    if (c.latched) {
        if (c.access == ACCESS_BOTH && !c.latchHighNext) {
            c.latchHighNext = true;
            return uint8_t(c.latch);
        }
        c.latched = false;
        return uint8_t(c.access == ACCESS_LOW ? c.latch : c.latch >> 8);
    }
    uint16_t value = countAt(c, monotonicNanoseconds());
    switch (c.access) {
    case ACCESS_LOW: return uint8_t(value);
    case ACCESS_HIGH: return uint8_t(value >> 8);
    default:
        if (!c.readHigh) {
            c.readHigh = true;
            return uint8_t(value);
        }
        c.readHigh = false;
        return uint8_t(value >> 8);
    }
}

// Counter 2 counts while its gate (port 61h bit 0) is high; raising it starts the count anew.
void setGate(Counter& c, bool gate) {
    if (gate == c.gate) return;
    if (!gate) c.heldValue = countAt(c, monotonicNanoseconds());
    else c.loaded = monotonicNanoseconds();
    c.gate = gate;
}

}  // namespace

int64_t monotonicNanoseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

uint8_t pitPortIn(uint16_t port) {
    if (port >= 0x40 && port <= 0x42) return readCounter(counters[port - 0x40]);
    if (port == 0x61) {
        int64_t now = monotonicNanoseconds();
        bool refresh = ticksSince(0, now) / REFRESH_TICKS & 1;
        return uint8_t((systemControl & 0x0F) | (refresh ? 0x10 : 0) |
                       (outputAt(counters[2], now) ? 0x20 : 0));
    }
    return 0xFF;   // 43h cannot be read
}

void pitPortOut(uint16_t port, uint8_t value) {
    if (port >= 0x40 && port <= 0x42) writeCounter(port - 0x40, value);
    else if (port == 0x43) controlWord(value);
    else if (port == 0x61) {
        systemControl = value & 0x0F;
        setGate(counters[2], value & 1);
    }
}

TimerSchedule timerSchedule() {
    return {scheduleLoaded.load(), schedulePeriod.load(), scheduleOnce.load()};
}

void resetPit() {
    int64_t now = monotonicNanoseconds();
    counters[0] = Counter{};
    counters[1] = Counter{};
    counters[1].mode = 2;
    counters[1].reload = REFRESH_TICKS;
    counters[2] = Counter{};
    counters[2].reload = 0x533;   // the BIOS beep's 896 Hz
    counters[2].gate = false;
    counters[2].heldValue = 0x533;
    for (Counter& c : counters) c.loaded = now;
    systemControl = 0;
    publishSchedule();
}

}  // namespace kernel
