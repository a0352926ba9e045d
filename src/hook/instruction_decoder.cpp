#include "hook/instruction_decoder.h"

#include <cstring>
#include <initializer_list>

namespace {

using Insn = DecodedInstruction;

// Operand class bits of an opcode.
constexpr std::uint8_t OPERAND_MODRM = 0x01;
constexpr std::uint8_t OPERAND_IMM8 = 0x02;
constexpr std::uint8_t OPERAND_IMM16 = 0x04;
constexpr std::uint8_t OPERAND_IMMZ = 0x10;  // 16 bits with a 66 prefix, else 32
constexpr std::uint8_t OPERAND_REL8 = 0x20;
constexpr std::uint8_t OPERAND_REL32 = 0x40;
constexpr std::uint8_t INVALID_OPCODE = 0xFF;

// The prefixes seen, as one byte; NONE is set exactly when there were none.
constexpr std::uint8_t PREFIX_NONE = 0x01;
constexpr std::uint8_t PREFIX_F2 = 0x02;
constexpr std::uint8_t PREFIX_F3 = 0x04;
constexpr std::uint8_t PREFIX_66 = 0x08;
constexpr std::uint8_t PREFIX_67 = 0x10;
constexpr std::uint8_t PREFIX_LOCK = 0x20;
constexpr std::uint8_t PREFIX_SEGMENT = 0x40;
constexpr std::uint8_t PREFIX_ANY = 0x7F;
constexpr int PREFIX_FLAGS_SHIFT = 23;

constexpr std::uint8_t ALL_VALUES = 0xFF;

// Everything the decoder knows of one opcode. Bit r of a value mask stands for
// the ModRM field value r.
struct OpcodeRules {
    std::uint8_t operands;            // OPERAND_* bits, or INVALID_OPCODE
    std::uint8_t refused_regs;        // reg values the opcode does not allow
    std::uint8_t lock_regs;           // reg values that allow a lock prefix
    std::uint8_t invalid_with;        // prefixes that make the opcode invalid
    std::uint8_t register_form_with;  // mod 3 is refused when the prefixes meet this
    std::uint8_t register_form_regs;  //   and reg is one of these
};

struct DecoderTable {
    OpcodeRules one_byte[256];
    OpcodeRules two_byte[256];                // the byte after 0F
    std::uint8_t fpu_memory_refused[8];       // D8..DF: reg values refused with a memory operand
    std::uint8_t fpu_register_refused[8][8];  // D8..DF, by reg: rm values refused with mod 3
};

// ---- Building the table from the notation of the opcode maps -------------
//
// A row lists 16 opcodes, separated by blanks. Each is "-" (the opcode alone),
// "E" (invalid) or a run of operand letters: M ModRM, b imm8, w imm16,
// z immediate of operand size, j rel8, J rel32 (of operand size with z).
// "/list" after the letters names the reg values the opcode refuses.

constexpr bool is_digit(char c) { return c >= '0' && c <= '7'; }

// "1-7", "0,1,3,5,7", "0,2-5" -> a value mask.
constexpr std::uint8_t value_list(const char*& p) {
    std::uint8_t mask = 0;
    while (is_digit(*p)) {
        int first = *p++ - '0';
        int last = first;
        if (*p == '-') {
            ++p;
            if (!is_digit(*p)) throw "bad value list";
            last = *p++ - '0';
        }
        for (int v = first; v <= last; ++v) mask |= static_cast<std::uint8_t>(1u << v);
        if (*p == ',') ++p;
    }
    return mask;
}

constexpr std::uint8_t values(const char* list) {
    if (list[0] == 'a' && list[1] == 'l' && list[2] == 'l' && list[3] == '\0') return ALL_VALUES;
    const char* p = list;
    std::uint8_t mask = value_list(p);
    if (*p != '\0') throw "bad value list";
    return mask;
}

constexpr void fill_row(OpcodeRules* map, int row, const char* text) {
    const char* p = text;
    for (int column = 0; column < 16; ++column) {
        while (*p == ' ') ++p;
        OpcodeRules& rules = map[row * 16 + column];
        if (*p == 'E') {
            rules.operands = INVALID_OPCODE;
            ++p;
        } else if (*p == '-') {
            ++p;
        } else {
            for (bool letters = true; letters;) {
                switch (*p) {
                    case 'M': rules.operands |= OPERAND_MODRM; break;
                    case 'b': rules.operands |= OPERAND_IMM8; break;
                    case 'w': rules.operands |= OPERAND_IMM16; break;
                    case 'z': rules.operands |= OPERAND_IMMZ; break;
                    case 'j': rules.operands |= OPERAND_REL8; break;
                    case 'J': rules.operands |= OPERAND_REL32; break;
                    default: letters = false; continue;
                }
                ++p;
            }
            if (rules.operands == 0) throw "bad opcode class";
            if (*p == '/') {
                ++p;
                rules.refused_regs = value_list(p);
            }
        }
        if (*p != ' ' && *p != '\0') throw "bad opcode class";
    }
    while (*p == ' ') ++p;
    if (*p != '\0') throw "more than 16 opcodes in a row";
}

struct OpcodeRange {
    int first, last;
};

constexpr void allow_lock(OpcodeRules* map, std::initializer_list<int> opcodes, const char* regs) {
    for (int opcode : opcodes) map[opcode].lock_regs = values(regs);
}

constexpr void invalid_with(OpcodeRules* map, std::initializer_list<OpcodeRange> ranges,
                            std::uint8_t prefixes) {
    for (OpcodeRange range : ranges) {
        for (int opcode = range.first; opcode <= range.last; ++opcode) {
            map[opcode].invalid_with = prefixes;
        }
    }
}

constexpr void refuse_register_form(OpcodeRules* map, std::initializer_list<int> opcodes,
                                    std::uint8_t prefixes, const char* regs) {
    for (int opcode : opcodes) {
        map[opcode].register_form_with = prefixes;
        map[opcode].register_form_regs = values(regs);
    }
}

constexpr void refuse_fpu_register_form(DecoderTable& table, int opcode,
                                        std::initializer_list<int> regs, const char* rms) {
    for (int reg : regs) table.fpu_register_refused[opcode - 0xD8][reg] = values(rms);
}

constexpr DecoderTable make_decoder_table() {
    DecoderTable t{};

    OpcodeRules* one = t.one_byte;
    fill_row(one, 0x0, "M M M M b z - -  M M M M b z - -");
    fill_row(one, 0x1, "M M M M b z - -  M M M M b z - -");
    fill_row(one, 0x2, "M M M M b z - -  M M M M b z - -");
    fill_row(one, 0x3, "M M M M b z - -  M M M M b z - -");
    fill_row(one, 0x4, "- - - - - - - -  - - - - - - - -");
    fill_row(one, 0x5, "- - - - - - - -  - - - - - - - -");
    fill_row(one, 0x6, "- - M M - - - -  z Mz b Mb - - - -");
    fill_row(one, 0x7, "j j j j j j j j  j j j j j j j j");
    fill_row(one, 0x8, "Mb Mz Mb Mb M M M M  M M M M M M M M/1-7");
    fill_row(one, 0x9, "- - - - - - - -  - - wz - - - - -");
    fill_row(one, 0xA, "z z z z - - - -  b z - - - - - -");
    fill_row(one, 0xB, "b b b b b b b b  z z z z z z z z");
    fill_row(one, 0xC, "Mb Mb w - M M Mb/1-7 Mz/1-7  bw - w - - b - -");
    fill_row(one, 0xD, "M M M M b b - -  M M M M M M M M");
    fill_row(one, 0xE, "j j j j b b b b  zJ zJ wz j - - - -");
    fill_row(one, 0xF, "- - - - - - M M  - - - - - - M/2-7 M/7");

    // 0F 78, 0F 79 (vmread, vmwrite; extrq, insertq) and 0F B8 (popcnt) carry
    // a ModRM byte and more: refused, not measured short.
    OpcodeRules* two = t.two_byte;
    fill_row(two, 0x0, "M/6,7 M/5 M M E - - -  - - E E E M - Mb");
    fill_row(two, 0x1, "M M M M M M M M  M M M M M M M M");
    fill_row(two, 0x2, "M M M M E E E E  M M M M M M M M");
    fill_row(two, 0x3, "- - - - - - E E  E E E E E E E E");
    fill_row(two, 0x4, "M M M M M M M M  M M M M M M M M");
    fill_row(two, 0x5, "M M M M M M M M  M M M M M M M M");
    fill_row(two, 0x6, "M M M M M M M M  M M M M M M M M");
    fill_row(two, 0x7, "Mb Mb/0,1,3,5,7 Mb/0,1,3,5,7 Mb/0,1,4,5 M M M -  E E E E M M M M");
    fill_row(two, 0x8, "zJ zJ zJ zJ zJ zJ zJ zJ  zJ zJ zJ zJ zJ zJ zJ zJ");
    fill_row(two, 0x9, "M M M M M M M M  M M M M M M M M");
    fill_row(two, 0xA, "- - - M Mb M E E  - - - M Mb M M M");
    fill_row(two, 0xB, "M M M M M M M M  E E Mb/0-3 M M M M M");
    fill_row(two, 0xC, "M M Mb M Mb Mb Mb M/0,2-5  - - - - - - - -");
    fill_row(two, 0xD, "M M M M M M M M  M M M M M M M M");
    fill_row(two, 0xE, "M M M M M M M M  M M M M M M M M");
    fill_row(two, 0xF, "M M M M M M M M  M M M M M M M E");

    // Lock prefixes, with a memory operand only. One-byte opcodes come in
    // pairs (byte and full-size forms).
    allow_lock(one, {0x00, 0x01, 0x08, 0x09, 0x10, 0x11, 0x18, 0x19, 0x20, 0x21, 0x28, 0x29,
                     0x30, 0x31, 0x86, 0x87}, "all");
    allow_lock(one, {0x80, 0x81, 0x82, 0x83}, "0-6");
    allow_lock(one, {0xF6, 0xF7}, "2,3");
    allow_lock(one, {0xFE, 0xFF}, "0,1");
    allow_lock(two, {0xAB, 0xB0, 0xB1, 0xB3, 0xBB, 0xC0, 0xC1}, "all");
    allow_lock(two, {0xBA}, "5-7");
    allow_lock(two, {0xC7}, "1");

    // Mandatory-prefix forms of the 0F map that do not exist.
    invalid_with(two, {{0x13, 0x15}, {0x17, 0x17}, {0x28, 0x29}, {0x2B, 0x2B}, {0x2E, 0x2F},
                       {0x50, 0x50}, {0x54, 0x57}, {0x68, 0x6B}, {0x6E, 0x6E}, {0x71, 0x76},
                       {0xC4, 0xC6}, {0xD1, 0xD5}, {0xD7, 0xD7}, {0xE0, 0xE5}, {0xE7, 0xE7},
                       {0xF1, 0xF7}},
                 PREFIX_F2 | PREFIX_F3);
    invalid_with(two, {{0x16, 0x16}, {0x5B, 0x5B}, {0x6F, 0x6F}, {0x7E, 0x7F}}, PREFIX_F2);
    invalid_with(two, {{0x52, 0x53}}, PREFIX_F2 | PREFIX_66);
    invalid_with(two, {{0x6C, 0x6D}}, PREFIX_NONE | PREFIX_F2 | PREFIX_F3);
    invalid_with(two, {{0x77, 0x77}, {0xC3, 0xC3}}, PREFIX_F2 | PREFIX_F3 | PREFIX_66);
    invalid_with(two, {{0x7C, 0x7D}, {0xD0, 0xD0}}, PREFIX_NONE | PREFIX_F3);
    invalid_with(two, {{0xBA, 0xBF}}, PREFIX_F3);
    invalid_with(two, {{0xD6, 0xD6}, {0xE6, 0xE6}}, PREFIX_NONE);
    invalid_with(two, {{0xF0, 0xF0}}, PREFIX_NONE | PREFIX_F3 | PREFIX_66);

    // Register operands (mod 3) where the opcode needs memory.
    refuse_register_form(one, {0x62, 0x8D, 0xC4, 0xC5}, PREFIX_ANY, "all");
    refuse_register_form(one, {0xFF}, PREFIX_ANY, "3,5");
    refuse_register_form(two, {0x01}, PREFIX_ANY, "0-3,7");
    refuse_register_form(two, {0x12, 0x16, 0xE7}, PREFIX_66, "all");
    refuse_register_form(two, {0x13, 0x17, 0x2B}, PREFIX_NONE | PREFIX_66, "all");
    refuse_register_form(two, {0xAE}, PREFIX_ANY, "0-4");
    refuse_register_form(two, {0xB2, 0xB4, 0xB5}, PREFIX_ANY, "all");
    refuse_register_form(two, {0xC3}, PREFIX_NONE, "all");
    refuse_register_form(two, {0xC7}, PREFIX_ANY, "1");
    refuse_register_form(two, {0xF0}, PREFIX_F2, "all");

    // Floating-point escapes.
    t.fpu_memory_refused[0xD9 - 0xD8] = values("1");
    t.fpu_memory_refused[0xDB - 0xD8] = values("4,6");
    t.fpu_memory_refused[0xDD - 0xD8] = values("5");
    refuse_fpu_register_form(t, 0xD9, {2}, "1-7");
    refuse_fpu_register_form(t, 0xD9, {4}, "2,3,6,7");
    refuse_fpu_register_form(t, 0xD9, {5}, "7");
    refuse_fpu_register_form(t, 0xDA, {4, 6, 7}, "all");
    refuse_fpu_register_form(t, 0xDA, {5}, "0,2-7");
    refuse_fpu_register_form(t, 0xDB, {4}, "5-7");
    refuse_fpu_register_form(t, 0xDB, {7}, "all");
    refuse_fpu_register_form(t, 0xDD, {6, 7}, "all");
    refuse_fpu_register_form(t, 0xDE, {3}, "0,2-7");
    refuse_fpu_register_form(t, 0xDF, {4}, "1-7");
    refuse_fpu_register_form(t, 0xDF, {7}, "all");
    return t;
}

constexpr DecoderTable DECODER_TABLE = make_decoder_table();

// ---- Decoding -------------------------------------------------------------

constexpr bool has_value(std::uint8_t mask, unsigned value) { return (mask >> value) & 1; }

constexpr unsigned MAX_LENGTH = 15;

// Reads the instruction's bytes in order, never one more, and never one past
// the 15th: from the first read that would pass it on, every read gives 0 and
// the instruction is too long.
struct Cursor {
    const std::uint8_t* start;
    unsigned used = 0;
    bool too_long = false;

    std::uint32_t read(unsigned size) {
        if (too_long || used + size > MAX_LENGTH) {
            too_long = true;
            return 0;
        }
        std::uint8_t bytes[4] = {};
        std::memcpy(bytes, start + used, size);
        used += size;
        return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    }
    std::uint8_t u8() { return static_cast<std::uint8_t>(read(1)); }
    std::uint16_t u16() { return static_cast<std::uint16_t>(read(2)); }
    std::uint32_t u32() { return read(4); }
};

void fail(Insn& d, std::uint32_t error) { d.flags |= Insn::error_any | error; }

// Reads prefixes; returns the opcode byte and fills `prefixes`. Fifteen
// prefixes leave no room for an opcode: the cursor is then too long.
std::uint8_t read_prefixes(Cursor& in, Insn& d, std::uint8_t& prefixes) {
    for (;;) {
        std::uint8_t byte = in.u8();
        if (in.too_long) return 0;
        switch (byte) {
            case 0xF3: d.rep_prefix = byte; prefixes |= PREFIX_F3; break;
            case 0xF2: d.rep_prefix = byte; prefixes |= PREFIX_F2; break;
            case 0xF0: d.lock_prefix = byte; prefixes |= PREFIX_LOCK; break;
            case 0x26: case 0x2E: case 0x36: case 0x3E: case 0x64: case 0x65:
                d.segment_prefix = byte;
                prefixes |= PREFIX_SEGMENT;
                break;
            case 0x66: d.opsize_prefix = byte; prefixes |= PREFIX_66; break;
            case 0x67: d.addrsize_prefix = byte; prefixes |= PREFIX_67; break;
            default: return byte;
        }
    }
}

void check_fpu(Insn& d, unsigned escape) {
    unsigned index = escape - 0xD8;
    const auto& table = DECODER_TABLE;
    bool refused = d.modrm_mod == 3
                       ? has_value(table.fpu_register_refused[index][d.modrm_reg], d.modrm_rm)
                       : has_value(table.fpu_memory_refused[index], d.modrm_reg);
    if (refused) fail(d, Insn::error_opcode);
}

// Operand forms the opcode does not allow; returns the mod that sizes the
// displacement (control and debug register moves are register forms whatever
// their mod says).
unsigned check_operands(Insn& d, const OpcodeRules& rules, bool two_byte, std::uint8_t prefixes) {
    unsigned mod = d.modrm_mod;
    unsigned reg = d.modrm_reg;
    unsigned op = two_byte ? d.opcode2 : d.opcode;
    bool refused = false;
    if (two_byte && (op == 0x20 || op == 0x22)) {
        mod = 3;
        refused = reg == 1 || reg > 4;
    } else if (two_byte && (op == 0x21 || op == 0x23)) {
        mod = 3;
        refused = reg == 4 || reg == 5;
    } else if (!two_byte && op == 0x8C) {
        refused = reg > 5;
    } else if (!two_byte && op == 0x8E) {
        refused = reg == 1 || reg > 5;
    } else if (mod == 3) {
        refused = (rules.register_form_with & prefixes) && has_value(rules.register_form_regs, reg);
    } else if (two_byte) {
        if (op == 0x50 || op == 0xD7 || op == 0xF7) {
            refused = prefixes & (PREFIX_NONE | PREFIX_66);
        } else if (op == 0xD6) {
            refused = prefixes & (PREFIX_F2 | PREFIX_F3);
        } else if (op == 0xC5) {
            refused = true;
        }
    }
    if (refused) fail(d, Insn::error_operand);
    return mod;
}

void read_modrm(Cursor& in, Insn& d, const OpcodeRules& rules, std::uint8_t refused_regs,
                bool two_byte, std::uint8_t prefixes) {
    d.flags |= Insn::has_modrm;
    d.modrm = in.u8();
    d.modrm_mod = d.modrm >> 6;
    d.modrm_reg = (d.modrm >> 3) & 7;
    d.modrm_rm = d.modrm & 7;

    if (has_value(refused_regs, d.modrm_reg)) fail(d, Insn::error_opcode);
    if (!two_byte && d.opcode >= 0xD8 && d.opcode <= 0xDF) check_fpu(d, d.opcode);
    if (prefixes & PREFIX_LOCK) {
        if (d.modrm_mod == 3 || !has_value(rules.lock_regs, d.modrm_reg)) fail(d, Insn::error_lock);
    }
    unsigned mod = check_operands(d, rules, two_byte, prefixes);

    bool addr16 = prefixes & PREFIX_67;
    unsigned disp_size = 0;
    if (mod == 0) {
        disp_size = addr16 ? (d.modrm_rm == 6 ? 2 : 0) : (d.modrm_rm == 5 ? 4 : 0);
    } else if (mod == 1) {
        disp_size = 1;
    } else if (mod == 2) {
        disp_size = addr16 ? 2 : 4;
    }
    if (mod != 3 && d.modrm_rm == 4 && !addr16) {
        d.flags |= Insn::has_sib;
        d.sib = in.u8();
        d.sib_scale = d.sib >> 6;
        d.sib_index = (d.sib >> 3) & 7;
        d.sib_base = d.sib & 7;
        if (d.sib_base == 5 && (mod == 0 || mod == 2)) disp_size = 4;
    }
    switch (disp_size) {
        case 1: d.disp = in.u8(); d.flags |= Insn::has_disp8; break;
        case 2: d.disp = in.u16(); d.flags |= Insn::has_disp16; break;
        case 4: d.disp = in.u32(); d.flags |= Insn::has_disp32; break;
        default: break;
    }
}

void read_immediates(Cursor& in, Insn& d, std::uint8_t operands, std::uint8_t prefixes) {
    bool op16 = prefixes & PREFIX_66;
    if (operands & OPERAND_IMMZ) {
        if (operands & OPERAND_REL32) {
            if (op16) {
                d.imm = in.u16();
                d.flags |= Insn::has_imm16 | Insn::is_relative;
            } else {
                d.imm = in.u32();
                d.flags |= Insn::has_imm32 | Insn::is_relative;
            }
            return;
        }
        if (op16) {
            d.imm = in.u16();
            d.flags |= Insn::has_imm16;
        } else {
            d.imm = in.u32();
            d.flags |= Insn::has_imm32;
        }
    }
    if (operands & OPERAND_IMM16) {
        if (d.flags & Insn::has_imm32) {
            d.disp = in.u16();
            d.flags |= Insn::has_imm16;
        } else if (d.flags & Insn::has_imm16) {
            d.disp = in.u16();
            d.flags |= Insn::has_second_imm16;
        } else {
            d.imm = in.u16();
            d.flags |= Insn::has_imm16;
        }
    }
    if (operands & OPERAND_IMM8) {
        d.imm = (d.imm & ~0xFFu) | in.u8();
        d.flags |= Insn::has_imm8;
    }
    if (operands & OPERAND_REL32) {
        d.imm = in.u32();
        d.flags |= Insn::has_imm32 | Insn::is_relative;
    } else if (operands & OPERAND_REL8) {
        d.imm = in.u8();
        d.flags |= Insn::has_imm8 | Insn::is_relative;
    }
}

}  // namespace

unsigned decode_instruction(const void* code, DecodedInstruction* out) {
    Insn& d = *out;
    d = Insn{};
    Cursor in{static_cast<const std::uint8_t*>(code)};

    std::uint8_t prefixes = 0;
    d.opcode = read_prefixes(in, d, prefixes);
    d.flags = static_cast<std::uint32_t>(prefixes) << PREFIX_FLAGS_SHIFT;
    if (in.too_long) {
        fail(d, Insn::error_length);
        d.length = MAX_LENGTH;
        return MAX_LENGTH;
    }
    if (prefixes == 0) prefixes = PREFIX_NONE;

    bool two_byte = d.opcode == 0x0F;
    const OpcodeRules* rules;
    if (two_byte) {
        d.opcode2 = in.u8();
        rules = &DECODER_TABLE.two_byte[d.opcode2];
    } else {
        rules = &DECODER_TABLE.one_byte[d.opcode];
        if (d.opcode >= 0xA0 && d.opcode <= 0xA3) {
            // The memory offset of these moves has the address size.
            prefixes &= static_cast<std::uint8_t>(~PREFIX_66);
            if (prefixes & PREFIX_67) prefixes |= PREFIX_66;
        }
    }

    std::uint8_t operands = rules->operands;
    std::uint8_t refused_regs = 0;
    if (operands == INVALID_OPCODE) {
        fail(d, Insn::error_opcode);
        // Moves to and from test registers still carry their ModRM byte.
        operands = two_byte && (d.opcode2 == 0x24 || d.opcode2 == 0x26) ? OPERAND_MODRM : 0;
    } else {
        refused_regs = rules->refused_regs;
    }
    if (two_byte && (rules->invalid_with & prefixes)) fail(d, Insn::error_opcode);

    if (operands & OPERAND_MODRM) {
        read_modrm(in, d, *rules, refused_regs, two_byte, prefixes);
        if (!two_byte && (d.opcode == 0xF6 || d.opcode == 0xF7) && d.modrm_reg <= 1) {
            operands |= d.opcode == 0xF6 ? OPERAND_IMM8 : OPERAND_IMMZ;  // test r/m, imm
        }
    } else if (prefixes & PREFIX_LOCK) {
        fail(d, Insn::error_lock);
    }
    read_immediates(in, d, operands, prefixes);

    unsigned length = in.used;
    if (in.too_long) {
        fail(d, Insn::error_length);
        length = MAX_LENGTH;
    }
    d.length = static_cast<std::uint8_t>(length);
    return length;
}
