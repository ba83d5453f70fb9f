// The INT 21h register layer: 29h file-name parsing into FCBs, the FCB file services over a
// real file, 59h's last error, IOCTL and the answers for functions this kernel does not offer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>

#include "kernel/cpu/interrupts.h"
#include "kernel/dos_errors.h"
#include "kernel/files/files.h"
#include "kernel/memory/arena.h"
#include "kernel/process/process.h"
#include "machine_fixture.h"

using namespace kernel;
namespace fs = std::filesystem;

namespace {

struct Int21Test : KernelMachineTest {
    uint16_t data = 0;   // 4 KB for names, FCBs and buffers

    void SetUp() override {
        KernelMachineTest::SetUp();
        if (HasFatalFailure()) return;
        uint16_t largest = 0;
        ASSERT_EQ(allocateMemory(256, data, largest), DOS_OK);
    }

    Registers call(uint16_t ax, uint16_t dx = 0, uint16_t cx = 0, uint16_t bx = 0) {
        Registers r;
        r.ax = ax;
        r.bx = bx;
        r.cx = cx;
        r.dx = dx;
        r.ds = r.es = data;
        int21(r);
        return r;
    }
    void put(uint16_t offset, const std::string& text) {
        std::memcpy(hostAddress(data, offset), text.c_str(), text.size() + 1);
    }
    std::string bytes(uint16_t offset, size_t count) {
        return std::string(reinterpret_cast<const char*>(hostAddress(data, offset)), count);
    }
    // An FCB at 200h, parsed (29h) from `name`.
    void fcbFor(const char* name) {
        put(0, name);
        Registers r;
        r.ax = 0x2901;
        r.ds = r.es = data;
        r.si = 0;
        r.di = 0x200;
        std::memset(hostAddress(data, 0x200), 0, 37);
        int21(r);
    }
};

struct ParseCase {
    const char* text;
    uint8_t mode;
    uint8_t al;
    const char* fcb;       // drive digit and the 11 name bytes
    uint16_t consumed;
};

TEST_F(Int21Test, ParseFileNameFillsTheFcbAndStopsAfterTheName) {
    const ParseCase cases[] = {
        {" hello.txt rest", 0x01, 0, "0HELLO   TXT", 10},
        {"c:file", 0x01, 0, "3FILE       ", 6},
        {"q:file", 0x01, 0xFF, "17FILE       ", 6},
        {"*.c", 0x01, 1, "0????????C  ", 3},
        {"ab?d.*", 0x01, 1, "0AB?D    ???", 6},
        {"verylongname.text", 0x01, 0, "0VERYLONGTEX", 17},
        {" ,name", 0x01, 0, "0NAME       ", 6},
        {" ,name", 0x00, 0, "0           ", 1},
        {"/switch", 0x01, 0, "0           ", 0},
        {"a.b+c", 0x01, 0, "0A       B  ", 3},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        put(0, c.text);
        std::memset(hostAddress(data, 0x100), 'x', 37);
        Registers r;
        r.ax = uint16_t(0x2900 | c.mode);
        r.ds = r.es = data;
        r.si = 0;
        r.di = 0x100;
        int21(r);
        EXPECT_EQ(low(r.ax), c.al);
        std::string expected = c.fcb;
        uint8_t drive = readByte(data, 0x100);
        std::string got = std::to_string(drive) + bytes(0x101, 11);
        EXPECT_EQ(got, expected);
        EXPECT_EQ(r.si, c.consumed);
    }
}

TEST_F(Int21Test, ParseKeepsFieldsTheModeAsksToKeep) {
    put(0x100, std::string("\x02OLDNAME EXT"));
    put(0, "   ");
    Registers r;
    r.ax = 0x290E;   // keep drive, name and extension when not given
    r.ds = r.es = data;
    r.si = 0;
    r.di = 0x100;
    int21(r);
    EXPECT_EQ(readByte(data, 0x100), 2);
    EXPECT_EQ(bytes(0x101, 11), "OLDNAME EXT");
}

TEST_F(Int21Test, FcbServicesWriteReadSizeRenameAndDeleteAFile) {
    // FCB at 200h parsed from the name, DTA at 400h.
    call(0x1A00, 0x400);   // set DTA
    fcbFor("REC.DAT");
    EXPECT_EQ(low(call(0x1600, 0x200).ax), 0);                 // create
    writeWord(data, 0x200 + 0x0E, 4);                          // record size 4
    const char* records[] = {"aaaa", "bbbb", "cccc"};
    for (const char* rec : records) {
        std::memcpy(hostAddress(data, 0x400), rec, 4);
        EXPECT_EQ(low(call(0x1500, 0x200).ax), 0);             // sequential write
    }
    EXPECT_EQ(low(call(0x1000, 0x200).ax), 0);                 // close
    EXPECT_EQ(readHostFile("rec.dat"), "aaaabbbbcccc");

    fcbFor("REC.DAT");
    EXPECT_EQ(low(call(0x0F00, 0x200).ax), 0);                 // open
    EXPECT_EQ(readDword(data, 0x200 + 0x10), 12u);             // file size
    writeWord(data, 0x200 + 0x0E, 4);
    writeDword(data, 0x200 + 0x21, 2);                         // random record 2
    EXPECT_EQ(low(call(0x2100, 0x200).ax), 0);                 // random read
    EXPECT_EQ(bytes(0x400, 4), "cccc");
    EXPECT_EQ(low(call(0x1400, 0x200).ax), 0);                 // sequential read: record 2
    EXPECT_EQ(bytes(0x400, 4), "cccc");
    EXPECT_EQ(low(call(0x1400, 0x200).ax), 1);                 // end of file
    writeDword(data, 0x200 + 0x21, 0);
    Registers block = call(0x2700, 0x200, 5);                  // block read of 5 records
    EXPECT_EQ(low(block.ax), 1);
    EXPECT_EQ(block.cx, 3);
    EXPECT_EQ(bytes(0x400, 12), "aaaabbbbcccc");
    call(0x1000, 0x200);

    fcbFor("REC.DAT");
    writeWord(data, 0x200 + 0x0E, 5);
    EXPECT_EQ(low(call(0x2300, 0x200).ax), 0);                 // size in 5-byte records
    EXPECT_EQ(readDword(data, 0x200 + 0x21), 3u);

    fcbFor("REC.DAT");
    // '?' takes the old name's character at its place: REC + blanks -> NEW, DAT -> D.
    std::memcpy(hostAddress(data, 0x200 + 0x11), "NEW?????O?D", 11);
    EXPECT_EQ(low(call(0x1700, 0x200).ax), 0);                 // rename with wildcards
    EXPECT_TRUE(fs::exists(c + "/new.oad"));
    fcbFor("NEW*.O?D");
    EXPECT_EQ(low(call(0x1100, 0x200).ax), 0);                 // search first
    EXPECT_EQ(bytes(0x401, 11), "NEW     OAD");
    EXPECT_EQ(low(call(0x1200, 0x200).ax), 0xFF);              // no second match
    EXPECT_EQ(low(call(0x1300, 0x200).ax), 0);                 // delete
    EXPECT_EQ(low(call(0x1300, 0x200).ax), 0xFF);
    EXPECT_TRUE(fs::is_empty(c));
}

TEST_F(Int21Test, FailedCallsLeaveTheirErrorFor59h) {
    put(0, "NOSUCH.TXT");
    Registers open = call(0x3D00, 0);
    EXPECT_TRUE(carry(open));
    EXPECT_EQ(open.ax, ERROR_FILE_NOT_FOUND);
    Registers error = call(0x5900, 0, 0, 0);
    EXPECT_EQ(error.ax, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(high(error.bx), 0x08);   // class: not found
    Registers unknown = call(0xF000);
    EXPECT_TRUE(carry(unknown));
    EXPECT_EQ(unknown.ax, 1);
    EXPECT_EQ(call(0x5900).ax, 1);
}

TEST_F(Int21Test, RegisterAnswersOfSmallServices) {
    EXPECT_TRUE(call(0x4400, 0, 0, 1).dx & 0x80);              // stdout is a device
    Registers count = call(0x6700, 0, 0, 20);                  // handle count within the table
    EXPECT_FALSE(carry(count));
    Registers commit = call(0x6800, 0, 0, 19);                 // commit a closed handle
    EXPECT_TRUE(carry(commit));
    EXPECT_EQ(commit.ax, ERROR_INVALID_HANDLE);
    call(0x2560, 0x1234);                                      // 25h/35h round trip
    Registers vector = call(0x3560);
    EXPECT_EQ(vector.es, data);
    EXPECT_EQ(vector.bx, 0x1234);
}

TEST_F(Int21Test, LargerHandleTableKeepsTheOpenHandles) {
    uint16_t psp = currentPsp();
    Registers grow = call(0x6700, 0, 0, 40);
    ASSERT_FALSE(carry(grow));
    EXPECT_EQ(readWord(psp, PSP_JFT_SIZE), 40);
    put(0, "GROW.TXT");
    Registers created = call(0x3C00, 0, 0);
    ASSERT_FALSE(carry(created));
    EXPECT_TRUE(call(0x4400, 0, 0, 1).dx & 0x80);              // the standard handles moved too
    EXPECT_FALSE(carry(call(0x3E00, 0, 0, created.ax)));
}

// A name (or record) a call writes to a buffer at the very top of the address space stops at
// its end: the bytes past it (extended memory) stay as they were.
TEST_F(Int21Test, NamesWrittenAtTheTopOfMemoryStopAtItsEnd) {
    constexpr uint16_t TOP = 0xFFFF, AT = 0xFFFF;   // 17 bytes before the end
    constexpr size_t ROOM = 17;
    fs::create_directories(c + "/LONGNAME/SECONDNM");
    uint8_t* beyond = memory + MEMORY_SIZE;
    const char* top = reinterpret_cast<const char*>(hostAddress(TOP, AT));
    auto callAtTop = [&](Registers r) {
        std::memset(beyond, 0xAA, 16);
        int21(r);
        EXPECT_EQ(std::string(16, char(0xAA)), std::string(reinterpret_cast<char*>(beyond), 16))
            << std::hex << r.ax;
        return r;
    };
    Registers canonical;
    canonical.ax = 0x6000;
    canonical.ds = data;
    canonical.es = TOP;
    canonical.di = AT;
    put(0, "LONGNAME\\FILENAME.TXT");
    EXPECT_FALSE(carry(callAtTop(canonical)));
    EXPECT_EQ(std::string(top, ROOM), "C:\\LONGNAME\\FILEN");

    put(0, "LONGNAME\\SECONDNM");
    ASSERT_FALSE(carry(call(0x3B00, 0)));
    Registers directory;
    directory.ax = 0x4700;
    directory.ds = TOP;
    directory.si = AT;
    EXPECT_FALSE(carry(callAtTop(directory)));
    EXPECT_EQ(std::string(top, ROOM), "LONGNAME\\SECONDNM");

    Registers temporary;   // the name gets 8 digits and a NUL
    temporary.ax = 0x5A00;
    temporary.ds = TOP;
    temporary.dx = AT;
    std::memcpy(hostAddress(TOP, AT), "C:\\LONGNAME\\", 13);
    temporary = callAtTop(temporary);
    ASSERT_FALSE(carry(temporary));
    EXPECT_EQ(std::string(top, 12), "C:\\LONGNAME\\");
    EXPECT_TRUE(std::isxdigit(top[12]) && std::isxdigit(top[16])) << std::string(top, ROOM);
    EXPECT_FALSE(carry(call(0x3E00, 0, 0, temporary.ax)));

    Registers country;   // 65h 01h: a 41-byte record, as much of it as the buffer holds
    country.ax = 0x6501;
    country.bx = country.dx = 0xFFFF;
    country.cx = 41;
    country.es = TOP;
    country.di = AT;
    country = callAtTop(country);
    EXPECT_FALSE(carry(country));
    EXPECT_EQ(country.cx, ROOM);
    EXPECT_EQ(top[0], 1);   // the information's id
}

// The same for the records that pass through a DTA placed at the top: 4Eh/4Fh's find record,
// an FCB search's entry, FCB records read and written (the part past the end is zeros).
TEST_F(Int21Test, RecordsInTheDtaAtTheTopOfMemoryStopAtItsEnd) {
    constexpr uint16_t TOP = 0xFFFF, AT = 0xFFF0;   // 32 bytes before the end
    constexpr size_t ROOM = 32;
    writeHostFile("rec.dat", "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGH");
    uint8_t* beyond = memory + MEMORY_SIZE;
    const char* top = reinterpret_cast<const char*>(hostAddress(TOP, AT));
    auto callAtTop = [&](uint16_t ax, uint16_t dx, uint16_t cx = 0) {
        std::memset(beyond, 0xAA, 64);
        Registers r = call(ax, dx, cx);
        EXPECT_EQ(std::string(64, char(0xAA)), std::string(reinterpret_cast<char*>(beyond), 64))
            << std::hex << ax;
        return r;
    };
    Registers dta;
    dta.ax = 0x1A00;
    dta.ds = TOP;
    dta.dx = AT;
    int21(dta);

    put(0, "*.DAT");
    EXPECT_FALSE(carry(callAtTop(0x4E00, 0, 0)));
    EXPECT_EQ(std::string(top + 30, 2), "RE");   // the name starts at 30
    Registers next = callAtTop(0x4F00, 0);
    EXPECT_TRUE(carry(next));
    EXPECT_EQ(next.ax, ERROR_NO_MORE_FILES);

    fcbFor("REC.DAT");
    EXPECT_EQ(low(callAtTop(0x1100, 0x200).ax), 0);               // search first
    EXPECT_EQ(std::string(top + 1, 11), "REC     DAT");

    EXPECT_EQ(low(call(0x0F00, 0x200).ax), 0);                     // open
    writeWord(data, 0x200 + 0x0E, 40);                             // 40-byte records
    EXPECT_EQ(low(callAtTop(0x1400, 0x200).ax), 0);               // sequential read
    EXPECT_EQ(std::string(top, ROOM), "0123456789abcdefghijklmnopqrstuv");
    call(0x1000, 0x200);

    fcbFor("OUT.DAT");
    EXPECT_EQ(low(call(0x1600, 0x200).ax), 0);                     // create
    writeWord(data, 0x200 + 0x0E, 40);
    std::memset(hostAddress(TOP, AT), 'x', ROOM);
    EXPECT_EQ(low(callAtTop(0x1500, 0x200).ax), 0);               // sequential write
    call(0x1000, 0x200);
    EXPECT_EQ(readHostFile("out.dat"), std::string(ROOM, 'x') + std::string(8, '\0'));
}

}  // namespace

// A name that is no 8.3 name reaches the host entry it spells through the classic services
// too; what a program is given back stays the 8.3 alias.
TEST_F(Int21Test, LongHostNamesThroughTheClassicServices) {
    put(0, "Brand new file.txt");
    Registers created = call(0x3C00, 0, 0);
    ASSERT_FALSE(carry(created));
    call(0x3E00, 0, 0, created.ax);
    EXPECT_TRUE(fs::exists(c + "/Brand new file.txt"));
    put(0, "BRAND NEW FILE.TXT");
    Registers opened = call(0x3D00, 0);
    ASSERT_FALSE(carry(opened));
    call(0x3E00, 0, 0, opened.ax);

    put(0, "brand new file.txt");
    put(0x100, "Renamed long name.txt");
    Registers r;
    r.ax = 0x5600;
    r.ds = r.es = data;
    r.dx = 0;
    r.di = 0x100;
    int21(r);
    ASSERT_FALSE(carry(r));
    EXPECT_TRUE(fs::exists(c + "/Renamed long name.txt"));

    call(0x1A00, 0x200);   // the DTA
    put(0, "renamed long name.txt");
    ASSERT_FALSE(carry(call(0x4E00, 0, 0)));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(hostAddress(data, 0x200 + 30))),
              "RENAME~1.TXT");
    ASSERT_FALSE(carry(call(0x4100, 0)));
    EXPECT_FALSE(fs::exists(c + "/Renamed long name.txt"));
    // A name DOS can cut to 8.3 and that spells nothing keeps the cut name, as DOS made it.
    put(0, "longername.text");
    Registers cut = call(0x3C00, 0, 0);
    ASSERT_FALSE(carry(cut));
    call(0x3E00, 0, 0, cut.ax);
    EXPECT_TRUE(fs::exists(c + "/longerna.tex"));
}

// The long-name services answer with host names: directories, attributes, delete by pattern,
// rename, the current directory and path names, volume and handle information, times.
TEST_F(Int21Test, LongNameServicesAnswerWithHostNames) {
    auto path = [&](uint16_t ax, const std::string& text, uint16_t cx = 0, uint16_t bx = 0) {
        put(0, text);
        return call(ax, 0, cx, bx);
    };
    ASSERT_FALSE(carry(path(0x7139, "Long Folder Name")));
    EXPECT_TRUE(fs::is_directory(c + "/Long Folder Name"));
    ASSERT_FALSE(carry(path(0x713B, "long folder name")));
    Registers current;
    current.ax = 0x7147;
    current.dx = 0;
    current.ds = data;
    current.si = 0x400;
    int21(current);
    ASSERT_FALSE(carry(current));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(hostAddress(data, 0x400))), "Long Folder Name");
    ASSERT_FALSE(carry(path(0x713B, "\\")));

    writeHostFile("Long Folder Name/First report.txt", "one");
    writeHostFile("Long Folder Name/Second report.txt", "two");
    writeHostFile("Long Folder Name/keep.dat", "keep");
    Registers name;
    name.ax = 0x7160;
    name.cx = 2;   // the long path
    name.ds = name.es = data;
    name.si = 0;
    name.di = 0x400;
    put(0, "LONGFO~1\\FIRSTR~1.TXT");
    int21(name);
    ASSERT_FALSE(carry(name));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(hostAddress(data, 0x400))),
              "C:\\Long Folder Name\\First report.txt");
    name.ax = 0x7160;
    name.cx = 1;   // the short path of a long one
    put(0, "long folder name\\second REPORT.txt");
    int21(name);
    ASSERT_FALSE(carry(name));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(hostAddress(data, 0x400))),
              "C:\\LONGFO~1\\SECOND~1.TXT");

    EXPECT_FALSE(carry(path(0x7143, "Long Folder Name\\keep.dat", 0x01, 1)));   // read-only
    Registers attributes = path(0x7143, "long folder name\\KEEP.DAT", 0, 0);
    EXPECT_EQ(attributes.cx & 0x01, 0x01);
    EXPECT_FALSE(carry(path(0x7143, "Long Folder Name\\keep.dat", 0x20, 1)));

    Registers remove;
    remove.ax = 0x7141;
    remove.si = 1;   // wildcards
    remove.cx = 0;
    remove.ds = data;
    remove.dx = 0;
    put(0, "Long Folder Name\\* report.txt");
    int21(remove);
    ASSERT_FALSE(carry(remove));
    EXPECT_FALSE(fs::exists(c + "/Long Folder Name/First report.txt"));
    EXPECT_FALSE(fs::exists(c + "/Long Folder Name/Second report.txt"));
    EXPECT_TRUE(fs::exists(c + "/Long Folder Name/keep.dat"));

    Registers renamed;
    renamed.ax = 0x7156;
    renamed.ds = renamed.es = data;
    renamed.dx = 0;
    renamed.di = 0x100;
    put(0, "Long Folder Name\\keep.dat");
    put(0x100, "Long Folder Name\\Kept for later.dat");
    int21(renamed);
    ASSERT_FALSE(carry(renamed));
    EXPECT_EQ(readHostFile("Long Folder Name/Kept for later.dat"), "keep");

    Registers volume;
    volume.ax = 0x71A0;
    volume.ds = volume.es = data;
    volume.dx = 0;
    volume.di = 0x100;
    volume.cx = 32;
    put(0, "C:\\");
    int21(volume);
    ASSERT_FALSE(carry(volume));
    EXPECT_EQ(volume.cx, 255);
    EXPECT_TRUE(volume.bx & 0x4000);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(hostAddress(data, 0x100))), "FAT");

    Registers open;
    open.ax = 0x716C;
    open.bx = 0;
    open.cx = 0;
    open.dx = 1;
    open.ds = data;
    open.si = 0;
    put(0, "long folder name\\kept FOR later.dat");
    int21(open);
    ASSERT_FALSE(carry(open));
    uint16_t handle = open.ax;
    Registers information = call(0x71A6, 0x200, 0, handle);
    ASSERT_FALSE(carry(information));
    EXPECT_EQ(readDword(data, 0x200 + 0x24), 4u);   // size, low half
    call(0x3E00, 0, 0, handle);

    // A FILETIME and back: 2001-02-03 04:05:06 in DOS terms survives the round trip.
    uint16_t time = (4 << 11) | (5 << 5) | 3, date = ((2001 - 1980) << 9) | (2 << 5) | 3;
    Registers toFileTime;
    toFileTime.ax = 0x71A7;
    toFileTime.bx = 1;
    toFileTime.cx = time;
    toFileTime.dx = date;
    toFileTime.es = data;
    toFileTime.di = 0x300;
    int21(toFileTime);
    ASSERT_FALSE(carry(toFileTime));
    Registers back;
    back.ax = 0x71A7;
    back.bx = 0;
    back.ds = data;
    back.si = 0x300;
    int21(back);
    ASSERT_FALSE(carry(back));
    EXPECT_EQ(back.cx, time);
    EXPECT_EQ(back.dx, date);

    Registers unknown = call(0x71FF);
    EXPECT_TRUE(carry(unknown));
    EXPECT_EQ(unknown.ax, 0x7100);
}
