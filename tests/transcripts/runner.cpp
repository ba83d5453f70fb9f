// Transcript test runner: reads a file of cases (files on drive C:, the command line, standard
// input, the exact expected standard output, standard error, exit code and files afterwards),
// runs the built kelvash for each in a fresh folder, and reports every difference.
//
//   transcript_runner KELVASH CASES_FILE PROGRAMS_DIR
//
// Case syntax: see tests/transcripts/README.md.
#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One file of a case, by path and exact bytes. Both the files laid down before the run and those
// compared afterwards use it; parseCases() pushes it with empty content and appends each decoded
// block line.
struct FileSpec {
    std::string path;
    std::string content;
};

// Everything one "=== " section asks for. parseCases() fills it and runCase() only reads it. The
// defaults are the expectations of a case that leaves a block out: without a stdout or stderr
// block, output there counts as a difference, and without an exit block the code must be 0.
struct Case {
    std::string name;
    int line = 0;
    bool hasArgs = false;
    std::string args;
    std::vector<FileSpec> files;
    std::vector<std::string> directories;
    std::vector<std::pair<std::string, std::string>> copies;   // program, name on C:
    std::vector<std::pair<std::string, std::string>> symlinks;   // name, link text
    std::vector<std::pair<std::string, std::string>> hardlinks;  // name, existing file
    bool hasStdin = false;
    std::string input;
    std::string expectedOut, expectedErr;
    int expectedExit = 0;
    // Only the files listed here are compared afterwards; other files that the run leaves behind
    // are not reported.
    std::vector<FileSpec> after;
    std::vector<std::string> absent;
    int timeoutSeconds = 20;
    // Reverses the meaning of the time limit: the run must still be going when it is killed, and
    // its output is compared only as a prefix.
    bool timeoutExpected = false;
    long fileSizeLimit = -1;   // bytes a file may grow to in the run (a full disk), -1: none
};

// Turns one block line into bytes: escapes, then the block's line end unless \c ends the line.
std::string decodeLine(const std::string& line, const char* lineEnd) {
    std::string out;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        // A backslash that is the last character of the line has nothing to escape and stays as it
        // is.
        if (c != '\\' || i + 1 >= line.size()) {
            out += c;
            continue;
        }
        char e = line[++i];
        switch (e) {
        case 'r': out += '\r'; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'a': out += '\a'; break;
        case 'e': out += '\x1b'; break;
        case '\\': out += '\\'; break;
        case 'x':
            // Here i stands on the 'x', so both digits must lie inside the line: "\x41" has size 4
            // and i = 1, and 3 < 4 lets it become the byte 41h. With fewer than two digits the
            // text is kept literally.
            if (i + 2 < line.size() && std::isxdigit(uint8_t(line[i + 1])) &&
                std::isxdigit(uint8_t(line[i + 2]))) {
                out += char(std::stoi(line.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                out += "\\x";
            }
            break;
        case 'c':
            // Only a \c at the very end drops the line end; elsewhere it stays as two characters,
            // as unknown escapes do.
            if (i + 1 == line.size()) return out;
            out += "\\c";
            break;
        default: out += '\\'; out += e; break;
        }
    }
    return out + lineEnd;
}

// Makes bytes visible for a report. A line feed is shown as \n and also breaks the line, so long
// output stays readable, and a backslash is doubled so that it can't be taken for an escape.
std::string escaped(const std::string& bytes) {
    std::string out;
    char hex[8];
    // The unsigned type matters: a byte such as 9Ah must compare as 154 and print as \x9A, not
    // become a negative number.
    for (unsigned char c : bytes) {
        if (c == '\n') out += "\\n\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else if (c == '\\') out += "\\\\";
        else if (c < 32 || c >= 127) { std::snprintf(hex, sizeof hex, "\\x%02X", c); out += hex; }
        else out += char(c);
    }
    return out;
}

// Reads the whole case file line by line. A "=== " line opens a case, a "--- " line opens a block
// in it, and other lines go to the open block. Returns false if the file can't be read or a block
// kind is unknown.
bool parseCases(const char* fileName, std::vector<Case>& cases) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", fileName);
        return false;
    }
    std::string line;
    int lineNumber = 0;
    Case* current = nullptr;
    // Points into a string held by the current case's vectors, which may move their elements when
    // they grow. So each header clears it, and it is taken again from back() after the push.
    std::string* target = nullptr;   // the block being filled
    const char* lineEnd = "\r\n";
    bool argsBlock = false;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (line.rfind("##", 0) == 0) continue;   // a comment, wherever it stands
        if (line.rfind("=== ", 0) == 0) {
            cases.emplace_back();
            // Taken anew after each emplace_back(), because growing the vector may move the
            // earlier cases.
            current = &cases.back();
            current->name = line.substr(4);
            current->line = lineNumber;
            target = nullptr;
            argsBlock = false;
            continue;
        }
        // Text before the first "=== " line belongs to no case and is skipped.
        if (!current) continue;
        if (line.rfind("--- ", 0) == 0) {
            std::istringstream words(line.substr(4));
            std::string kind, first, second;
            // The blanks are eaten here so that peek() sees the first character of the next word,
            // which may be a quote: file "long name.txt" lf gives first = long name.txt and second
            // = lf.
            words >> kind >> std::ws;
            if (words.peek() == '"') {
                // A quoted path may hold blanks (long host names).
                words.get();
                std::getline(words, first, '"');
                words >> second;
            } else {
                words >> first >> second;
            }
            target = nullptr;
            argsBlock = false;
            // Blocks of DOS bytes end their lines in CR LF; "lf" marks host text (LF only).
            lineEnd = second == "lf" || (kind != "file" && kind != "after" && first == "lf")
                          ? "\n" : "\r\n";
            if (kind == "args") {
                argsBlock = true;
                current->hasArgs = true;
            } else if (kind == "file") {
                current->files.push_back({first, ""});
                target = &current->files.back().content;
            } else if (kind == "dir") {
                current->directories.push_back(first);
            } else if (kind == "symlink") {
                current->symlinks.emplace_back(first, second);
            } else if (kind == "hardlink") {
                current->hardlinks.emplace_back(first, second);
            } else if (kind == "copy") {
                // With a single word the program keeps its own path as its name on C:.
                current->copies.emplace_back(first, second.empty() ? first : second);
            } else if (kind == "stdin") {
                current->hasStdin = true;
                target = &current->input;
                // Overrides the choice made above: lines of standard input end in LF whatever the
                // header says, and a case that needs a CR writes \r.
                lineEnd = "\n";
            } else if (kind == "stdout") {
                target = &current->expectedOut;
            } else if (kind == "stderr") {
                target = &current->expectedErr;
            } else if (kind == "exit") {
                current->expectedExit = std::atoi(first.c_str());
            } else if (kind == "after") {
                current->after.push_back({first, ""});
                target = &current->after.back().content;
            } else if (kind == "absent") {
                current->absent.push_back(first);
            } else if (kind == "file-size-limit") {
                current->fileSizeLimit = std::atol(first.c_str());
            } else if (kind == "timeout") {
                current->timeoutSeconds = std::atoi(first.c_str());
                current->timeoutExpected = second == "expected";
            } else {
                std::fprintf(stderr, "%s:%d: unknown block '%s'\n", fileName, lineNumber,
                             kind.c_str());
                return false;
            }
            continue;
        }
        if (argsBlock) {
            // The command line is the one line after the header, taken without decoding escapes.
            // Further lines of the block find neither argsBlock nor target set and are dropped.
            current->args = line;
            argsBlock = false;
        } else if (target) {
            *target += decodeLine(line, lineEnd);
        }
    }
    return true;
}

// Paths in blocks are relative to C:'s folder unless they begin with %ROOT%/.
std::string hostPath(const std::string& root, std::string path) {
    // Cases may write DOS paths: SUB\A.TXT becomes root/c/SUB/A.TXT, while %ROOT%/x becomes
    // root/x, beside the folder of C:.
    for (char& c : path)
        if (c == '\\') c = '/';
    if (path.rfind("%ROOT%/", 0) == 0) return root + "/" + path.substr(7);
    return root + "/c/" + path;
}

// Creates each folder that is followed by a slash, from the top down; the last component is left
// to the caller. The search starts at 1 to pass over the leading slash, and mkdir() failing on a
// folder that exists is expected.
void makeParents(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0755);
}

std::string substitute(std::string text, const std::string& root, const std::string& programs) {
    for (auto [key, value] : {std::pair<std::string, std::string>{"%ROOT%", root},
                              {"%PROGRAMS%", programs}}) {
        // The search goes on behind the inserted value, so a value that contained its own key
        // would not be replaced again without end.
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at))
            text.replace(at, key.size(), value), at += value.size();
    }
    return text;
}

// Returns false only when the file can't be opened; an empty file gives empty content and true, so
// a missing file and an empty one stay distinct.
bool readFile(const std::string& path, std::string& content) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    content = buffer.str();
    return true;
}

// Callback for nftw(): a nonzero result, here from a failed remove(), stops the walk.
int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    chmod(path, 0700);
    return remove(path);
}

// The initial exitCode of -1 remains if no pipes could be made, and no exit status can equal it.
struct RunResult {
    std::string out, err;
    int exitCode = -1;
    bool timedOut = false;
};

// Starts the shell in the folder of C:, feeds its input and gathers both outputs in one poll loop,
// so neither side can block the other on a full pipe.
RunResult run(const std::string& kelvash, const Case& c, const std::string& root,
              const std::string& programs) {
    std::vector<std::string> words;
    std::string args = substitute(c.args, root, programs);
    // Leading words that begin with "--" become arguments of their own; from the first other word
    // on, the rest is one argument with its blanks kept. "--a --b /C DIR X" gives "--a", "--b" and
    // "/C DIR X".
    size_t position = 0;
    while (position < args.size()) {
        size_t end = args.find(' ', position);
        std::string word = args.substr(position, end - position);
        if (word.rfind("--", 0) != 0) break;
        words.push_back(word);
        position = end == std::string::npos ? args.size() : end + 1;
    }
    if (position < args.size()) words.push_back(args.substr(position));

    int inPipe[2], outPipe[2], errPipe[2];
    if (pipe(inPipe) || pipe(outPipe) || pipe(errPipe)) return {};
    // Input that fits in the pipe is there, with its end, before the shell starts: whether
    // the shell sees the end before it prints its next prompt must not depend on how soon
    // this process is scheduled to close the pipe.
    size_t written = 0;
    if (!c.input.empty() && c.input.size() <= 65536) {
        fcntl(inPipe[1], F_SETPIPE_SZ, 65536);
        // Nobody reads yet, so a blocking write could hang here if the pipe did not get the size
        // asked for. What did not fit is sent by the poll loop.
        fcntl(inPipe[1], F_SETFL, O_NONBLOCK);
        ssize_t n = write(inPipe[1], c.input.data(), c.input.size());
        if (n > 0) written = size_t(n);
    }
    // The end too: the write side closed before the fork, not after it (the shell could
    // otherwise read its last line and look for more before this process closes its copy).
    int inFd = inPipe[1];
    // True for empty input as well, where both are 0: the shell then finds the end of input at
    // once.
    if (written == c.input.size()) {
        close(inFd);
        inFd = -1;
    }
    pid_t child = fork();
    if (child == 0) {
        dup2(inPipe[0], 0);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        // The originals must go once they are duplicated: a write side of the input pipe left open
        // in the child would keep it from ever seeing the end of its own input. inFd is -1 if it
        // was closed already.
        for (int fd : {inPipe[0], inFd, outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
            if (fd >= 0) close(fd);
        // A process group of its own lets one kill reach the programs the shell has started as
        // well.
        setpgid(0, 0);
        if (c.fileSizeLimit >= 0) {
            // Writes past the limit fail with EFBIG, as writes to a full disk do.
            struct rlimit limit = {rlim_t(c.fileSizeLimit), rlim_t(c.fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
            // By default this signal would end the process. An ignored signal stays ignored across
            // execv(), so the write returns its error instead.
            signal(SIGXFSZ, SIG_IGN);
        }
        if (chdir((root + "/c").c_str()) != 0) _exit(127);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(kelvash.c_str()));
        for (auto& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        execv(kelvash.c_str(), argv.data());
        // Reached only if execv() failed. _exit() leaves out the flushing of stdio buffers copied
        // from the parent, which would print pending reports twice.
        _exit(127);
    }
    // This process must give up its copies of the child's ends: while it held a write side of the
    // output pipes, read() would never report their end.
    close(inPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    // Writing to a shell that has already ended must return an error, which closes the input
    // below, and not kill the runner.
    signal(SIGPIPE, SIG_IGN);
    // Without this, a write larger than the room in the pipe would block while the shell itself
    // waits for its output to be read.
    if (inFd >= 0) fcntl(inFd, F_SETFL, O_NONBLOCK);

    RunResult result;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(c.timeoutSeconds);
    bool outOpen = true, errOpen = true;
    while (outOpen || errOpen) {
        pollfd fds[3];
        int count = 0;
        if (outOpen) fds[count++] = {outPipe[0], POLLIN, 0};
        if (errOpen) fds[count++] = {errPipe[0], POLLIN, 0};
        if (inFd >= 0) fds[count++] = {inFd, POLLOUT, 0};
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now()).count();
        // The time left is computed anew on each pass, so steady output does not extend the limit.
        if (left <= 0) {
            result.timedOut = true;
            // A negative number addresses the process group. The second call reaches the child
            // itself in case it has not yet run setpgid().
            kill(-child, SIGKILL);
            kill(child, SIGKILL);
            break;
        }
        if (poll(fds, nfds_t(count), int(left)) < 0) continue;
        for (int i = 0; i < count; ++i) {
            // Any event counts, not only POLLIN: a closed pipe may report just POLLHUP, and the
            // read that follows must then return 0 to mark it closed.
            if (!fds[i].revents) continue;
            if (fds[i].fd == inFd) {
                ssize_t n = write(inFd, c.input.data() + written, c.input.size() - written);
                if (n > 0) written += size_t(n);
                if (n < 0 || written == c.input.size()) {
                    close(inFd);
                    inFd = -1;
                }
                continue;
            }
            char buffer[65536];
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            bool isOut = fds[i].fd == outPipe[0];
            if (n <= 0) {
                (isOut ? outOpen : errOpen) = false;
            } else {
                (isOut ? result.out : result.err).append(buffer, size_t(n));
                // A run that prints without end (a permanent shell warning forever) is cut.
                if (result.out.size() + result.err.size() > (16u << 20)) {
                    result.timedOut = true;
                    kill(-child, SIGKILL);
                    kill(child, SIGKILL);
                }
            }
        }
    }
    if (inFd >= 0) close(inFd);
    close(outPipe[0]);
    close(errPipe[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) result.exitCode = 128 + WTERMSIG(status);
    return result;
}

void reportDifference(std::string& report, const char* what, const std::string& expected,
                      const std::string& actual) {
    report += std::string("  ") + what + " differs.\n  expected:\n" + escaped(expected) +
              "\n  actual:\n" + escaped(actual) + "\n";
}

// `--- copy %DOSPROGRAMS%/folder/NAME.EXE` takes a program from the folder of DOS programs
// by others (the runner's fourth argument).
const std::string OTHERS_PREFIX = "%DOSPROGRAMS%/";
// main() sets this before the first case runs; runCase() only reads it.
std::string othersFolder;

// Lays out a fresh folder, runs the shell in it and appends each difference to report, so one
// failing case shows all its mismatches at once. A setup step that fails ends the case before the
// run.
bool runCase(const std::string& kelvash, const Case& c, const std::string& programs,
             std::string& report) {
    char pattern[] = "/tmp/kelvash-case-XXXXXX";
    // mkdtemp() writes the chosen name over the X's, so pattern has to be a writable array.
    if (!mkdtemp(pattern)) {
        report = "  cannot make a temporary folder\n";
        return false;
    }
    std::string root = pattern;
    mkdir((root + "/c").c_str(), 0755);
    for (const auto& d : c.directories) {
        std::string path = hostPath(root, d);
        // The added slash makes makeParents() create the last folder too.
        makeParents(path + "/");
    }
    for (const auto& f : c.files) {
        std::string path = hostPath(root, f.path);
        makeParents(path);
        // The unnamed stream is destroyed at the end of the statement, so the file is written and
        // closed before the shell can open it.
        std::ofstream(path, std::ios::binary) << f.content;
    }
    for (const auto& [name, text] : c.symlinks) {
        std::string path = hostPath(root, name);
        makeParents(path);
        // The link text is used exactly as the case gives it, not mapped by hostPath(), so links
        // to nowhere can be made too.
        if (symlink(text.c_str(), path.c_str()) != 0) {
            report = "  cannot make the symlink " + name + "\n";
            return false;
        }
    }
    for (const auto& [name, existing] : c.hardlinks) {
        std::string path = hostPath(root, name);
        makeParents(path);
        // The existing name must be there already, which is why hard links are made after the
        // files; the copied programs come later still and can't be named here.
        if (link(hostPath(root, existing).c_str(), path.c_str()) != 0) {
            report = "  cannot make the hard link " + name + "\n";
            return false;
        }
    }
    for (const auto& [program, name] : c.copies) {
        std::string content;
        // Programs written by others come from their own folder, named by a path inside it.
        std::string source = program.rfind(OTHERS_PREFIX, 0) == 0
                                 ? othersFolder + "/" + program.substr(OTHERS_PREFIX.size())
                                 : programs + "/" + program;
        if (!readFile(source, content)) {
            report = "  missing DOS test program " + program + "\n";
            return false;
        }
        std::string path = hostPath(root, name);
        makeParents(path);
        std::ofstream(path, std::ios::binary) << content;
    }

    RunResult result = run(kelvash, c, root, programs);
    bool ok = true;
    if (result.timedOut && !c.timeoutExpected) {
        report += "  timed out after " + std::to_string(c.timeoutSeconds) + " s\n";
        ok = false;
    }
    if (c.timeoutExpected) {
        if (!result.timedOut) {
            report += "  expected to run until killed, but ended\n";
            ok = false;
        }
        // Where the run is cut off varies, so only the beginning must agree: an expected "ab"
        // accepts "abab" but not "a". The exit code is not checked in this branch.
        if (result.out.compare(0, c.expectedOut.size(), c.expectedOut) != 0) {
            reportDifference(report, "stdout prefix", c.expectedOut,
                             result.out.substr(0, c.expectedOut.size() + 200));
            ok = false;
        }
        if (result.err.compare(0, c.expectedErr.size(), c.expectedErr) != 0) {
            reportDifference(report, "stderr prefix", c.expectedErr,
                             result.err.substr(0, c.expectedErr.size() + 200));
            ok = false;
        }
    } else {
        if (result.out != c.expectedOut) {
            reportDifference(report, "stdout", c.expectedOut, result.out);
            ok = false;
        }
        if (result.err != c.expectedErr) {
            reportDifference(report, "stderr", c.expectedErr, result.err);
            ok = false;
        }
        // The code of a killed run says only that it was killed, and the timeout has been reported
        // above.
        if (!result.timedOut && result.exitCode != c.expectedExit) {
            report += "  exit code " + std::to_string(result.exitCode) + ", expected " +
                      std::to_string(c.expectedExit) + "\n";
            ok = false;
        }
    }
    for (const auto& f : c.after) {
        std::string content;
        if (!readFile(hostPath(root, f.path), content)) {
            report += "  file " + f.path + " is missing afterwards\n";
            ok = false;
        } else if (content != f.content) {
            reportDifference(report, ("file " + f.path).c_str(), f.content, content);
            ok = false;
        }
    }
    for (const auto& name : c.absent) {
        struct stat info;
        // lstat() looks at the name itself, so a symlink whose target is gone still counts as
        // existing.
        if (lstat(hostPath(root, name).c_str(), &info) == 0) {
            report += "  file " + name + " exists afterwards\n";
            ok = false;
        }
    }
    // FTW_DEPTH visits a folder after its contents, when remove() can succeed, and FTW_PHYS keeps
    // the walk from following symlinks out of the case's folder.
    nftw(root.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr,
                     "usage: transcript_runner KELVASH CASES_FILE PROGRAMS_DIR [OTHERS_DIR]\n");
        return 2;
    }
    // The child changes into the case's folder before execv(), where a relative path to the shell
    // would no longer lead to it. The case file is opened by this process and needs no such care.
    auto absolute = [](std::string path) {
        char cwd[4096];
        if (path[0] != '/' && getcwd(cwd, sizeof cwd)) path = std::string(cwd) + "/" + path;
        return path;
    };
    std::string kelvash = absolute(argv[1]);
    std::string programs = absolute(argv[3]);
    if (argc == 5) othersFolder = absolute(argv[4]);
    std::vector<Case> cases;
    // All cases are parsed before the first one runs, so a bad block header runs nothing and gives
    // 2; failed cases give 1.
    if (!parseCases(argv[2], cases)) return 2;
    int passed = 0, failed = 0;
    for (const auto& c : cases) {
        std::string report;
        if (runCase(kelvash, c, programs, report)) {
            ++passed;
        } else {
            ++failed;
            std::printf("FAIL %s:%d: %s\n%s", argv[2], c.line, c.name.c_str(), report.c_str());
        }
    }
    std::printf("%s: %d passed, %d failed\n", argv[2], passed, failed);
    return failed ? 1 : 0;
}
