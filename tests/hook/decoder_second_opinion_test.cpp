// The decoder against GNU objdump over the code of real i386 DLLs: Wine's own
// system DLLs and the mingw runtime. The listing is made at build time by
// objdump_listing.py; every instruction objdump lists is decoded here at the
// same offset of the image file and the lengths compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "hook/instruction_decoder.h"

namespace {

using Insn = DecodedInstruction;

struct Listed {
    const std::uint8_t* bytes;
    unsigned length;   // objdump's
    std::string_view text;  // objdump's
};

bool starts_with(std::string_view text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool objdump_refuses(const Listed& l) { return starts_with(l.text, "(bad)"); }

bool agree(const Listed& l, const Insn& d) {
    bool ours_invalid = d.flags & Insn::error_any;
    return objdump_refuses(l) ? ours_invalid : !ours_invalid && d.length == l.length;
}

// Why decoder and objdump may differ: instructions the decoder knowingly does
// not cover (it refuses them, so the hooking engine never moves them), and two
// notations of objdump's. Null when none explains the difference.
const char* known_difference(const Listed& l, const Insn& d) {
    const std::uint8_t* b = l.bytes;
    bool invalid = d.flags & Insn::error_any;
    if (starts_with(l.text, ".byte")) {
        return "objdump stops at a symbol or section end and lists a byte (.byte), no instruction";
    }
    if (b[0] == 0x9B && d.length == 1 && !invalid && l.length > 1) {
        return "fwait (9B) is an instruction of its own; objdump folds it into the waiting x87 "
               "mnemonic (fstsw, fstcw, ...)";
    }
    if (b[0] == 0xD6 && d.length == 1 && !invalid && objdump_refuses(l)) {
        return "salc (D6), undocumented, one byte; objdump knows no such instruction";
    }
    if (!invalid) {
        return nullptr;
    }
    // Refused by the decoder.
    if (d.flags & Insn::error_lock) {
        return "lock prefix on an instruction that does not allow it (the processor faults)";
    }
    if (d.opcode == 0x0F && (d.opcode2 == 0x0B || d.opcode2 == 0xB9 || d.opcode2 == 0xFF)) {
        return "ud0/ud1/ud2: undefined on purpose";
    }
    if (d.opcode == 0x0F && (d.opcode2 == 0x38 || d.opcode2 == 0x3A)) {
        return "three-byte maps 0F 38 and 0F 3A (SSSE3, SSE4, AES-NI, SHA, movbe, crc32)";
    }
    if ((d.opcode == 0xC4 || d.opcode == 0xC5 || d.opcode == 0x62) && d.modrm_mod == 3) {
        return "VEX and EVEX encodings (AVX, AVX-512, BMI)";
    }
    if (d.opcode == 0x8F && d.modrm_reg != 0) {
        return "AMD XOP encoding";
    }
    if (d.opcode == 0x0F && d.rep_prefix == 0xF3 && d.opcode2 >= 0xBC && d.opcode2 <= 0xBD) {
        return "F3 0F BC/BD (tzcnt, lzcnt of BMI1/ABM)";
    }
    if (d.opcode == 0x0F && (d.opcode2 == 0x78 || d.opcode2 == 0x79 || d.opcode2 == 0xB8)) {
        return "0F 78, 0F 79, 0F B8 (vmread, vmwrite, SSE4a extrq/insertq, popcnt)";
    }
    if (d.opcode == 0x0F && d.opcode2 == 0x01 && d.modrm_mod == 3) {
        return "system instructions of 0F 01 in register form (xgetbv, monitor, mwait, rdtscp, ...)";
    }
    if ((d.opcode == 0xC6 || d.opcode == 0xC7) && d.modrm == 0xF8) {
        return "TSX xabort/xbegin";
    }
    if (d.opcode == 0x8E && d.modrm_reg == 1) {
        return "mov into cs (the processor faults)";
    }
    return nullptr;
}

std::string read_whole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(0, std::ios::end);
    std::string bytes(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

TEST(DecoderSecondOpinion, AgreesWithObjdumpOnRealDllsBeyondTheKnownClasses) {
    const std::string listing = read_whole(ZYN_OBJDUMP_LISTING);
    ASSERT_FALSE(listing.empty()) << "no listing " << ZYN_OBJDUMP_LISTING;

    std::string image;
    std::string image_name;
    long total = 0, agreed = 0;
    std::map<std::string, long> by_class;
    std::vector<std::string> unexplained;
    for (std::size_t at = 0; at < listing.size();) {
        std::size_t end = listing.find('\n', at);
        if (end == std::string::npos) end = listing.size();
        std::string_view line(listing.data() + at, end - at);
        at = end + 1;
        if (starts_with(line, "image ")) {
            image_name = std::string(line.substr(6));
            image = read_whole("Z:" + image_name);
            ASSERT_FALSE(image.empty()) << image_name;
            image.resize(image.size() + 32);  // an instruction cut by the file's end reads zeros
            continue;
        }
        // "<offset, hex> <length> <text>"
        char* after = nullptr;
        unsigned long offset = std::strtoul(line.data(), &after, 16);
        Listed l;
        l.length = static_cast<unsigned>(std::strtoul(after, &after, 10));
        std::size_t text_at = static_cast<std::size_t>(after - line.data()) + 1;
        l.text = text_at < line.size() ? line.substr(text_at) : std::string_view();
        ASSERT_LT(offset + 16, image.size()) << line;
        l.bytes = reinterpret_cast<const std::uint8_t*>(image.data()) + offset;

        Insn d;
        decode_instruction(l.bytes, &d);
        ++total;
        if (agree(l, d)) {
            ++agreed;
        } else if (const char* why = known_difference(l, d)) {
            ++by_class[why];
        } else if (unexplained.size() < 40) {
            char bytes[64];
            std::snprintf(bytes, sizeof bytes, "%02x %02x %02x %02x %02x %02x", l.bytes[0],
                          l.bytes[1], l.bytes[2], l.bytes[3], l.bytes[4], l.bytes[5]);
            unexplained.push_back(image_name + " +" + std::to_string(offset) + ": " + bytes +
                                  " | objdump " + std::to_string(l.length) + " '" +
                                  std::string(l.text) + "', decoder " + std::to_string(d.length) +
                                  ((d.flags & Insn::error_any) ? " invalid" : ""));
        }
    }

    std::printf("decoder vs objdump: %ld instructions, %ld agree (%.4f%%)\n", total, agreed,
                100.0 * agreed / total);
    for (const auto& [why, count] : by_class) {
        std::printf("  %7ld  %s\n", count, why.c_str());
    }
    EXPECT_GE(total, 200000);
    for (const std::string& u : unexplained) {
        ADD_FAILURE() << "unexplained: " << u;
    }
}

}  // namespace
