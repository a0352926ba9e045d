// The instruction decoder on any bytes:
// - it gives a length from 1 to 15, and says error_length only at 15;
// - it reads no byte past 15 (the bytes sit in a buffer of exactly 15), and
//   none past the length it gives (decoded again from a buffer of exactly
//   that length, with the same result), AddressSanitizer watching the ends;
// - its flags agree with each other and with the prefix fields.
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz_check.h"
#include "hook/instruction_decoder.h"

namespace {

using Insn = DecodedInstruction;

bool same(const Insn& a, const Insn& b) {
    return a.length == b.length && a.rep_prefix == b.rep_prefix && a.lock_prefix == b.lock_prefix &&
           a.segment_prefix == b.segment_prefix && a.opsize_prefix == b.opsize_prefix &&
           a.addrsize_prefix == b.addrsize_prefix && a.opcode == b.opcode && a.opcode2 == b.opcode2 &&
           a.modrm == b.modrm && a.sib == b.sib && a.imm == b.imm && a.disp == b.disp &&
           a.flags == b.flags;
}

unsigned count(std::uint32_t flags, std::uint32_t among) {
    return static_cast<unsigned>(__builtin_popcount(flags & among));
}

// Decodes `length` bytes placed in a buffer of exactly that size.
Insn decode_alone(const std::uint8_t* bytes, unsigned length, unsigned* reported) {
    std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[length]);
    std::memcpy(exact.get(), bytes, length);
    Insn d;
    *reported = decode_instruction(exact.get(), &d);
    return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint8_t bytes[15] = {};  // input shorter than 15 bytes: zeros behind it
    std::memcpy(bytes, data, size < 15 ? size : 15);

    unsigned length = 0;
    const Insn d = decode_alone(bytes, 15, &length);
    FUZZ_CHECK(length >= 1 && length <= 15);
    FUZZ_CHECK(d.length == length);
    if (d.flags & Insn::error_length) FUZZ_CHECK(length == 15);

    unsigned again = 0;
    FUZZ_CHECK(same(decode_alone(bytes, length, &again), d));
    FUZZ_CHECK(again == length);

    const std::uint32_t errors = Insn::error_opcode | Insn::error_length | Insn::error_lock |
                                 Insn::error_operand;
    FUZZ_CHECK(((d.flags & Insn::error_any) != 0) == (count(d.flags, errors) > 0));
    if (d.flags & Insn::has_sib) FUZZ_CHECK(d.flags & Insn::has_modrm);
    FUZZ_CHECK(count(d.flags, Insn::has_disp8 | Insn::has_disp16 | Insn::has_disp32) <= 1);
    if (d.flags & Insn::is_relative) {
        FUZZ_CHECK(d.flags & (Insn::has_imm8 | Insn::has_imm16 | Insn::has_imm32));
    }
    FUZZ_CHECK(((d.flags & Insn::prefix_66) != 0) == (d.opsize_prefix == 0x66));
    FUZZ_CHECK(((d.flags & Insn::prefix_67) != 0) == (d.addrsize_prefix == 0x67));
    FUZZ_CHECK(((d.flags & Insn::prefix_lock) != 0) == (d.lock_prefix == 0xF0));
    FUZZ_CHECK(((d.flags & Insn::prefix_segment) != 0) == (d.segment_prefix != 0));
    FUZZ_CHECK(((d.flags & (Insn::prefix_f2 | Insn::prefix_f3)) != 0) == (d.rep_prefix != 0));
    if (d.flags & Insn::has_modrm) {
        FUZZ_CHECK(d.modrm_mod == d.modrm >> 6 && d.modrm_reg == ((d.modrm >> 3) & 7) &&
                   d.modrm_rm == (d.modrm & 7));
    }
    return 0;
}
