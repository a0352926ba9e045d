#include "host_desktop.h"

#include <windows.h>

#include <cstring>
#include <string>

#include "host_report.h"

bool run_on_own_desktop(int& exit_code) {
    char desktop_name[64] = {};
    if (GetUserObjectInformationA(GetThreadDesktop(GetCurrentThreadId()), UOI_NAME,
                                  desktop_name, sizeof desktop_name - 1, nullptr) &&
        std::strcmp(desktop_name, "Default") != 0) {
        add_report({"desktop", desktop_name});
    }
    if (GetEnvironmentVariableA("ZYN_HOST_DESKTOP", nullptr, 0) == 0) {
        return false;
    }
    SetEnvironmentVariableA("ZYN_HOST_DESKTOP", nullptr);  // the run on it is the game
    std::string name = "zyn-host-" + std::to_string(GetCurrentProcessId());
    HDESK desktop = CreateDesktopA(name.c_str(), nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    // Wine gives a new process's later threads the desktop of the thread that
    // made it, whatever its start-up information names: the plug-in's threads
    // too must find the game's window on this desktop.
    if (!desktop || !SetThreadDesktop(desktop)) {
        fail(3, "cannot make a desktop (" + std::to_string(GetLastError()) + ")");
    }
    // The run ends with this process, however this one ends.
    HANDLE job = CreateJobObjectA(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!job || !SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits,
                                         sizeof limits)) {
        fail(3, "cannot make a job for the run on the desktop");
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.lpDesktop = name.data();
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION run{};
    std::string command = GetCommandLineA();
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED,
                        nullptr, nullptr, &startup, &run)) {
        fail(3, "cannot start the host on its desktop (" + std::to_string(GetLastError()) + ")");
    }
    AssignProcessToJobObject(job, run.hProcess);
    ResumeThread(run.hThread);
    WaitForSingleObject(run.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(run.hProcess, &code);
    CloseHandle(run.hThread);
    CloseHandle(run.hProcess);
    CloseDesktop(desktop);
    exit_code = static_cast<int>(code);
    return true;
}
