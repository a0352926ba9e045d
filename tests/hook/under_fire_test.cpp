// A hooked function called without pause by four threads while the main
// thread turns its hook on and off thousands of times.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <vector>

#include "code_pages.h"
#include "hook/hook_table.h"

namespace {

using Function = int(__attribute__((fastcall)) *)(int);

// push ebp; mov ebp, esp; sub esp, 16; lea eax, [ecx+ecx+1]; mov esp, ebp; pop ebp; ret
const char* FUNCTION = "55 8B EC 83 EC 10 8D 44 09 01 8B E5 5D C3";
int original_answer(int x) { return 2 * x + 1; }
constexpr int DETOUR_ADDS = 1000;

Function original = nullptr;
std::atomic<long long> detour_calls{0};
int __attribute__((fastcall)) counting_detour(int x) {
    ++detour_calls;
    return original(x) + DETOUR_ADDS;
}

struct Worker {
    Function function;
    std::atomic<bool>* stop;
    long long calls = 0, originals = 0, detoured = 0, wrong = 0;
};

DWORD WINAPI call_without_pause(void* parameter) {
    auto* w = static_cast<Worker*>(parameter);
    for (int x = 0; !w->stop->load(std::memory_order_relaxed); x = (x + 1) & 0xFFFF) {
        int answer = w->function(x);
        ++w->calls;
        if (answer == original_answer(x)) {
            ++w->originals;
        } else if (answer == original_answer(x) + DETOUR_ADDS) {
            ++w->detoured;
        } else {
            ++w->wrong;
        }
    }
    return 0;
}

// Each enable and each disable counts as one flip. On a quiet machine a flip
// takes about 40 ms under the emulator, nearly all of it the thread snapshot;
// on a loaded one ten times that, so the flipping also stops at a time budget
// and then must have reached a floor.
constexpr int FLIPS = 1000;
constexpr DWORD BUDGET_MS = 240000;
constexpr int LEAST_FLIPS = 200;

struct Toggling {
    const char* name;
    bool all;  // through all_hooks
};
void PrintTo(const Toggling& t, std::ostream* out) { *out << t.name; }

class UnderFire : public testing::TestWithParam<Toggling> {};

TEST_P(UnderFire, EveryCallIsAnsweredWhileTheHookFlips) {
    const Toggling& t = GetParam();
    ASSERT_EQ(hook_engine_init(), hook_ok);
    test::CodePages page;
    std::memset(page.base, 0xCC, page.size);
    std::uint8_t* target = test::put(page.base + 0x40, test::hex(FUNCTION));
    ASSERT_EQ(hook_create(target, reinterpret_cast<void*>(counting_detour),
                          reinterpret_cast<void**>(&original)),
              hook_ok);

    std::atomic<bool> stop{false};
    std::vector<Worker> workers(4, Worker{reinterpret_cast<Function>(target), &stop});
    std::vector<HANDLE> threads;
    for (Worker& w : workers)
        threads.push_back(CreateThread(nullptr, 0, call_without_pause, &w, 0, nullptr));

    void* which = t.all ? all_hooks : target;
    DWORD start = GetTickCount();
    int flips = 0, failures = 0;
    while (flips < FLIPS && GetTickCount() - start < BUDGET_MS) {
        failures += hook_enable(which) != hook_ok;
        failures += hook_disable(which) != hook_ok;
        flips += 2;
    }
    EXPECT_EQ(failures, 0);
    EXPECT_GE(flips, LEAST_FLIPS);
    std::printf("%s: %d flips in %lu ms\n", t.name, flips, GetTickCount() - start);

    stop = true;
    ASSERT_EQ(
        WaitForMultipleObjects(static_cast<DWORD>(threads.size()), threads.data(), TRUE, 30000),
        WAIT_OBJECT_0)
        << "a worker did not end: left suspended?";
    long long calls = 0, detoured = 0;
    for (std::size_t i = 0; i < workers.size(); ++i) {
        SCOPED_TRACE(i);
        const Worker& w = workers[i];
        EXPECT_EQ(w.wrong, 0);
        EXPECT_GT(w.originals, 0);
        EXPECT_GT(w.detoured, 0);
        calls += w.calls;
        detoured += w.detoured;
        CloseHandle(threads[i]);
    }
    EXPECT_EQ(detour_calls.load(), detoured)
        << "every detour call answered with the detour's value";
    std::printf("%lld calls, %lld through the detour\n", calls, detoured);
}

INSTANTIATE_TEST_SUITE_P(Flips, UnderFire,
                         testing::Values(Toggling{"OneHook", false}, Toggling{"AllHooks", true}),
                         [](const testing::TestParamInfo<Toggling>& info) {
                             return info.param.name;
                         });

}  // namespace
