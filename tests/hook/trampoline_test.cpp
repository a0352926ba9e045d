#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "code_pages.h"
#include "hook/code_memory.h"
#include "hook/trampoline.h"

namespace {

// One part of an expected trampoline: bytes copied as they are, or a branch
// written anew to an offset of the target.
struct Piece {
    enum Kind { copy, jump, call, conditional } kind;
    const char* bytes;  // copy
    int to;             // branches: destination as an offset from the target
    int condition;      // conditional
};
Piece copied(const char* bytes) { return {Piece::copy, bytes, 0, 0}; }
Piece jump_to(int to) { return {Piece::jump, nullptr, to, 0}; }
Piece call_to(int to) { return {Piece::call, nullptr, to, 0}; }
Piece conditional_to(int condition, int to) { return {Piece::conditional, nullptr, to, condition}; }

std::vector<std::uint8_t> expected_bytes(const std::vector<Piece>& pieces, std::uintptr_t target,
                                         std::uintptr_t trampoline) {
    std::vector<std::uint8_t> out;
    for (const Piece& p : pieces) {
        if (p.kind == Piece::copy) {
            auto bytes = test::hex(p.bytes);
            out.insert(out.end(), bytes.begin(), bytes.end());
            continue;
        }
        if (p.kind == Piece::conditional) {
            out.push_back(0x0F);
            out.push_back(static_cast<std::uint8_t>(0x80 | p.condition));
        } else {
            out.push_back(p.kind == Piece::jump ? 0xE9 : 0xE8);
        }
        auto displacement =
            static_cast<std::uint32_t>(target + p.to - (trampoline + out.size() + 4));
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(displacement >> (8 * i)));
    }
    return out;
}

struct BuildCase {
    const char* name;
    const char* above;  // the 5 bytes above the target; hlt (F4) when empty
    const char* code;   // at the target, followed by hlt (F4) bytes
    bool built;
    bool patch_above = false;
    std::vector<std::pair<int, int>> pairs = {};  // (old, new) offsets
    std::vector<Piece> trampoline = {};
};

const std::vector<BuildCase>& build_cases() {
    static const std::vector<BuildCase> cases = {
        {"push ebp; mov ebp, esp; sub esp, 16", "", "55 8B EC 83 EC 10", true, false,
         {{0, 0}, {1, 1}, {3, 3}, {6, 6}}, {copied("55 8B EC 83 EC 10"), jump_to(6)}},
        {"leading call keeps its destination", "", "E8 00 01 00 00", true, false,
         {{0, 0}, {5, 5}}, {call_to(0x105), jump_to(5)}},
        {"short conditional leaving the patch grows", "", "74 03 90 90 90", true, false,
         {{0, 0}, {2, 6}, {3, 7}, {4, 8}, {5, 9}},
         {conditional_to(4, 5), copied("90 90 90"), jump_to(5)}},
        {"long conditional leaving the patch", "", "0F 85 00 01 00 00", true, false,
         {{0, 0}, {6, 6}}, {conditional_to(5, 0x106), jump_to(6)}},
        {"short jump inside the patch is copied", "", "EB 01 F4 90 90", true, false,
         {{0, 0}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}, {copied("EB 01 F4 90 90"), jump_to(5)}},
        {"short jump inside the patch across a growing branch", "", "EB 02 74 10 90", false},
        {"branch back inside the patch, nothing rewritten", "", "90 90 EB FC 90", true, false,
         {{0, 0}, {1, 1}, {2, 2}, {4, 4}, {5, 5}}, {copied("90 90 EB FC 90"), jump_to(5)}},
        {"branch back across a rewritten branch", "", "74 10 EB FC 90", false},
        {"loop onto itself stays inside", "", "E2 FE 90 90 90", true, false,
         {{0, 0}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}, {copied("E2 FE 90 90 90"), jump_to(5)}},
        {"jecxz leaving the patch", "", "E3 10 90 90 90", false},
        {"jump out ends the trampoline", "", "E9 00 01 00 00", true, false, {{0, 0}},
         {jump_to(0x105)}},
        {"short jump out, then filler", "", "EB 10 CC CC CC", true, false, {{0, 0}},
         {jump_to(0x12)}},
        {"xor eax, eax; ret; filler", "", "33 C0 C3 CC CC", true, false, {{0, 0}, {2, 2}},
         {copied("33 C0 C3")}},
        {"ret with filler above: hot-patch form", "90 90 90 90 90", "C3 CC 8B", true, true,
         {{0, 0}}, {copied("C3")}},
        {"ret followed by code", "90 90 90 90 90", "C3 8B", false},
        {"ret without filler above", "90 90 F4 90 90", "C3 CC 8B", false},
        {"mov edi, edi prologue is moved whole", "CC CC CC CC CC", "8B FF 55 8B EC", true, false,
         {{0, 0}, {2, 2}, {3, 3}, {5, 5}}, {copied("8B FF 55 8B EC"), jump_to(5)}},
        {"invalid instruction behind the moved ones", "", "8B FF 55 8B EC 0F 0B", false},
        {"invalid instruction among the moved ones", "", "55 0F 0B", false},
        {"branch with a 16-bit displacement", "", "66 E9 10 00 90 90", false},
        // A short branch with the operand-size prefix cuts EIP to 16 bits too.
        {"66 jmp rel8 leaving the patch", "", "66 EB 10 90 90 90", false},
        {"66 jmp rel8 inside the patch", "", "66 EB 01 F4 90 90", false},
        {"66 jcc rel8", "", "66 74 10 90 90 90", false},
        {"66 loop", "", "66 E2 FE 90 90 90", false},
        {"66 jecxz", "", "66 E3 00 90 90 90", false},
        {"66 call rel16", "", "66 E8 10 00 90 90", false},
    };
    return cases;
}

TEST(BuildTrampoline, MovesTheFirstInstructionsOfEachCase) {
    for (const BuildCase& c : build_cases()) {
        SCOPED_TRACE(c.name);
        test::CodePages page;
        std::memset(page.base, 0xF4, page.size);
        std::uint8_t* target = page.base + 64;
        if (*c.above != '\0') test::put(target - 5, test::hex(c.above));
        test::put(target, test::hex(c.code));
        std::vector<std::uint8_t> before(page.base, page.base + page.size);

        void* slot = alloc_code_slot();
        ASSERT_NE(slot, nullptr);
        TrampolineJob job{};
        job.target = target;
        job.trampoline = slot;
        ASSERT_EQ(build_trampoline(&job), c.built);
        EXPECT_EQ(std::vector<std::uint8_t>(page.base, page.base + page.size), before)
            << "the target's page changed";
        if (c.built) {
            EXPECT_EQ(job.patch_above, c.patch_above);
            std::vector<std::pair<int, int>> pairs;
            for (unsigned i = 0; i < job.ip_count; ++i) pairs.emplace_back(job.old_offsets[i], job.new_offsets[i]);
            EXPECT_EQ(pairs, c.pairs);
            auto expected = expected_bytes(c.trampoline, reinterpret_cast<std::uintptr_t>(target),
                                           reinterpret_cast<std::uintptr_t>(slot));
            auto* built = static_cast<std::uint8_t*>(slot);
            EXPECT_EQ(std::vector<std::uint8_t>(built, built + expected.size()), expected);
        }
        free_code_slot(slot);
    }
}

TEST(BuildTrampoline, HotPatchFormNeedsExecutableFillerAbove) {
    // Page 0 holds the filler, page 1 the target at its first byte.
    for (DWORD above : {PAGE_READWRITE, PAGE_EXECUTE_READWRITE}) {
        SCOPED_TRACE(above == PAGE_READWRITE ? "filler not executable" : "filler executable");
        test::CodePages pages(2);
        std::memset(pages.base, 0x90, 4096);
        test::put(pages.page(1), test::hex("C3 CC 8B"));
        DWORD old;
        VirtualProtect(pages.base, 4096, above, &old);
        TrampolineJob job{};
        job.target = pages.page(1);
        job.trampoline = alloc_code_slot();
        EXPECT_EQ(build_trampoline(&job), above == PAGE_EXECUTE_READWRITE);
        free_code_slot(job.trampoline);
    }
}

TEST(CodeSlots, ComeFromTheTopOfABlockAndTheBlockGoesWithItsLastSlot) {
    void* first = alloc_code_slot();
    ASSERT_NE(first, nullptr);
    CodeBlock* block = code_blocks;
    auto base = reinterpret_cast<std::uintptr_t>(block);
    EXPECT_EQ(base % CODE_BLOCK_SIZE, 0u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first), base + 4064);
    EXPECT_TRUE(is_executable_address(first));

    std::vector<void*> slots{first};
    for (int i = 1; i < 127; ++i) slots.push_back(alloc_code_slot());
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(slots.back()), base + 32);
    EXPECT_EQ(block->used, 127u);
    EXPECT_EQ(block->free, nullptr);

    void* next_block_slot = alloc_code_slot();  // the block is full: a second one
    EXPECT_NE(reinterpret_cast<std::uintptr_t>(next_block_slot) & ~(CODE_BLOCK_SIZE - 1), base);
    EXPECT_EQ(code_blocks->next, block);

    free_code_slot(slots[5]);
    EXPECT_EQ(block->free, slots[5]);
    EXPECT_EQ(block->used, 126u);

    free_code_slot(reinterpret_cast<void*>(0x12345678));  // in no block: ignored
    for (void* slot : slots) free_code_slot(slot);
    EXPECT_FALSE(is_executable_address(first)) << "the emptied block is released";
    EXPECT_EQ(code_blocks->next, nullptr);

    free_code_slot(next_block_slot);
    EXPECT_EQ(code_blocks, nullptr);
    void* fresh = alloc_code_slot();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(fresh) % CODE_BLOCK_SIZE, 4064u);
}

TEST(CodeMemory, AnswersAboutExecutableMemoryAndFiller) {
    test::CodePages data(1, PAGE_READWRITE);
    test::CodePages code(1, PAGE_EXECUTE_READ);
    EXPECT_FALSE(is_executable_address(data.base));
    EXPECT_TRUE(is_executable_address(code.base));
    EXPECT_TRUE(is_executable_address(reinterpret_cast<void*>(&is_code_filler)));
    EXPECT_FALSE(is_executable_address(nullptr));
    EXPECT_FALSE(is_executable_address(reinterpret_cast<void*>(0xFFFF0000)))
        << "an address VirtualQuery refuses is not executable";

    struct FillerCase {
        const char* bytes;
        bool filler;
    };
    for (const FillerCase& c : {FillerCase{"90 90 90", true}, FillerCase{"CC CC", true},
                                FillerCase{"00 00 00 00 00", true}, FillerCase{"CC", true},
                                FillerCase{"90 CC", false}, FillerCase{"8B 8B", false},
                                FillerCase{"CC CC 00", false}}) {
        auto bytes = test::hex(c.bytes);
        EXPECT_EQ(is_code_filler(bytes.data(), bytes.size()), c.filler) << c.bytes;
    }
}

}  // namespace
