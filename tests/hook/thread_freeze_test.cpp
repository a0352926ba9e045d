#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <utility>

#include "code_pages.h"
#include "hook/hook_table.h"
#include "hook/thread_freeze.h"
#include "support/test_support.h"

// Where a thread ends when the moved function returns: ExitThread(eax).
extern "C" void zyn_test_exit_with_eax();
__asm__(".text\n"
        ".globl _zyn_test_exit_with_eax\n"
        "_zyn_test_exit_with_eax:\n"
        "\tpushl %eax\n"
        "\tcall *__imp__ExitThread@4\n");

namespace {

DWORD WINAPI never_runs(void*) { return 0; }

// A thread created suspended, whose registers the test sets.
struct ParkedThread {
    ParkedThread() { handle = CreateThread(nullptr, 0, never_runs, nullptr, CREATE_SUSPENDED, nullptr); }
    ~ParkedThread() {
        TerminateThread(handle, 0);
        CloseHandle(handle);
    }
    CONTEXT context() const {
        CONTEXT c{};
        c.ContextFlags = CONTEXT_CONTROL;
        GetThreadContext(handle, &c);
        return c;
    }
    void set_eip(std::uintptr_t eip, std::uintptr_t esp = 0) const {
        CONTEXT c = context();
        c.Eip = static_cast<DWORD>(eip);
        if (esp != 0) c.Esp = static_cast<DWORD>(esp);
        SetThreadContext(handle, &c);
    }
    std::uintptr_t eip() const { return context().Eip; }

    HANDLE handle;
};

// push ebp; mov ebp, esp; sub esp, 16 | mov eax, 42; mov esp, ebp; pop ebp; ret
// Moved pairs: (0, 0), (1, 1), (3, 3), (6, 6).
const char* PROLOGUE_FUNCTION = "55 8B EC 83 EC 10 B8 2A 00 00 00 8B E5 5D C3";
// lea eax, [ecx+1]; ret, with code after it and filler above: the hot-patch form.
const char* HOT_PATCH_FUNCTION = "8D 41 01 C3 8B FF 55";

int __attribute__((fastcall)) seven(int) { return 7; }
void* const DETOUR = reinterpret_cast<void*>(seven);

enum class Place { target, trampoline };

struct MoveCase {
    const char* name;
    bool hot_patch;
    bool on_before;      // the hook's state when the thread is parked
    HookStatus (*operation)(void*);
    bool all;            // through all_hooks
    Place from;
    int from_offset;
    Place to;
    int to_offset;
};

const MoveCase MOVE_CASES[] = {
    {"enable: at the first instruction", false, false, hook_enable, false, Place::target, 0, Place::trampoline, 0},
    {"enable: at target + 1 (55 8B EC)", false, false, hook_enable, false, Place::target, 1, Place::trampoline, 1},
    {"enable: at the third instruction", false, false, hook_enable, false, Place::target, 3, Place::trampoline, 3},
    {"enable: behind the moved instructions", false, false, hook_enable, false, Place::target, 6, Place::trampoline, 6},
    {"enable: further on, stays", false, false, hook_enable, false, Place::target, 7, Place::target, 7},
    {"enable all: at target + 1", false, false, hook_enable, true, Place::target, 1, Place::trampoline, 1},
    {"disable: in the trampoline", false, true, hook_disable, false, Place::trampoline, 1, Place::target, 1},
    {"disable: at the jump back", false, true, hook_disable, false, Place::trampoline, 6, Place::target, 6},
    {"disable: not an instruction start, stays", false, true, hook_disable, false, Place::trampoline, 2, Place::trampoline, 2},
    {"disable all: in the trampoline", false, true, hook_disable, true, Place::trampoline, 3, Place::target, 3},
    {"hot patch, enable: at the target", true, false, hook_enable, false, Place::target, 0, Place::trampoline, 0},
    {"hot patch, disable: on the jump above", true, true, hook_disable, false, Place::target, -5, Place::target, 0},
    {"hot patch, disable all: on the jump above", true, true, hook_disable, true, Place::target, -5, Place::target, 0},
};

TEST(ThreadFreeze, MovesAThreadStandingAtAMovedInstruction) {
    ASSERT_EQ(hook_engine_init(), hook_ok);
    test::CodePages page;
    std::memset(page.base, 0x90, page.size);
    std::uint8_t* functions[2] = {test::put(page.base + 0x40, test::hex(PROLOGUE_FUNCTION)),
                                  test::put(page.base + 0x80, test::hex(HOT_PATCH_FUNCTION))};
    void* trampolines[2];
    for (int i = 0; i < 2; ++i) ASSERT_EQ(hook_create(functions[i], DETOUR, &trampolines[i]), hook_ok);
    ASSERT_TRUE(hook_table.entries[1].patch_above);

    for (const MoveCase& c : MOVE_CASES) {
        SCOPED_TRACE(c.name);
        void* target = functions[c.hot_patch];
        auto place = [&](Place p) {
            return static_cast<std::uint8_t*>(p == Place::target ? target : trampolines[c.hot_patch]);
        };
        if (c.on_before) {
            hook_enable(target);
        } else {
            hook_disable(target);
        }
        ParkedThread thread;
        thread.set_eip(reinterpret_cast<std::uintptr_t>(place(c.from) + c.from_offset));
        ASSERT_EQ(c.operation(c.all ? all_hooks : target), hook_ok);
        EXPECT_EQ(thread.eip(), reinterpret_cast<std::uintptr_t>(place(c.to) + c.to_offset));
        DWORD count = SuspendThread(thread.handle);
        EXPECT_EQ(count, 1u) << "the thread is left as suspended as it was";
        ResumeThread(thread.handle);
    }
}

// A thread parked in PROLOGUE_FUNCTION or its trampoline, one instruction on
// (push ebp has run): its stack holds the saved ebp and a return address that
// ends the thread with the function's result.
void park_after_push(ParkedThread& thread, void* function) {
    auto* stack = reinterpret_cast<std::uint32_t*>(thread.context().Esp) - 2;
    stack[0] = 0;
    stack[1] = reinterpret_cast<std::uint32_t>(&zyn_test_exit_with_eax);
    thread.set_eip(reinterpret_cast<std::uintptr_t>(function) + 1,
                   reinterpret_cast<std::uintptr_t>(stack));
}

// Resumes the thread and gives its exit code; a thread that resumed inside a
// jump's bytes never gets to 42.
DWORD finish(ParkedThread& thread) {
    ResumeThread(thread.handle);
    if (WaitForSingleObject(thread.handle, 10000) != WAIT_OBJECT_0) return 0;
    DWORD code = 0;
    GetExitCodeThread(thread.handle, &code);
    return code;
}

TEST(ThreadFreeze, AThreadMovedIntoTheTrampolineFinishesTheFunction) {
    ASSERT_EQ(hook_engine_init(), hook_ok);
    test::CodePages page;
    std::memset(page.base, 0x90, page.size);
    std::uint8_t* target = test::put(page.base + 0x40, test::hex(PROLOGUE_FUNCTION));
    void* trampoline = nullptr;
    ASSERT_EQ(hook_create(target, DETOUR, &trampoline), hook_ok);

    ParkedThread thread;
    park_after_push(thread, target);
    ASSERT_EQ(hook_enable(target), hook_ok);
    EXPECT_EQ(thread.eip(), reinterpret_cast<std::uintptr_t>(trampoline) + 1);
    EXPECT_EQ(finish(thread), 42u);
}

// Code in a shared memory section whose view can be swapped, at the same
// address, for a read-only one: a hook placed while it was writable can then
// no longer be written.
struct CodeThatTurnsReadOnly {
    CodeThatTurnsReadOnly() {
        section = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_EXECUTE_READWRITE, 0, 4096,
                                     nullptr);
        base = static_cast<std::uint8_t*>(
            MapViewOfFile(section, FILE_MAP_WRITE | FILE_MAP_EXECUTE, 0, 0, 4096));
        if (base) std::memset(base, 0x90, 4096);
    }
    ~CodeThatTurnsReadOnly() {
        UnmapViewOfFile(base);
        CloseHandle(section);
    }
    bool turn_read_only() {
        UnmapViewOfFile(base);
        void* again = MapViewOfFileEx(section, FILE_MAP_READ | FILE_MAP_EXECUTE, 0, 0, 4096, base);
        DWORD old;
        return again == base && !VirtualProtect(base, 5, PAGE_EXECUTE_READWRITE, &old);
    }

    HANDLE section;
    std::uint8_t* base;
};

struct FailedDisableCase {
    const char* name;
    bool all;                   // disable-all rather than the one hook
    bool writable_hook_first;   // disable-all: the hook that can be written comes first
};

void PrintTo(const FailedDisableCase& c, std::ostream* out) { *out << c.name; }

class FailedDisable : public testing::TestWithParam<FailedDisableCase> {};

TEST_P(FailedDisable, LeavesEveryThreadWhereItCanStillRun) {
    const FailedDisableCase& c = GetParam();
    ASSERT_EQ(hook_engine_init(), hook_ok);
    test::CodePages page;
    std::memset(page.base, 0x90, page.size);
    CodeThatTurnsReadOnly stuck;
    ASSERT_NE(stuck.base, nullptr);
    std::uint8_t* writable_target = test::put(page.base + 0x40, test::hex(PROLOGUE_FUNCTION));
    std::uint8_t* stuck_target = test::put(stuck.base + 0x40, test::hex(PROLOGUE_FUNCTION));

    std::uint8_t* order[2] = {stuck_target, writable_target};
    if (c.writable_hook_first) std::swap(order[0], order[1]);
    void* trampolines[2];
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(hook_create(order[i], DETOUR, &trampolines[i]), hook_ok);
    }
    ASSERT_EQ(hook_enable(all_hooks), hook_ok);
    ASSERT_TRUE(stuck.turn_read_only()) << "the platform lets a read-only view become writable";
    const int writable = c.writable_hook_first ? 0 : 1;
    const int stuck_index = 1 - writable;

    ParkedThread in_writable, in_stuck;
    park_after_push(in_writable, trampolines[writable]);
    park_after_push(in_stuck, trampolines[stuck_index]);

    EXPECT_EQ(hook_disable(c.all ? all_hooks : stuck_target), protect_failed);
    EXPECT_TRUE(hook_table.entries[stuck_index].enabled);
    EXPECT_EQ(stuck_target[0], 0xE9) << "the jump stays";
    EXPECT_EQ(in_stuck.eip(), reinterpret_cast<std::uintptr_t>(trampolines[stuck_index]) + 1)
        << "moved back into a target that still holds the jump";
    // The writable hook is restored only when disable-all reaches it before
    // the failing one; its thread follows it back into the target then.
    const bool restored = c.all && c.writable_hook_first;
    EXPECT_EQ(hook_table.entries[writable].enabled, !restored);
    EXPECT_EQ(in_writable.eip(), restored ? reinterpret_cast<std::uintptr_t>(writable_target) + 1
                                          : reinterpret_cast<std::uintptr_t>(trampolines[writable]) + 1);

    EXPECT_EQ(finish(in_stuck), 42u);
    EXPECT_EQ(finish(in_writable), 42u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedDisable,
    testing::Values(FailedDisableCase{"OneHook", false, false},
                    FailedDisableCase{"AllHooksFailingFirst", true, false},
                    FailedDisableCase{"AllHooksFailingSecond", true, true}),
    [](const testing::TestParamInfo<FailedDisableCase>& info) { return info.param.name; });

std::atomic<bool> stop{false};
std::atomic<long> ticks{0};
DWORD WINAPI ticking(void*) {
    while (!stop) {
        ++ticks;
        Sleep(1);
    }
    return 0;
}

TEST(ThreadFreeze, AFailedProtectionChangeLeavesTheHookOffAndTheThreadsRunning) {
    ASSERT_EQ(hook_engine_init(), hook_ok);
    // Code in a read-only file mapping: its protection cannot gain write.
    test::TempFolder folder;
    std::vector<std::uint8_t> code = test::hex("8B FF 55 8B EC 5D C3");
    test::write_file(folder.path / "code.bin", std::string(code.begin(), code.end()) + std::string(4096, '\xCC'));
    HANDLE file = CreateFileW((folder.path / "code.bin").c_str(), GENERIC_READ | GENERIC_EXECUTE,
                              FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_EXECUTE_READ, 0, 0, nullptr);
    ASSERT_NE(mapping, nullptr);
    void* target = MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_EXECUTE, 0, 0, 0);
    ASSERT_NE(target, nullptr);
    DWORD old;
    ASSERT_FALSE(VirtualProtect(target, 5, PAGE_EXECUTE_READWRITE, &old))
        << "the platform lets a read-only mapping become writable";

    ASSERT_EQ(hook_create(target, DETOUR, nullptr), hook_ok);
    HANDLE worker = CreateThread(nullptr, 0, ticking, nullptr, 0, nullptr);
    while (ticks < 3) Sleep(1);
    EXPECT_EQ(hook_enable(target), protect_failed);
    EXPECT_EQ(hook_enable(all_hooks), protect_failed);
    EXPECT_FALSE(hook_table.entries[0].enabled);
    EXPECT_EQ(static_cast<std::uint8_t*>(target)[0], 0x8B);
    long seen = ticks;
    for (int i = 0; i < 1000 && ticks < seen + 3; ++i) Sleep(5);
    EXPECT_GE(ticks, seen + 3) << "the worker was left suspended";
    stop = true;
    WaitForSingleObject(worker, 10000);
    CloseHandle(worker);
    UnmapViewOfFile(target);
    CloseHandle(mapping);
    CloseHandle(file);
}

}  // namespace
