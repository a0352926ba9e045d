#include "hook/code_memory.h"

#include <windows.h>

CodeBlock* code_blocks = nullptr;

namespace {

constexpr std::size_t BLOCK_HEADER_SIZE = 32;
static_assert(sizeof(CodeBlock) <= BLOCK_HEADER_SIZE);

void*& next_free(void* slot) { return *static_cast<void**>(slot); }

CodeBlock* new_block() {
    void* memory =
        VirtualAlloc(nullptr, CODE_BLOCK_SIZE, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE);
    if (memory == nullptr) {
        return nullptr;
    }
    auto* block = static_cast<CodeBlock*>(memory);
    block->used = 0;
    block->free = nullptr;
    // Pushed in address order, so the topmost slot is handed out first.
    auto* base = static_cast<std::uint8_t*>(memory);
    for (std::size_t offset = BLOCK_HEADER_SIZE; offset + CODE_SLOT_SIZE <= CODE_BLOCK_SIZE;
         offset += CODE_SLOT_SIZE) {
        next_free(base + offset) = block->free;
        block->free = base + offset;
    }
    block->next = code_blocks;
    code_blocks = block;
    return block;
}

}  // namespace

void* alloc_code_slot() {
    CodeBlock* block = code_blocks;
    while (block != nullptr && block->free == nullptr) {
        block = block->next;
    }
    if (block == nullptr && (block = new_block()) == nullptr) {
        return nullptr;
    }
    void* slot = block->free;
    block->free = next_free(slot);
    ++block->used;
    return slot;
}

void free_code_slot(void* slot) {
    auto address = reinterpret_cast<std::uintptr_t>(slot);
    auto* owner = reinterpret_cast<CodeBlock*>(address & ~(CODE_BLOCK_SIZE - 1));
    CodeBlock* before = nullptr;
    CodeBlock* block = code_blocks;
    while (block != nullptr && block != owner) {
        before = block;
        block = block->next;
    }
    if (block == nullptr) {
        return;
    }
    next_free(slot) = block->free;
    block->free = slot;
    if (--block->used == 0) {
        (before != nullptr ? before->next : code_blocks) = block->next;
        VirtualFree(block, 0, MEM_RELEASE);
    }
}

bool is_executable_address(const void* address) {
    MEMORY_BASIC_INFORMATION info;
    if (VirtualQuery(address, &info, sizeof info) == 0) {
        return false;
    }
    constexpr DWORD EXECUTE_RIGHTS =
        PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    return info.State == MEM_COMMIT && (info.Protect & EXECUTE_RIGHTS) != 0;
}

bool is_code_filler(const void* address, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(address);
    if (size == 0) {
        return true;
    }
    std::uint8_t filler = bytes[0];
    if (filler != 0x00 && filler != 0x90 && filler != 0xCC) {
        return false;
    }
    for (std::size_t i = 1; i < size; ++i) {
        if (bytes[i] != filler) {
            return false;
        }
    }
    return true;
}
