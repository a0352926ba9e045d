// Takes apart one 32-bit x86 instruction: its length, prefixes, opcode bytes,
// ModRM and SIB fields, immediate and displacement, and whether it is invalid.
// The hooking engine uses it to find the instruction starts in a function's
// first bytes and the relative branches among them.
//
//   DecodedInstruction insn;
//   unsigned length = decode_instruction(code, &insn);
//   if (insn.flags & DecodedInstruction::error_any) { /* do not move it */ }
//   if (insn.flags & DecodedInstruction::is_relative) { /* imm is a branch displacement */ }
//
// It never fails: an invalid instruction still gets a length (15 at most) and
// an error flag. It reads the instruction's bytes and none beyond them, and
// never more than 15: one that would be longer stops there with
// error_length. It holds no state and allocates nothing. Only 32-bit code; no
// 16- or 64-bit mode.
#pragma once

#include <cstdint>

struct DecodedInstruction {
    std::uint8_t length;          // at most 15
    std::uint8_t rep_prefix;      // the last F2 or F3 seen
    std::uint8_t lock_prefix;     // F0 when seen
    std::uint8_t segment_prefix;  // the last of 26, 2E, 36, 3E, 64, 65 seen
    std::uint8_t opsize_prefix;   // 66 when seen
    std::uint8_t addrsize_prefix; // 67 when seen
    std::uint8_t opcode;          // first opcode byte; 0F for the two-byte map
    std::uint8_t opcode2;         // the byte after 0F
    std::uint8_t modrm;
    std::uint8_t modrm_mod, modrm_reg, modrm_rm;
    std::uint8_t sib;
    std::uint8_t sib_scale, sib_index, sib_base;
    std::uint32_t imm;   // 8, 16 or 32 bits, as the flags say
    std::uint32_t disp;  // displacement, or a second immediate (far pointers, enter)
    std::uint32_t flags;

    static constexpr std::uint32_t has_modrm = 0x00000001;
    static constexpr std::uint32_t has_sib = 0x00000002;
    static constexpr std::uint32_t has_imm8 = 0x00000004;
    static constexpr std::uint32_t has_imm16 = 0x00000008;
    static constexpr std::uint32_t has_imm32 = 0x00000010;
    static constexpr std::uint32_t has_disp8 = 0x00000020;
    static constexpr std::uint32_t has_disp16 = 0x00000040;
    static constexpr std::uint32_t has_disp32 = 0x00000080;
    // imm is a branch displacement, relative to the end of the instruction.
    static constexpr std::uint32_t is_relative = 0x00000100;
    static constexpr std::uint32_t has_second_imm16 = 0x00000800;
    // Invalid instruction; always comes with one of the four below.
    static constexpr std::uint32_t error_any = 0x00001000;
    static constexpr std::uint32_t error_opcode = 0x00002000;   // opcode, or a reg/rm it refuses
    static constexpr std::uint32_t error_length = 0x00004000;   // longer than 15 bytes
    static constexpr std::uint32_t error_lock = 0x00008000;     // lock prefix not allowed here
    static constexpr std::uint32_t error_operand = 0x00010000;  // operand form not allowed
    static constexpr std::uint32_t prefix_f2 = 0x01000000;
    static constexpr std::uint32_t prefix_f3 = 0x02000000;
    static constexpr std::uint32_t prefix_66 = 0x04000000;
    static constexpr std::uint32_t prefix_67 = 0x08000000;
    static constexpr std::uint32_t prefix_lock = 0x10000000;
    static constexpr std::uint32_t prefix_segment = 0x20000000;
};

// Fills `out` (cleared first) from the instruction at `code` and returns its
// length, also stored in out->length.
unsigned decode_instruction(const void* code, DecodedInstruction* out);
