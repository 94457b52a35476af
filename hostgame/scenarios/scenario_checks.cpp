/*
 * Helpers shared by the scenarios: a check counter that prints each result, comparisons of the
 * plug-in's log and Output log file against expected lines, fresh per-scenario folders and plug-in
 * copies under the program's own folder, and ways to run this same program again as child
 * processes. ScenarioChecks collects failures across all the checks of one scenario, and its exit
 * code is nonzero once any check failed. The child-process helpers all go through startProgram,
 * and each of them closes every handle it opens except the one startSelf hands back.
 */
#include "hostgame/scenarios/scenario_checks.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

namespace HostGame {

// Each check prints one line as it runs, so the output shows which checks held and which failed.
void ScenarioChecks::check(bool held, const std::string& what) {
    std::printf("%s: %s\n", held ? "ok" : "FAILED", what.c_str());
    // The count only grows. exitCode turns any nonzero count into 1.
    if (!held) ++m_failures;
}

void ScenarioChecks::checkLog(const std::vector<std::string>& actual,
                              const std::vector<std::string>& expected) {
    // Lines are compared in order and count, so one missing, extra or reordered line fails the
    // check.
    bool same = actual == expected;
    check(same, "host log is exactly the expected lines");
    if (!same) {
        // Both lists are printed in full on a mismatch so they can be compared by eye.
        for (const auto& line : actual) std::printf("  got:      %s\n", line.c_str());
        for (const auto& line : expected) std::printf("  expected: %s\n", line.c_str());
    }
}

std::vector<std::string> outputLogLines(ScenarioChecks& checks, const std::filesystem::path& file) {
    std::ifstream in(file);  // text mode: the lines end in CR LF
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // The start line must end with this process's id, so an Output log left by another process
    // does not count as this game's log.
    const std::string process = " 进程 " + std::to_string(GetCurrentProcessId()) + " ====";
    const bool started = !lines.empty() && lines.front().starts_with("==== 游戏启动 ") &&
                         lines.front().ends_with(process);
    checks.check(in.eof() && started, "the Output log file starts with this game's start line");
    // When the start line does not match, the lines come back unstripped. A later exact comparison
    // in checkOutputLog then fails too.
    if (!started) {
        for (const auto& line : lines) std::printf("  got:      %s\n", line.c_str());
        return lines;
    }
    // The start line is dropped. For example, the lines {start line, "a", "b"} become {"a", "b"}.
    return std::vector<std::string>(lines.begin() + 1, lines.end());
}

void checkOutputLog(ScenarioChecks& checks, const std::filesystem::path& file,
                    const std::vector<std::string>& expected) {
    const std::vector<std::string> lines = outputLogLines(checks, file);
    checks.check(lines == expected, "the Output log file holds exactly the " +
                                        std::to_string(expected.size()) + " expected lines");
    if (lines != expected) {
        for (const auto& line : lines) std::printf("  got:      %s\n", line.c_str());
        for (const auto& line : expected) std::printf("  expected: %s\n", line.c_str());
    }
}

namespace {

std::filesystem::path thisProgram() {
    wchar_t path[MAX_PATH];
    // With a null module handle this asks for the path of the running executable.
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

}  // namespace

std::filesystem::path programFolder() { return thisProgram().parent_path(); }

void enterScenarioWorkingDirectory(const std::string& scenario) {
    const auto folder = programFolder() / "scenario-work" / scenario;
    // Whatever an earlier run left in the folder is removed first, so the scenario starts from an
    // empty directory.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // This changes the working directory of the whole process, so relative paths used afterwards
    // resolve inside the scenario's folder.
    std::filesystem::current_path(folder);
}

std::filesystem::path freshPluginCopy(const std::string& scenario) {
    const auto folder = programFolder() / "scenarios" / scenario;
    // The folder is cleared first because copy_file, with its default options, fails when the
    // target file already exists.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(programFolder() / "Vellox.dll", folder / "Vellox.dll");
    return folder / "Vellox.dll";
}

namespace {

// The program with the arguments; null when it could not start.
HANDLE startProgram(const std::filesystem::path& program, const std::wstring& arguments) {
    // The program's quoted path is repeated as the first word of the command line, ahead of the
    // arguments.
    std::wstring commandLine = L"\"" + program.wstring() + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command-line buffer, which is why a writable wstring's
    // data() is passed.
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process)) {
        return nullptr;
    }
    // Only the process handle is kept. The thread handle is closed at once so it does not stay
    // open.
    CloseHandle(process.hThread);
    return process.hProcess;
}

int exitCodeOf(HANDLE process) {
    DWORD code = 0;
    // The code is only the final exit code once the process has ended. Both callers wait for that
    // first.
    GetExitCodeProcess(process, &code);
    return static_cast<int>(code);
}

}  // namespace

HANDLE startSelf(const std::wstring& arguments) { return startProgram(thisProgram(), arguments); }

int runSelf(const std::wstring& arguments) { return runProgram(thisProgram(), arguments); }

int runProgram(const std::filesystem::path& program, const std::wstring& arguments) {
    const HANDLE process = startProgram(program, arguments);
    if (process == nullptr) return -1;
    WaitForSingleObject(process, INFINITE);
    const int code = exitCodeOf(process);
    CloseHandle(process);
    return code;
}

// A single deadline covers all the processes, not each one separately.
std::vector<int> runSelvesAtOnce(const std::vector<std::wstring>& argumentLines,
                                 std::chrono::milliseconds deadline) {
    std::vector<HANDLE> processes;
    for (const std::wstring& arguments : argumentLines) {
        // Every process starts before any wait, so they all run at the same time. A failed start
        // stays in the list as a null entry, which keeps each code at the same index as its
        // argument line.
        processes.push_back(startProgram(thisProgram(), arguments));
    }
    const auto limit = std::chrono::steady_clock::now() + deadline;
    std::vector<int> codes;
    for (const HANDLE process : processes) {
        if (process == nullptr) {
            codes.push_back(-1);
            continue;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            limit - std::chrono::steady_clock::now());
        // The remaining time is clamped at zero because a negative count cast to DWORD would
        // become a huge wait. For example, with a 1000 ms deadline and a first process that takes
        // 600 ms, the second waits about 400 ms. Once the deadline has passed, a process still
        // running gets a zero wait and is ended.
        const DWORD wait = static_cast<DWORD>(std::max<long long>(left.count(), 0));
        if (WaitForSingleObject(process, wait) == WAIT_OBJECT_0) {
            codes.push_back(exitCodeOf(process));
        } else {
            TerminateProcess(process, kEndedAtDeadline);
            // After TerminateProcess, the code waits until the process has actually gone before
            // closing its handle.
            WaitForSingleObject(process, INFINITE);
            codes.push_back(kEndedAtDeadline);
        }
        CloseHandle(process);
    }
    return codes;
}

int runStartupInNewProcess(const std::filesystem::path& dll) {
    return runSelf(L"--startup \"" + dll.wstring() + L"\"");
}

std::filesystem::path cacheFileOf(const std::filesystem::path& dll) {
    // For example, ".../Vellox.dll" becomes ".../Vellox.dll.cache", because only the final ".dll"
    // is replaced.
    return std::filesystem::path(dll).replace_extension(".dll.cache");
}

// The failure scenarios take leading parts of these nine lines as the expected log up to the step
// that fails.
const std::vector<std::string> kStartupLog = {
    "Initializing KV9 lua bridge",
    "Retrieving cache",
    "Completing initialization",
    "Finding Game WB <ThisPlayer> global variable",
    "Extending range limits",
    "Hooking functions",
    "Loading plugins",
    "loading internal lua plugin: KV9RudiVeruvPlugin",
    "lua plugin KV9RudiVeruvPlugin loaded"};

}  // namespace HostGame
