#include <gtest/gtest.h>

#include <string>

#include "code_pages.h"
#include "hook/instruction_decoder.h"

namespace {

using Insn = DecodedInstruction;
constexpr std::uint32_t MODRM = Insn::has_modrm, SIB = Insn::has_sib, I8 = Insn::has_imm8,
                        I16 = Insn::has_imm16, I32 = Insn::has_imm32, D8 = Insn::has_disp8,
                        D16 = Insn::has_disp16, D32 = Insn::has_disp32, REL = Insn::is_relative,
                        BAD = Insn::error_any, BAD_OPCODE = Insn::error_any | Insn::error_opcode,
                        BAD_LOCK = Insn::error_any | Insn::error_lock,
                        BAD_OPERAND = Insn::error_any | Insn::error_operand,
                        P66 = Insn::prefix_66, P67 = Insn::prefix_67, PF2 = Insn::prefix_f2,
                        PF3 = Insn::prefix_f3, LOCK = Insn::prefix_lock,
                        SEG = Insn::prefix_segment;

struct DecodeCase {
    const char* name;
    const char* bytes;
    unsigned length;
    std::uint32_t flags;  // all of them, exactly
};

// Each case is decoded at the very end of a readable page, in front of an
// inaccessible one: a decoder that reads one byte too many, or more than 15,
// faults.
const DecodeCase DECODE_CASES[] = {
    {"push ebp", "55", 1, 0},
    {"mov ebp, esp", "8B EC", 2, MODRM},
    {"call rel32", "E8 10 20 30 40", 5, I32 | REL},
    {"call rel16", "66 E8 10 20", 4, I16 | REL | P66},
    {"jmp rel8", "EB 05", 2, I8 | REL},
    {"je rel32", "0F 84 10 20 30 40", 6, I32 | REL},
    {"jcc rel8 with a hint prefix", "2E 74 05", 3, I8 | REL | SEG},
    {"jecxz", "E3 FE", 2, I8 | REL},
    {"mov eax, [moffs32]", "A1 10 20 30 40", 5, I32},
    {"moffs with 67 is 16 bits", "67 A1 10 20", 4, I16 | P67},
    {"moffs with 66 stays 32 bits", "66 A1 10 20 30 40", 6, I32 | P66},
    {"SIB without displacement", "8B 04 24", 3, MODRM | SIB},
    {"mod 0 rm 5: disp32", "8B 05 10 20 30 40", 6, MODRM | D32},
    {"SIB base 5 mod 0: disp32", "8B 04 25 10 20 30 40", 7, MODRM | SIB | D32},
    {"SIB with disp8", "8B 44 24 08", 4, MODRM | SIB | D8},
    {"SIB with disp32", "8B 84 24 10 20 30 40", 7, MODRM | SIB | D32},
    {"67: mod 0 rm 6 is disp16", "67 8B 06 34 12", 5, MODRM | D16 | P67},
    {"67: rm 4 has no SIB", "67 8B 04", 3, MODRM | P67},
    {"67: mod 2 is disp16", "67 8B 80 34 12", 5, MODRM | D16 | P67},
    {"mov [esp+4], imm32", "C7 44 24 04 78 56 34 12", 8, MODRM | SIB | D8 | I32},
    {"66 mov [eax], imm16", "66 C7 00 34 12", 5, MODRM | I16 | P66},
    {"imul r, r/m, imm8", "6B C0 10", 3, MODRM | I8},
    {"push imm32", "68 10 20 30 40", 5, I32},
    {"ret imm16", "C2 08 00", 3, I16},
    {"repz ret", "F3 C3", 2, PF3},
    {"enter", "C8 10 00 01", 4, I16 | I8},
    {"far call", "9A 10 20 30 40 08 00", 7, I32 | I16},
    {"far call with 66", "66 9A 10 20 08 00", 6, I16 | Insn::has_second_imm16 | P66},
    {"test byte [disp32], imm8 (F6 /0)", "F6 05 10 20 30 40 01", 7, MODRM | D32 | I8},
    {"not byte [disp32] (F6 /2)", "F6 15 10 20 30 40", 6, MODRM | D32},
    {"test eax, imm32 (F7 /0)", "F7 C0 10 20 30 40", 6, MODRM | I32},
    {"test ax, imm16 (66 F7 /0)", "66 F7 C0 10 20", 5, MODRM | I16 | P66},
    {"psadbw is no test (0F F6 /0)", "0F F6 C1", 3, MODRM},
    {"nop dword [eax+eax]", "0F 1F 44 00 00", 5, MODRM | SIB | D8},
    {"bt eax, imm8", "0F BA E0 05", 4, MODRM | I8},
    {"jmp [abs]", "FF 25 10 20 30 40", 6, MODRM | D32},
    {"movss", "F3 0F 10 C1", 4, MODRM | PF3},
    {"punpcklqdq needs 66", "66 0F 6C C1", 4, MODRM | P66},
    {"movhlps", "0F 12 C1", 3, MODRM},
    {"pextrw register form", "0F C5 C1 01", 4, MODRM | I8},
    {"les", "C4 00", 2, MODRM},
    {"fxch", "D9 C9", 2, MODRM},
    {"fnstsw ax", "DF E0", 2, MODRM},
    {"mov eax, cr0", "0F 20 C0", 3, MODRM},
    {"mov cr: mod 0 rm 5 reads no displacement", "0F 20 05", 3, MODRM},
    {"mov eax, cs", "8C C8", 2, MODRM},
    {"lock add [eax], ecx", "F0 01 08", 3, MODRM | LOCK},
    {"lock inc dword [eax] (FF pairs with FE)", "F0 FF 00", 3, MODRM | LOCK},
    {"lock cmpxchg8b", "F0 0F C7 0E", 4, MODRM | LOCK},
    {"segment and opsize prefixes", "64 66 8B 00", 4, MODRM | SEG | P66},
    {"rep movsd", "F3 A5", 2, PF3},
    {"repne scasb", "F2 AE", 2, PF2},
    // Invalid: the length is still given.
    {"ud2", "0F 0B", 2, BAD_OPCODE},
    {"lock with a register operand", "F0 89 C0", 3, MODRM | LOCK | BAD_LOCK},
    {"lock on cmp (80-83 /7)", "F0 83 38 01", 4, MODRM | I8 | LOCK | BAD_LOCK},
    {"lock on add r, r/m (02)", "F0 02 00", 3, MODRM | LOCK | BAD_LOCK},
    {"lock on an opcode without ModRM", "F0 90", 2, LOCK | BAD_LOCK},
    {"pop r/m with reg 1", "8F C8", 2, MODRM | BAD_OPCODE},
    {"lea with a register operand", "8D C0", 2, MODRM | BAD_OPERAND},
    {"VEX (C4 with mod 3)", "C4 E2", 2, MODRM | BAD_OPERAND},
    {"call far through a register (FF /3)", "FF D8", 2, MODRM | BAD_OPERAND},
    {"xbegin (C7 /7)", "C7 F8 10 20 30 40", 6, MODRM | I32 | BAD_OPCODE},
    {"bt reg 0 of 0F BA", "0F BA C0 05", 4, MODRM | I8 | BAD_OPCODE},
    {"three-byte map 0F 38", "0F 38", 2, BAD_OPCODE},
    {"mov test register keeps its ModRM", "0F 24 C0", 3, MODRM | BAD_OPCODE},
    {"fld with D9 /1 memory", "D9 08", 2, MODRM | BAD_OPCODE},
    {"fstp DD /5 memory", "DD 28", 2, MODRM | BAD_OPCODE},
    {"D9 reg 2 takes rm 0 only", "D9 D1", 2, MODRM | BAD_OPCODE},
    {"DA reg 5 takes rm 1 only", "DA E8", 2, MODRM | BAD_OPCODE},
    {"mov to cr1", "0F 22 C8", 3, MODRM | BAD_OPERAND},
    {"mov to dr4", "0F 23 E0", 3, MODRM | BAD_OPERAND},
    {"mov to a seventh segment register", "8C F0", 2, MODRM | BAD_OPERAND},
    {"mov to cs", "8E C8", 2, MODRM | BAD_OPERAND},
    {"movhpd with a register", "66 0F 16 C1", 4, MODRM | P66 | BAD_OPERAND},
    {"xgetbv (0F 01 register form)", "0F 01 D0", 3, MODRM | BAD_OPERAND},
    {"pextrw with memory", "0F C5 00 01", 4, MODRM | I8 | BAD_OPERAND},
    {"pmovmskb with memory", "0F D7 00", 3, MODRM | BAD_OPERAND},
    {"punpcklqdq without 66", "0F 6C C1", 3, MODRM | BAD_OPCODE},
    {"tzcnt (F3 0F BC)", "F3 0F BC C1", 4, MODRM | PF3 | BAD_OPCODE},
    {"popcnt (F3 0F B8) is refused, not measured short", "F3 0F B8", 3, PF3 | BAD_OPCODE},
    {"vmread (0F 78) is refused, not measured short", "0F 78", 2, BAD_OPCODE},
    {"insertq (F2 0F 79) is refused, not measured short", "F2 0F 79", 3, PF2 | BAD_OPCODE},
    // Longer than 15 bytes: only the first 15 are placed before the guard.
    {"16 prefixes stop at the 15th byte", "66 66 66 66 66 66 66 66 66 66 66 66 66 66 66 66", 15,
     P66 | Insn::error_any | Insn::error_length},
    {"15 prefixes and push imm16 (found in real code)",
     "66 66 66 66 66 66 66 67 67 67 67 67 67 67 67 68 10 20", 15,
     P66 | P67 | Insn::error_any | Insn::error_length},
    {"15 bytes is the limit", "66 66 66 66 66 66 66 66 66 66 66 66 05 10 20", 15, I16 | P66},
    {"14 prefixes and a one-byte opcode", "F3 F3 F3 F3 F3 F3 F3 F3 F3 F3 F3 F3 F3 F3 90", 15, PF3},
    {"too long with operands", "66 66 66 66 66 66 66 66 66 66 66 66 81 84 24 10 20 30 40 50 60",
     15, MODRM | SIB | D32 | I16 | P66 | Insn::error_any | Insn::error_length},
    {"too long in its ModRM byte", "66 66 66 66 66 66 66 66 66 66 66 66 66 66 8B C0", 15,
     MODRM | P66 | Insn::error_any | Insn::error_length},
};

TEST(InstructionDecoder, MeasuresEachCaseAndReadsNoByteBeyondIt) {
    test::CodePages pages(2);
    for (const DecodeCase& c : DECODE_CASES) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> bytes = test::hex(c.bytes);
        if (bytes.size() > 15) bytes.resize(15);
        const std::uint8_t* code = test::place_before_no_access(pages, bytes);
        Insn d;
        EXPECT_EQ(decode_instruction(code, &d), c.length);
        EXPECT_EQ(d.length, c.length);
        EXPECT_EQ(d.flags, c.flags) << std::hex << "flags 0x" << d.flags << ", expected 0x" << c.flags;
    }
    // The guard is real: the next page cannot be read.
    MEMORY_BASIC_INFORMATION info{};
    VirtualQuery(pages.page(1), &info, sizeof info);
    EXPECT_EQ(info.Protect, static_cast<DWORD>(PAGE_NOACCESS));
}

TEST(InstructionDecoder, FillsTheFieldsOfAnInstruction) {
    Insn d;
    auto bytes = test::hex("3E C7 44 8D FC 78 56 34 12");
    decode_instruction(bytes.data(), &d);
    EXPECT_EQ(d.length, 9);
    EXPECT_EQ(d.segment_prefix, 0x3E);
    EXPECT_EQ(d.opcode, 0xC7);
    EXPECT_EQ(d.modrm, 0x44);
    EXPECT_EQ(d.modrm_mod, 1);
    EXPECT_EQ(d.modrm_reg, 0);
    EXPECT_EQ(d.modrm_rm, 4);
    EXPECT_EQ(d.sib, 0x8D);
    EXPECT_EQ(d.sib_scale, 2);
    EXPECT_EQ(d.sib_index, 1);
    EXPECT_EQ(d.sib_base, 5);
    EXPECT_EQ(d.disp, 0xFCu);
    EXPECT_EQ(d.imm, 0x12345678u);

    bytes = test::hex("F2 F3 F0 66 67 0F 84 34 12");
    decode_instruction(bytes.data(), &d);
    EXPECT_EQ(d.rep_prefix, 0xF3);  // the last of F2 and F3
    EXPECT_EQ(d.lock_prefix, 0xF0);
    EXPECT_EQ(d.opsize_prefix, 0x66);
    EXPECT_EQ(d.addrsize_prefix, 0x67);
    EXPECT_EQ(d.opcode, 0x0F);
    EXPECT_EQ(d.opcode2, 0x84);
    EXPECT_EQ(d.imm, 0x1234u);
    EXPECT_EQ(d.length, 9);

    bytes = test::hex("9A 10 20 30 40 08 00");
    decode_instruction(bytes.data(), &d);
    EXPECT_EQ(d.imm, 0x40302010u);
    EXPECT_EQ(d.disp, 0x0008u);  // the selector

    bytes = test::hex("EB FE");
    decode_instruction(bytes.data(), &d);
    EXPECT_EQ(d.imm, 0xFEu);
}

}  // namespace
