// Executable memory for trampolines, and two questions about code bytes.
//
//   void* slot = alloc_code_slot();          // 32 bytes, read-write-execute
//   ... build code into it ...
//   free_code_slot(slot);                    // only when the hook is abandoned
//
// Slots come 127 to a 4096-byte block; a block is released when its last slot
// comes back. Not thread-safe: the hooking engine calls these under its lock.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::size_t CODE_SLOT_SIZE = 32;
constexpr std::size_t CODE_BLOCK_SIZE = 4096;

// A block of executable memory: this header, then 127 slots.
struct CodeBlock {
    CodeBlock* next;  // the next block of the list, null at the end
    void* free;       // first free slot; a free slot's first word points to the next
    std::uint32_t used;
};

// The list of blocks, newest first; null until the first slot is taken.
extern CodeBlock* code_blocks;

// A free slot (its bytes are not cleared), or null when no block can be had.
void* alloc_code_slot();

// Gives a slot back; an address outside every block is ignored.
void free_code_slot(void* slot);

// Whether the address lies in committed memory with an execute right. False
// when the memory cannot be queried.
bool is_executable_address(const void* address);

// Whether the `size` bytes at `address` are one filler byte (00, 90 or CC)
// repeated.
bool is_code_filler(const void* address, std::size_t size);
