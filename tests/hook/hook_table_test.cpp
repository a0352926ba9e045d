#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "code_pages.h"
#include "hook/code_memory.h"
#include "hook/hook_table.h"
#include "support/test_support.h"

namespace {

using Function = int(__attribute__((fastcall)) *)(int);

// The detour of the function hooks: the original's answer plus 1000.
Function current_original = nullptr;
int __attribute__((fastcall)) plus_1000(int x) { return current_original(x) + 1000; }

void* as_code(Function f) { return reinterpret_cast<void*>(f); }

// Functions of the shapes a hook meets, taking their argument in ecx.
struct FunctionCase {
    const char* name;
    const char* above;  // the 5 bytes above the function
    const char* code;
    bool patch_above;
};

// At offset 0x100 of the page: mov eax, 42; ret.
const FunctionCase FUNCTION_CASES[] = {
    {"push ebp; mov ebp, esp; lea eax, [ecx+5]", "CC CC CC CC CC", "55 8B EC 8D 41 05 5D C3",
     false},
    {"leading call (eax = 42), then add eax, ecx", "CC CC CC CC CC",
     "E8 BB 00 00 00 01 C8 C3", false},  // call 0x100
    {"short conditional: 2 for 0, else 1", "CC CC CC CC CC",
     "85 C9 74 06 B8 01 00 00 00 C3 B8 02 00 00 00 C3", false},
    {"mov edi, edi hot-patch prologue, filler above", "CC CC CC CC CC",
     "8B FF 55 8B EC 8D 04 09 5D C3", false},
    {"tiny: lea eax, [ecx+1]; ret, filler after", "F4 F4 F4 F4 F4", "8D 41 01 C3 CC CC CC CC",
     false},
    {"tiny with code after: hot-patch form", "90 90 90 90 90", "8D 41 01 C3 8B FF 55 8B EC",
     true},
    // Its jump above leads to offset 0x100, that program's detour; the
    // function's code after the short jump is its trampoline's.
    {"hot-patched by another program's hook", "E9 C0 00 00 00", "EB F9 55 8B EC 8D 41 05 5D C3",
     true},
};

const int ARGUMENTS[] = {0, 1, 7, -3};

TEST(HookEngine, RunsTheOriginalThroughTheTrampolineForEachPrologue) {
    ASSERT_EQ(hook_engine_init(), hook_ok);
    // Hooks stay for the life of the process: one page per case.
    test::CodePages pages(std::size(FUNCTION_CASES));
    std::memset(pages.base, 0xF4, pages.size);
    std::size_t index = 0;
    for (const FunctionCase& c : FUNCTION_CASES) {
        SCOPED_TRACE(c.name);
        std::uint8_t* page = pages.page(index++);
        test::put(page + 0x100, test::hex("B8 2A 00 00 00 C3"));
        std::uint8_t* target = page + 0x40;
        test::put(target - 5, test::hex(c.above));
        test::put(target, test::hex(c.code));
        auto function = reinterpret_cast<Function>(target);
        std::vector<int> unhooked;
        for (int x : ARGUMENTS) unhooked.push_back(function(x));
        std::vector<std::uint8_t> before(target - 5, target + 8);

        void* original = nullptr;
        ASSERT_EQ(hook_create(target, as_code(plus_1000), &original), hook_ok);
        current_original = reinterpret_cast<Function>(original);
        EXPECT_EQ(hook_table.entries[hook_table.count - 1].patch_above, c.patch_above);
        for (std::size_t i = 0; i < std::size(ARGUMENTS); ++i) {
            EXPECT_EQ(current_original(ARGUMENTS[i]), unhooked[i]) << "through the trampoline";
        }

        ASSERT_EQ(hook_enable(target), hook_ok);
        for (std::size_t i = 0; i < std::size(ARGUMENTS); ++i) {
            EXPECT_EQ(function(ARGUMENTS[i]), unhooked[i] + 1000) << "hooked";
        }
        std::uint8_t* jump = c.patch_above ? target - 5 : target;
        EXPECT_EQ(jump[0], 0xE9);
        std::int32_t displacement;
        std::memcpy(&displacement, jump + 1, 4);
        EXPECT_EQ(jump + 5 + displacement, reinterpret_cast<std::uint8_t*>(plus_1000));
        if (c.patch_above) {
            EXPECT_EQ(target[0], 0xEB);
            EXPECT_EQ(target[1], 0xF9);
        }

        ASSERT_EQ(hook_disable(target), hook_ok);
        EXPECT_EQ(std::vector<std::uint8_t>(target - 5, target + 8), before) << "bytes restored";
        for (std::size_t i = 0; i < std::size(ARGUMENTS); ++i) {
            EXPECT_EQ(function(ARGUMENTS[i]), unhooked[i]) << "unhooked again";
        }
    }
}

int __attribute__((fastcall)) forty_two(int) { return 42; }

TEST(HookEngine, AnswersEachOperationWithItsStatus) {
    test::CodePages page;
    std::memset(page.base, 0xCC, page.size);
    std::uint8_t* a = test::put(page.base + 0x10, test::hex("8B FF 55 8B EC 5D C3"));
    std::uint8_t* b = test::put(page.base + 0x30, test::hex("8B FF 55 8B EC 5D C3"));
    std::uint8_t* unmovable = test::put(page.base + 0x50, test::hex("C3 8B FF"));
    test::CodePages data(1, PAGE_READWRITE);
    void* detour = as_code(forty_two);

    EXPECT_EQ(hook_create(a, detour, nullptr), engine_not_up);
    EXPECT_EQ(hook_enable(a), engine_not_up);
    EXPECT_EQ(hook_disable(all_hooks), engine_not_up);

    ASSERT_EQ(hook_engine_init(), hook_ok);
    HANDLE heap = engine_heap;
    EXPECT_EQ(hook_engine_init(), engine_already_up);
    EXPECT_EQ(engine_heap, heap);

    EXPECT_EQ(hook_create(data.base, detour, nullptr), not_executable);
    EXPECT_EQ(hook_create(a, data.base, nullptr), not_executable);
    EXPECT_EQ(hook_create(unmovable, detour, nullptr), cannot_relocate);
    EXPECT_EQ(code_blocks, nullptr) << "the slot of a failed creation is given back";
    EXPECT_EQ(hook_table.count, 0u);

    void* original = nullptr;
    ASSERT_EQ(hook_create(a, detour, &original), hook_ok);
    EXPECT_NE(original, nullptr);
    void* second = nullptr;
    EXPECT_EQ(hook_create(a, as_code(plus_1000), &second), hook_exists);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(hook_table.entries[0].detour, detour) << "the first hook is untouched";
    EXPECT_EQ(hook_create(b, detour, nullptr), hook_ok) << "the trampoline's address is optional";

    EXPECT_EQ(hook_enable(unmovable), hook_missing);
    EXPECT_EQ(hook_disable(unmovable), hook_missing);
    EXPECT_EQ(hook_disable(a), hook_already_off);
    EXPECT_EQ(hook_enable(a), hook_ok);
    EXPECT_EQ(hook_enable(a), hook_already_on);
    EXPECT_EQ(reinterpret_cast<Function>(a)(0), 42);
    EXPECT_EQ(hook_enable(all_hooks), hook_ok);
    EXPECT_TRUE(hook_table.entries[1].enabled);
    EXPECT_EQ(hook_disable(all_hooks), hook_ok);
    EXPECT_FALSE(hook_table.entries[0].enabled);
    EXPECT_FALSE(hook_table.entries[1].enabled);
    EXPECT_EQ(hook_disable(a), hook_already_off);
    EXPECT_EQ(hook_disable(all_hooks), hook_ok) << "nothing left to change";
}

// The detour of the put-back test, through the trampoline the engine keeps
// up to date in `kept_original`.
void* kept_original = nullptr;
int __attribute__((fastcall)) plus_2000(int x) {
    return reinterpret_cast<Function>(kept_original)(x) + 2000;
}

// Another program hooked the function before us (a jump to its own detour at
// the function's start), and later unhooks it by putting back the bytes it
// had saved: the function's own code. Our jump is put back over that code;
// but never over a jump that stands there instead, another hook's, placed
// after ours: its trampoline may lead to our detour.
TEST(HookEngine, AHookWhoseJumpAnotherProgramWroteOverWithTheFunctionsCodeIsPutBack) {
    ASSERT_EQ(hook_engine_init(), hook_ok);
    test::CodePages page;
    std::memset(page.base, 0xCC, page.size);
    test::put(page.base + 0x100, test::hex("B8 2A 00 00 00 C3"));  // its detour: 42
    std::uint8_t* target = test::put(page.base + 0x40, test::hex("55 8B EC 8D 41 05 5D C3"));
    const auto function = reinterpret_cast<Function>(target);
    const std::vector<std::uint8_t> own_code(target, target + 5);
    const std::vector<std::uint8_t> its_jump = test::hex("E9 BB 00 00 00");  // to 0x100

    test::put(target, its_jump);
    ASSERT_EQ(hook_create(target, as_code(plus_2000), &kept_original), hook_ok);
    ASSERT_EQ(hook_enable(target), hook_ok);
    EXPECT_EQ(function(1), 2042) << "ours, then the other's";
    EXPECT_TRUE(hook_in_place(target, as_code(plus_2000)));
    EXPECT_EQ(hook_put_back(target), hook_already_on);

    test::put(target, own_code);  // the other program unhooks
    EXPECT_FALSE(hook_in_place(target, as_code(plus_2000)));
    EXPECT_EQ(function(1), 6);
    void* trampoline_before = kept_original;
    ASSERT_EQ(hook_put_back(target), hook_ok);
    EXPECT_TRUE(hook_in_place(target, as_code(plus_2000)));
    EXPECT_NE(kept_original, trampoline_before);
    EXPECT_EQ(function(1), 2006) << "ours again, then the function's own code";

    test::put(target, its_jump);  // a hook placed after ours
    EXPECT_EQ(hook_put_back(target), hook_already_on);
    EXPECT_EQ(std::vector<std::uint8_t>(target, target + 5), its_jump);
}

TEST(HookEngine, EnableAllOnAnEmptyTableIsDone) {
    ASSERT_EQ(hook_engine_init(), hook_ok);
    EXPECT_EQ(hook_enable(all_hooks), hook_ok);
    EXPECT_EQ(hook_disable(all_hooks), hook_ok);
}

TEST(HookEngine, TheThirtyThirdHookGrowsTheTableAndKeepsTheOthers) {
    ASSERT_EQ(hook_engine_init(), hook_ok);
    test::CodePages page;
    std::memset(page.base, 0xCC, page.size);
    std::vector<std::uint8_t*> targets;
    for (int i = 0; i < 33; ++i) {
        targets.push_back(test::put(page.base + 16 * i, test::hex("8B FF 55 8B EC 5D C3")));
    }
    for (int i = 0; i < 32; ++i) ASSERT_EQ(hook_create(targets[i], as_code(forty_two), nullptr), hook_ok);
    EXPECT_EQ(hook_table.capacity, 32u);
    for (int i = 0; i < 32; i += 3) ASSERT_EQ(hook_enable(targets[i]), hook_ok);

    ASSERT_EQ(hook_create(targets[32], as_code(forty_two), nullptr), hook_ok);
    EXPECT_EQ(hook_table.capacity, 64u);
    EXPECT_EQ(hook_table.count, 33u);
    for (int i = 0; i < 33; ++i) {
        SCOPED_TRACE(i);
        bool on = i < 32 && i % 3 == 0;
        EXPECT_EQ(hook_table.entries[i].target, targets[i]);
        EXPECT_EQ(hook_table.entries[i].enabled, on);
        EXPECT_EQ(targets[i][0], on ? 0xE9 : 0x8B);
    }
    ASSERT_EQ(hook_enable(all_hooks), hook_ok);
    for (int i = 0; i < 33; ++i) EXPECT_EQ(reinterpret_cast<Function>(targets[i])(0), 42);
}

// Counts the thread snapshots the engine takes: each freezing takes one.
using SnapshotFunction = HANDLE(WINAPI*)(DWORD, DWORD);
SnapshotFunction original_snapshot = nullptr;
std::atomic<int> snapshots{0};
HANDLE WINAPI counting_snapshot(DWORD flags, DWORD process) {
    ++snapshots;
    return original_snapshot(flags, process);
}

TEST(HookEngine, FreezesThreadsOnlyWhenAWriteIsDue) {
    ASSERT_EQ(hook_engine_init(), hook_ok);
    void* snapshot = reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "CreateToolhelp32Snapshot"));
    ASSERT_NE(snapshot, nullptr);
    ASSERT_EQ(hook_create(snapshot, reinterpret_cast<void*>(counting_snapshot),
                          reinterpret_cast<void**>(&original_snapshot)),
              hook_ok);
    ASSERT_EQ(hook_enable(snapshot), hook_ok);

    test::CodePages page;
    std::memset(page.base, 0xCC, page.size);
    std::uint8_t* a = test::put(page.base + 0x10, test::hex("8B FF 55 8B EC 5D C3"));
    std::uint8_t* b = test::put(page.base + 0x30, test::hex("8B FF 55 8B EC 5D C3"));
    ASSERT_EQ(hook_create(a, as_code(forty_two), nullptr), hook_ok);
    ASSERT_EQ(hook_create(b, as_code(forty_two), nullptr), hook_ok);

    struct Step {
        const char* name;
        HookStatus (*operation)(void*);
        void* target;
        HookStatus status;
        int snapshots;
    };
    const Step steps[] = {
        {"enable all: two to change, one freezing", hook_enable, all_hooks, hook_ok, 1},
        {"enable all with every hook on", hook_enable, all_hooks, hook_ok, 0},
        {"enable one that is on", hook_enable, a, hook_already_on, 0},
        {"disable one", hook_disable, a, hook_ok, 1},
        {"disable one that is off", hook_disable, a, hook_already_off, 0},
        {"disable all, the snapshot hook with them", hook_disable, all_hooks, hook_ok, 1},
        {"disable all with every hook off", hook_disable, all_hooks, hook_ok, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        snapshots = 0;
        EXPECT_EQ(s.operation(s.target), s.status);
        EXPECT_EQ(snapshots.load(), s.snapshots);
    }
}

}  // namespace
