#include "code_pages.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace test {

std::vector<std::uint8_t> hex(const char* text) {
    std::vector<std::uint8_t> bytes;
    const char* p = text;
    while (*p != '\0') {
        if (*p == ' ') {
            ++p;
            continue;
        }
        char* end = nullptr;
        unsigned long value = std::strtoul(p, &end, 16);
        if (end != p + 2 || value > 0xFF) {
            throw std::invalid_argument(std::string("bad hex: ") + text);
        }
        bytes.push_back(static_cast<std::uint8_t>(value));
        p = end;
    }
    return bytes;
}

CodePages::CodePages(std::size_t pages, DWORD protection) : size(pages * 4096) {
    base = static_cast<std::uint8_t*>(
        VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, protection));
    if (base == nullptr) {
        throw std::runtime_error("VirtualAlloc failed");
    }
}

CodePages::~CodePages() { VirtualFree(base, 0, MEM_RELEASE); }

std::uint8_t* place_before_no_access(CodePages& two_pages, const std::vector<std::uint8_t>& bytes) {
    DWORD old;
    VirtualProtect(two_pages.page(1), 4096, PAGE_READWRITE, &old);
    std::uint8_t* at = two_pages.page(1) - bytes.size();
    std::memcpy(at, bytes.data(), bytes.size());
    VirtualProtect(two_pages.page(1), 4096, PAGE_NOACCESS, &old);
    return at;
}

std::uint8_t* put(std::uint8_t* at, const std::vector<std::uint8_t>& bytes) {
    std::memcpy(at, bytes.data(), bytes.size());
    FlushInstructionCache(GetCurrentProcess(), at, bytes.size());
    return at;
}

}  // namespace test
