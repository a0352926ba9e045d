/*
 * Checks run_guarded with bodies that return, fault or throw, each on a thread of its own, because
 * the handler used here ends the thread it runs on. The filter notes what it saw in the GuardRun
 * that current_run points to, and the thread's exit code tells which way the guard was left: 0
 * after a normal return, 0xDECEA5ED through the handler.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <stdexcept>
#include <string>

#include "startup/startup_guard.h"

namespace {

struct GuardRun {
    int body_ends = 0;
    int filter_calls = 0;
    DWORD code = 0;
    std::string thrown_text;
    bool had_context = false;
};

// The filter gets nothing but the exception pointers, so it finds its record here. Set it before
// the thread starts; the record lives on the test's stack.
GuardRun* current_run = nullptr;

LONG recording_filter(EXCEPTION_POINTERS* pointers) {
    ++current_run->filter_calls;
    current_run->code = pointers->ExceptionRecord->ExceptionCode;
    current_run->had_context = pointers->ContextRecord != nullptr;
    // Only with this code is the first parameter taken as a pointer to the error's text, which is
    // copied at once.
    if (current_run->code == THROWN_ERROR_CODE) {
        current_run->thrown_text =
            reinterpret_cast<const char*>(pointers->ExceptionRecord->ExceptionInformation[0]);
    }
    // Makes the guard go on to its handler instead of searching further.
    return EXCEPTION_EXECUTE_HANDLER;
}

void exiting_handler(void*) { ExitThread(0xDECEA5ED); }

void body_that_returns(void*) { ++current_run->body_ends; }
// The volatile write cannot be optimised away, so the line after it is reached only if no fault
// came.
void body_that_faults(void*) {
    *static_cast<volatile int*>(nullptr) = 1;
    ++current_run->body_ends;
}
void body_that_throws(void*) {
    throw std::runtime_error("exists: SPEED.exe");
}

// The thread's one parameter carries the body itself. The return is reached only when the handler
// did not run.
DWORD WINAPI guarded_thread(LPVOID body) {
    run_guarded(reinterpret_cast<GuardedBody>(body), nullptr, recording_filter, exiting_handler);
    return 0;
}

// Runs the guard on a thread of its own, as the start-up does, and gives that
// thread's exit code.
DWORD run_on_thread(GuardedBody body) {
    HANDLE thread =
        CreateThread(nullptr, 0, guarded_thread, reinterpret_cast<void*>(body), 0, nullptr);
    // Waiting first means the record is complete when the test reads it.
    EXPECT_EQ(WaitForSingleObject(thread, 30000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    CloseHandle(thread);
    return code;
}

TEST(StartupGuard, ABodyThatReturnsRunsNeitherFilterNorHandler) {
    GuardRun run;
    current_run = &run;
    EXPECT_EQ(run_on_thread(body_that_returns), 0u);
    EXPECT_EQ(run.body_ends, 1);
    EXPECT_EQ(run.filter_calls, 0);
}

TEST(StartupGuard, AFaultReachesTheFilterAndTheHandlerEndsTheThread) {
    GuardRun run;
    current_run = &run;
    EXPECT_EQ(run_on_thread(body_that_faults), 0xDECEA5EDu);
    EXPECT_EQ(run.body_ends, 0);
    EXPECT_EQ(run.filter_calls, 1);
    EXPECT_TRUE(run.had_context);
}

TEST(StartupGuard, AThrownErrorReachesTheFilterWithItsText) {
    GuardRun run;
    current_run = &run;
    EXPECT_EQ(run_on_thread(body_that_throws), 0xDECEA5EDu);
    EXPECT_EQ(run.filter_calls, 1);
    EXPECT_EQ(run.code, THROWN_ERROR_CODE);
    EXPECT_EQ(run.thrown_text, "exists: SPEED.exe");
}

}  // namespace
