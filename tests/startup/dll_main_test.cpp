/*
 * Calls DllMain directly with reasons other than process attach and checks that it returns FALSE,
 * leaves module_handle null and does not change the process's thread count.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>

#include "startup/startup.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);

namespace {

int thread_count() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    int count = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        // A thread snapshot covers the whole system whatever process id is passed, so only the
        // entries owned by this process are counted.
        count += entry.th32OwnerProcessID == GetCurrentProcessId();
        entry.dwSize = sizeof entry;
    }
    CloseHandle(snapshot);
    return count;
}

TEST(DllMain, AnswersZeroAndStartsNothingForEveryOtherNotification) {
    const int threads = thread_count();
    for (DWORD reason : {DWORD{DLL_THREAD_ATTACH}, DWORD{DLL_THREAD_DETACH}, DWORD{DLL_PROCESS_DETACH}, DWORD{7}}) {
        EXPECT_EQ(DllMain(GetModuleHandleA(nullptr), reason, nullptr), FALSE) << reason;
    }
    EXPECT_EQ(module_handle, nullptr);
    EXPECT_EQ(thread_count(), threads);
}

}  // namespace
