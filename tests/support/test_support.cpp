#include "support/test_support.h"

#include "startup/log_file.h"

#include <atomic>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace test {

TempFolder::TempFolder() {
    static std::atomic<unsigned> counter{0};
    auto base = std::filesystem::temp_directory_path();
    for (;;) {
        path = base / ("zyn-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                       std::to_string(counter++));
        if (std::filesystem::create_directory(path)) {
            break;
        }
    }
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // Read-only entries made by a test would stop the removal.
    for (auto it = std::filesystem::recursive_directory_iterator(path, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    std::filesystem::remove_all(path, ignored);
}

CurrentDirectory::CurrentDirectory(const std::filesystem::path& folder)
    : previous(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
}

CurrentDirectory::~CurrentDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous, ignored);
}

void write_file(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) {
        throw std::runtime_error("cannot write " + file.string());
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

LogCapture::LogCapture() {
    close_log_file();
    open_log_file((folder.path / "zyn.x86.log").string(), "");
}

std::vector<std::string> LogCapture::lines_with(const std::string& text) {
    close_log_file();
    std::vector<std::string> found;
    std::istringstream lines(read_file(folder.path / "zyn.x86.log"));
    for (std::string line; std::getline(lines, line);) {
        if (line.find(text) != std::string::npos) {
            found.push_back(line);
        }
    }
    return found;
}

ProgramResult run_program(const std::string& command_line, const std::filesystem::path& folder,
                          DWORD timeout_ms) {
    ProgramResult result;
    // Standard handles on NUL, as a launcher gives them: Wine's C runtime
    // cannot reopen stdout in a program that has none.
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE nul = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             &inheritable, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = startup.hStdOutput = startup.hStdError = nul;
    PROCESS_INFORMATION process{};
    std::vector<char> command(command_line.begin(), command_line.end());
    command.push_back('\0');
    std::string directory = folder.string();
    BOOL started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS,
                                  nullptr, directory.c_str(), &startup, &process);
    CloseHandle(nul);
    if (!started) {
        return result;
    }
    result.started = true;
    if (WaitForSingleObject(process.hProcess, timeout_ms) == WAIT_TIMEOUT) {
        result.timed_out = true;
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, 5000);
    }
    GetExitCodeProcess(process.hProcess, &result.exit_code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return result;
}

}  // namespace test
