// Executable memory for the hooking engine's tests: code written from hex
// text, placed where a test needs it.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace test {

// "55 8B EC" -> {0x55, 0x8B, 0xEC}.
std::vector<std::uint8_t> hex(const char* text);

// Pages from VirtualAlloc, read-write-execute, released at the end.
struct CodePages {
    explicit CodePages(std::size_t pages = 1, DWORD protection = PAGE_EXECUTE_READWRITE);
    ~CodePages();
    CodePages(const CodePages&) = delete;
    CodePages& operator=(const CodePages&) = delete;

    std::uint8_t* page(std::size_t index) const { return base + index * 4096; }

    std::uint8_t* base;
    std::size_t size;
};

// Copies `bytes` so that they end where the first of two pages ends; the
// second page is made inaccessible, so reading one byte beyond them faults.
std::uint8_t* place_before_no_access(CodePages& two_pages, const std::vector<std::uint8_t>& bytes);

// Writes `bytes` at `at` and returns `at`.
std::uint8_t* put(std::uint8_t* at, const std::vector<std::uint8_t>& bytes);

}  // namespace test
