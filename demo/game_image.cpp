#include "game_image.h"

#include <windows.h>

#include <cstring>
#include <mutex>
#include <set>

#include "startup/host_game.h"

// The region's memory: Wine has the low addresses taken before a program's
// code runs, so a program that wants them is linked at a low image base
// (ZYN_GAME_IMAGE_LINK_OPTIONS) and this block goes first in its image, in
// the section the linker puts before all other code; it then spans the
// game's region whatever the size of the program's own code.
asm(R"(
    .section .init, "xr"
    .balign 4096
zyn_reserved_region:
    .space 0x780000
    .text
)");

// Named for the assembly in run_handler_jump.
std::uint32_t esp_at_jump asm("zyn_esp_at_jump") = 0;
std::uint32_t handler_jump_entry asm("zyn_handler_jump_entry") = host::PATCH_HANDLER_JUMP;

namespace {

constexpr std::uintptr_t REGION_START = 0x400000;
constexpr std::uintptr_t REGION_END = (host::FLOW_STATE + 4 + 0xfff) & ~std::uintptr_t{0xfff};
// Where the banner's package objects live: unused space in the region.
constexpr std::uintptr_t BANNER_OBJECTS = 0x800000;
// Where the jump at 0x4b6eda and 0x4c347b lead once patched.
constexpr std::uintptr_t JUMP_1_TARGET = host::PATCH_JUMP_1 + 5 + 0xB3;
constexpr std::uintptr_t JUMP_2_TARGET = host::PATCH_JUMP_2 + 5 + 0xB3;
// The function that holds the short conditional jump patched at 0x534535.
constexpr std::uintptr_t SHORT_JUMP_FUNCTION = host::PATCH_SHORT_JUMP - 4;

extern char reserved_region[0x780000] asm("zyn_reserved_region");

std::mutex calls_lock;
std::vector<GameCall> calls;
std::set<std::string> loaded_banners;
std::uint32_t package_loads = 0;

void record(std::uintptr_t function, std::vector<std::string> args, std::uint32_t result) {
    std::lock_guard<std::mutex> hold(calls_lock);
    calls.push_back(GameCall{function, std::move(args), result});
}

std::string text_or_null(const char* text) { return text ? text : "(null)"; }

// The game functions' bodies. They are called by the generated code below,
// which has the game's own calling conventions.
extern "C" std::uint32_t __cdecl game_load_package(std::uint32_t first, const char* name,
                                                   std::uint32_t third) {
    std::uint32_t result;
    {
        std::lock_guard<std::mutex> hold(calls_lock);
        result = 0x7E570000 + ++package_loads;
    }
    record(host::LOAD_PACKAGE, {std::to_string(first), text_or_null(name), std::to_string(third)},
           result);
    return result;
}

// Answers a byte; the upper bytes are noise that a caller must not read.
extern "C" std::uint32_t __cdecl game_banner_is_loaded(const char* name) {
    bool loaded;
    {
        std::lock_guard<std::mutex> hold(calls_lock);
        loaded = name && loaded_banners.count(name);
    }
    std::uint32_t result = 0xABCDEF00u | (loaded ? 1u : 0u);
    record(host::BANNER_IS_LOADED, {text_or_null(name)}, result & 0xff);
    return result;
}

extern "C" std::uint32_t __cdecl game_banner_load(std::uint32_t kind, const char* name,
                                                  std::uint32_t a, std::uint32_t b,
                                                  std::uint32_t c) {
    {
        std::lock_guard<std::mutex> hold(calls_lock);
        if (name) {
            loaded_banners.insert(name);
        }
    }
    record(host::BANNER_LOAD,
           {std::to_string(kind), text_or_null(name), std::to_string(a), std::to_string(b),
            std::to_string(c)},
           0);
    return 0;
}

extern "C" std::uint32_t __cdecl game_banner_object(const char* name) {
    std::uint32_t object = 0;
    {
        std::lock_guard<std::mutex> hold(calls_lock);
        if (name && loaded_banners.count(name)) {
            object = BANNER_OBJECTS + 16 * std::distance(loaded_banners.begin(),
                                                         loaded_banners.find(name));
        }
    }
    record(host::BANNER_OBJECT, {text_or_null(name)}, object);
    return object;
}

extern "C" std::uint32_t __cdecl game_banner_set_texts(std::uint32_t object, const char* title,
                                                       const char* artist,
                                                       const char* playlist) {
    record(host::BANNER_SET_TEXTS,
           {std::to_string(object), text_or_null(title), text_or_null(artist),
            text_or_null(playlist)},
           0);
    return 0;
}

ResumeState resume_state;

// Called at 0x57eda8 with the block that pushfd and pushad left on the stack.
extern "C" void __cdecl game_record_resume(const std::uint32_t* saved) {
    // pushad order, lowest address first: edi esi ebp esp ebx edx ecx eax; then eflags,
    // then what was on the stack on arrival: the return address and the marker.
    resume_state.edi = saved[0];
    resume_state.esi = saved[1];
    resume_state.ebp = saved[2];
    resume_state.ebx = saved[4];
    resume_state.edx = saved[5];
    resume_state.ecx = saved[6];
    resume_state.eax = saved[7];
    resume_state.eflags = saved[8] & 0x8d5;  // CF PF AF ZF SF OF
    std::uint32_t arrival_esp = saved[3] + 4;
    resume_state.esp_offset = arrival_esp - esp_at_jump;
    resume_state.stack_marker = saved[10];
}

// Writes machine code at a fixed address.
struct Emitter {
    std::uint8_t* at;
    explicit Emitter(std::uintptr_t address) : at(reinterpret_cast<std::uint8_t*>(address)) {}
    Emitter& bytes(std::initializer_list<std::uint8_t> list) {
        for (std::uint8_t b : list) {
            *at++ = b;
        }
        return *this;
    }
    Emitter& word(std::uint32_t value) {
        std::memcpy(at, &value, 4);
        at += 4;
        return *this;
    }
    Emitter& call_absolute(const void* function) {  // mov eax, function; call eax
        bytes({0xB8}).word(reinterpret_cast<std::uint32_t>(function));
        return bytes({0xFF, 0xD0});
    }
};

// push ebp; mov ebp, esp; pushes the stack arguments (and ECX for a method)
// for the body, calls it, and returns as the game's convention wants.
void emit_game_function(std::uintptr_t address, int stack_args, bool thiscall,
                        const void* body) {
    Emitter code(address);
    code.bytes({0x55, 0x8B, 0xEC});
    for (int i = stack_args - 1; i >= 0; --i) {
        code.bytes({0xFF, 0x75, static_cast<std::uint8_t>(8 + 4 * i)});  // push [ebp+8+4i]
    }
    int pushed = stack_args;
    if (thiscall) {
        code.bytes({0x51});  // push ecx
        ++pushed;
    }
    code.call_absolute(body);
    code.bytes({0x83, 0xC4, static_cast<std::uint8_t>(4 * pushed)});  // add esp, n
    code.bytes({0x5D});                                                // pop ebp
    if (thiscall) {
        code.bytes({0xC2, static_cast<std::uint8_t>(4 * stack_args), 0x00});  // ret n
    } else {
        code.bytes({0xC3});
    }
}

void emit_patched_places() {
    // A function that answers 1; the patch makes it return at once.
    Emitter(host::PATCH_RETURN).bytes({0xB8}).word(1).bytes({0xC3});
    // xor eax, eax; nop; nop; jnz +6 (never taken); mov eax, 1; ret; mov eax, 2; ret.
    // The patch turns the jnz into a jmp.
    Emitter(SHORT_JUMP_FUNCTION)
        .bytes({0x31, 0xC0, 0x90, 0x90, 0x75, 0x06})
        .bytes({0xB8}).word(1).bytes({0xC3})
        .bytes({0xB8}).word(2).bytes({0xC3});
    // mov eax, 1; ret at the patched place, mov eax, 2; ret where the jump leads.
    for (auto [place, target] : {std::pair{host::PATCH_JUMP_1, JUMP_1_TARGET},
                                 std::pair{host::PATCH_JUMP_2, JUMP_2_TARGET}}) {
        Emitter(place).bytes({0xB8}).word(1).bytes({0xC3});
        Emitter(target).bytes({0xB8}).word(2).bytes({0xC3});
    }
    // mov eax, ORIGINAL_EAX: the five bytes the jump replaces; then, at 0x57eda8,
    // pushfd; pushad; push esp; call the recorder; add esp, 4; popad; popfd; ret.
    Emitter(host::PATCH_HANDLER_JUMP).bytes({0xB8}).word(ORIGINAL_EAX);
    Emitter(host::HANDLER_RESUME)
        .bytes({0x9C, 0x60, 0x54})
        .call_absolute(reinterpret_cast<const void*>(&game_record_resume))
        .bytes({0x83, 0xC4, 0x04, 0x61, 0x9D, 0xC3});
}

std::uint32_t call_with_eax_zero(std::uintptr_t address) {
    std::uint32_t result;
    // The address sits in ECX, which the call may change like EAX and EDX.
    asm volatile("xorl %%eax, %%eax\n\tcall *%1"
                 : "=&a"(result), "+c"(address)
                 :
                 : "edx", "memory", "cc");
    return result;
}

}  // namespace

bool map_game_image() {
    static bool mapped = false;
    if (mapped) {
        return true;
    }
    auto reserved = reinterpret_cast<std::uintptr_t>(reserved_region);
    if (reserved > REGION_START || reserved + sizeof reserved_region < REGION_END) {
        return false;
    }
    void* region = reinterpret_cast<void*>(REGION_START);
    DWORD old_protection;
    if (!VirtualProtect(region, REGION_END - REGION_START, PAGE_EXECUTE_READWRITE,
                        &old_protection)) {
        return false;
    }
    std::memset(region, 0xCC, host::VARIABLE_1 - REGION_START);  // int3 between functions
    emit_game_function(host::LOAD_PACKAGE, 3, false,
                       reinterpret_cast<const void*>(&game_load_package));
    emit_game_function(host::BANNER_IS_LOADED, 1, false,
                       reinterpret_cast<const void*>(&game_banner_is_loaded));
    emit_game_function(host::BANNER_LOAD, 5, false,
                       reinterpret_cast<const void*>(&game_banner_load));
    emit_game_function(host::BANNER_OBJECT, 1, false,
                       reinterpret_cast<const void*>(&game_banner_object));
    emit_game_function(host::BANNER_SET_TEXTS, 3, true,
                       reinterpret_cast<const void*>(&game_banner_set_texts));
    emit_patched_places();
    *reinterpret_cast<std::uint32_t*>(host::VARIABLE_1) = 0xAAAAAAAA;
    *reinterpret_cast<std::uint32_t*>(host::VARIABLE_2) = 0xBBBBBBBB;
    FlushInstructionCache(GetCurrentProcess(), region, REGION_END - REGION_START);
    mapped = true;
    return true;
}

std::vector<GameCall> game_calls() {
    std::lock_guard<std::mutex> hold(calls_lock);
    return calls;
}

void clear_game_calls() {
    std::lock_guard<std::mutex> hold(calls_lock);
    calls.clear();
}

std::uint32_t load_package(std::uint32_t first, const char* name, std::uint32_t third) {
    auto game_function = reinterpret_cast<std::uint32_t(__cdecl*)(std::uint32_t, const char*,
                                                                  std::uint32_t)>(
        host::LOAD_PACKAGE);
    return game_function(first, name, third);
}

void set_flow_state(std::uint32_t value) {
    *reinterpret_cast<volatile std::uint32_t*>(host::FLOW_STATE) = value;
}

std::uint32_t read_game_word(std::uintptr_t address) {
    return *reinterpret_cast<volatile std::uint32_t*>(address);
}

PatchedPaths run_patched_places() {
    return PatchedPaths{
        static_cast<int>(call_with_eax_zero(host::PATCH_RETURN)),
        static_cast<int>(call_with_eax_zero(SHORT_JUMP_FUNCTION)),
        static_cast<int>(call_with_eax_zero(host::PATCH_JUMP_1)),
        static_cast<int>(call_with_eax_zero(host::PATCH_JUMP_2)),
    };
}

ResumeState run_handler_jump() {
    resume_state = ResumeState{};
    // Every register gets a known value, the flags a known state (all the
    // arithmetic flags clear), a marker goes on the stack, and the game's code
    // is entered by a call, so that 0x57eda8's ret comes back here.
    asm volatile(
        "pushal\n\t"
        "pushl $0xC0FFEE00\n\t"
        "movl $0x11111111, %%ebx\n\t"
        "movl $0x22222222, %%ecx\n\t"
        "movl $0x33333333, %%edx\n\t"
        "movl $0x44444444, %%esi\n\t"
        "movl $0x66666666, %%edi\n\t"
        "movl $0x12345678, %%ebp\n\t"
        "movl $0x77777777, %%eax\n\t"
        "pushl $0x202\n\t"
        "popfl\n\t"
        "leal -4(%%esp), %%eax\n\t"
        "movl %%eax, zyn_esp_at_jump\n\t"
        "movl $0x77777777, %%eax\n\t"
        "call *zyn_handler_jump_entry\n\t"
        "addl $4, %%esp\n\t"
        "popal\n\t"
        :
        :
        : "memory", "cc");
    return resume_state;
}
