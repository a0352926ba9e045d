#include "hook/trampoline.h"

#include <cstring>

#include "hook/code_memory.h"
#include "hook/instruction_decoder.h"

namespace {

using Insn = DecodedInstruction;

// The bytes that stand for one moved instruction in the trampoline.
struct Rewrite {
    std::uint8_t bytes[16];
    unsigned length;
};

std::uintptr_t address_of(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

// E9/E8 (5 bytes) or 0F 8x (6 bytes) aimed at `destination` from `at`.
Rewrite branch_to(std::uintptr_t destination, std::uintptr_t at, std::uint8_t opcode,
                  int condition = -1) {
    Rewrite r{};
    if (condition >= 0) {
        r.bytes[r.length++] = 0x0F;
        r.bytes[r.length++] = static_cast<std::uint8_t>(0x80 | condition);
    } else {
        r.bytes[r.length++] = opcode;
    }
    auto displacement = static_cast<std::uint32_t>(destination - (at + r.length + 4));
    std::memcpy(r.bytes + r.length, &displacement, 4);
    r.length += 4;
    return r;
}

Rewrite jump_to(std::uintptr_t destination, std::uintptr_t at) {
    return branch_to(destination, at, 0xE9);
}

std::uintptr_t branch_destination(const Insn& d, std::uintptr_t source) {
    std::uint32_t displacement = d.flags & Insn::has_imm32
                                     ? d.imm
                                     : static_cast<std::uint32_t>(static_cast<std::int8_t>(d.imm));
    return source + d.length + displacement;
}

bool is_short_conditional(const Insn& d) {
    return (d.opcode >= 0x70 && d.opcode <= 0x7F) || (d.opcode >= 0xE0 && d.opcode <= 0xE3);
}

bool is_long_conditional(const Insn& d) {
    return d.opcode == 0x0F && d.opcode2 >= 0x80 && d.opcode2 <= 0x8F;
}

// Another program's hook in the hot-patch form: a short jump 7 bytes back,
// onto a long jump in the 5 bytes above. The target's own code after the two
// bytes belongs to that hook's trampoline and must not be overwritten: the
// long jump above is taken over instead, and the trampoline goes on where
// it led. Threads at the target itself move to the trampoline's jump.
bool follow_hot_patched_hook(TrampolineJob* job) {
    auto* target = static_cast<const std::uint8_t*>(job->target);
    const std::uint8_t* above = target - PATCH_SIZE;
    if (target[0] != 0xEB || target[1] != 0xF9 || !is_executable_address(above) ||
        above[0] != 0xE9) {
        return false;
    }
    std::int32_t displacement;
    std::memcpy(&displacement, above + 1, 4);
    const Rewrite out = jump_to(address_of(target) + displacement, address_of(job->trampoline));
    std::memcpy(job->trampoline, out.bytes, out.length);
    job->patch_above = true;
    job->ip_count = 1;
    job->old_offsets[0] = 0;
    job->new_offsets[0] = 0;
    return true;
}

}  // namespace

bool build_trampoline(TrampolineJob* job) {
    if (follow_hot_patched_hook(job)) {
        return true;
    }
    auto* target = static_cast<const std::uint8_t*>(job->target);
    auto* trampoline = static_cast<std::uint8_t*>(job->trampoline);
    const std::uintptr_t patch_begin = address_of(target);
    const std::uintptr_t patch_end = patch_begin + PATCH_SIZE;
    auto in_patch = [&](std::uintptr_t a) { return a >= patch_begin && a < patch_end; };

    job->patch_above = false;
    job->ip_count = 0;
    unsigned old_pos = 0;
    unsigned new_pos = 0;
    std::uintptr_t branch_end = 0;  // highest destination of a branch kept inside the patch

    for (bool finished = false; !finished;) {
        const std::uint8_t* source = target + old_pos;
        const std::uintptr_t source_address = address_of(source);
        const std::uintptr_t destination_address = address_of(trampoline + new_pos);
        Insn d;
        decode_instruction(source, &d);
        if (d.flags & Insn::error_any) {
            return false;
        }
        Rewrite out{};
        std::memcpy(out.bytes, source, d.length);
        out.length = d.length;
        bool kept_inside = false;  // a branch copied as it is, aimed into the patch

        if (old_pos >= PATCH_SIZE) {
            out = jump_to(source_address, destination_address);
            finished = true;
        } else if ((d.flags & Insn::is_relative) && (d.flags & Insn::prefix_66)) {
            return false;  // the operand-size prefix cuts the branch target to 16 bits
        } else if (d.opcode == 0xE8) {
            out = branch_to(branch_destination(d, source_address), destination_address, 0xE8);
        } else if (d.opcode == 0xE9 || d.opcode == 0xEB) {
            std::uintptr_t to = branch_destination(d, source_address);
            if (in_patch(to)) {
                kept_inside = true;
                if (to > branch_end) branch_end = to;
            } else {
                out = jump_to(to, destination_address);
                finished = source_address >= branch_end;
            }
        } else if (is_short_conditional(d) || is_long_conditional(d)) {
            std::uintptr_t to = branch_destination(d, source_address);
            if (in_patch(to)) {
                kept_inside = true;
                if (to > branch_end) branch_end = to;
            } else if (d.opcode >= 0xE0 && d.opcode <= 0xE3) {
                return false;  // loop and jecxz have no long form
            } else {
                int condition = (d.opcode == 0x0F ? d.opcode2 : d.opcode) & 0x0F;
                out = branch_to(to, destination_address, 0, condition);
            }
        } else if (d.opcode == 0xC3 || d.opcode == 0xC2) {
            finished = source_address >= branch_end;
        }

        if (source_address < branch_end && out.length != d.length) {
            return false;  // a branch inside the patch would land in a rewritten instruction
        }
        if (kept_inside) {
            // A branch back must find the instructions before it at their old
            // distance: none in between may have changed length.
            unsigned to_offset = static_cast<unsigned>(branch_destination(d, source_address) -
                                                       patch_begin);
            if (to_offset < old_pos) {
                unsigned i = job->ip_count;
                while (i > 0 && job->old_offsets[i - 1] > to_offset) --i;
                if (i == 0 || job->new_offsets[i - 1] - job->old_offsets[i - 1] !=
                                  static_cast<int>(new_pos - old_pos)) {
                    return false;
                }
            }
        }
        if (new_pos + out.length > TRAMPOLINE_MAX_BYTES) {
            return false;
        }
        if (job->ip_count == TRAMPOLINE_MAX_INSTRUCTIONS) {
            return false;
        }
        job->old_offsets[job->ip_count] = static_cast<std::uint8_t>(old_pos);
        job->new_offsets[job->ip_count] = static_cast<std::uint8_t>(new_pos);
        ++job->ip_count;
        std::memcpy(trampoline + new_pos, out.bytes, out.length);
        new_pos += out.length;
        old_pos += d.length;
    }

    if (old_pos >= PATCH_SIZE) {
        return true;
    }
    // The function ended early: the jump still fits when filler follows it.
    if (is_code_filler(target + old_pos, PATCH_SIZE - old_pos)) {
        return true;
    }
    // Otherwise the hot-patch form: a short jump at the target up to a long
    // jump in the filler above it.
    if (old_pos < HOT_PATCH_JUMP_SIZE &&
        !is_code_filler(target + old_pos, HOT_PATCH_JUMP_SIZE - old_pos)) {
        return false;
    }
    const std::uint8_t* above = target - PATCH_SIZE;
    if (!is_executable_address(above) || !is_code_filler(above, PATCH_SIZE)) {
        return false;
    }
    job->patch_above = true;
    return true;
}
