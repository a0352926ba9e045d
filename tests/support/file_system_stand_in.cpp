/*
 * Hooks eight kernel32 file calls so that they follow the rules of the current scope. A path is
 * first checked in the form the caller gave, then its shown names are turned into real ones, then
 * the refusing folder is tested, and only after that does the real function run. Listings are
 * different: the first call reads the whole folder into memory, and later calls are served from
 * there. The hooks are made once per process, and each scope only switches them on and off.
 */
#include "support/file_system_stand_in.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <mutex>
#include <set>
#include <stdexcept>

#include "hook/hook_table.h"

namespace test {

namespace {

// Written only while the hooks are off: filled before they are switched on, emptied after they are
// switched off.
FileSystemRules rules;
std::mutex listings_lock;
// A listing the stand-in serves itself: every entry read at the first call.
struct Listing {
    std::vector<WIN32_FIND_DATAW> entries;
    std::size_t next = 0;
};
// The listings still open. A handle given to the caller is the address of one of these, and being
// in this set is what tells it from a real search handle.
std::set<Listing*> listings;

constexpr std::wstring_view PREFIX = L"\\\\?\\";

bool prefixed(std::wstring_view path) { return path.substr(0, PREFIX.size()) == PREFIX; }

std::wstring lower(std::wstring_view text) {
    std::wstring lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    return lowered;
}

// Windows' answer to the path's form, or 0 when it takes it.
DWORD form_error(const wchar_t* path) {
    // A null path passes here and becomes an empty one in real_path.
    if (!rules.path_limit || path == nullptr) {
        return 0;
    }
    const std::wstring_view text(path);
    if (!prefixed(text)) {
        // The size leaves out the closing zero: 259 characters pass, 260 fail.
        return text.size() >= MAX_PATH ? ERROR_PATH_NOT_FOUND : 0;
    }
    const std::wstring_view rest = text.substr(PREFIX.size());
    if (rest.find(L'/') != std::wstring_view::npos) {
        return ERROR_INVALID_NAME;
    }
    // Walks the parts between backslashes; `<=` lets the last, possibly empty, part be looked at
    // too. For "C:\a\.." the parts start at 0, 3 and 5, and the third one is refused.
    for (std::size_t start = 0; start <= rest.size();) {
        std::size_t end = rest.find(L'\\', start);
        end = end == std::wstring_view::npos ? rest.size() : end;
        const std::wstring_view part = rest.substr(start, end - start);
        if (part == L"." || part == L"..") {
            return ERROR_INVALID_NAME;
        }
        start = end + 1;
    }
    return 0;
}

// The path with every shown name made the real one.
std::wstring real_path(const wchar_t* path) {
    std::wstring real(path ? path : L"");
    for (const auto& [shown, name] : rules.shown_names) {
        // After a replacement the search goes on behind the new name, so a real name that itself
        // contains the shown one is not replaced again.
        for (std::size_t at = real.find(shown); at != std::wstring::npos;
             at = real.find(shown, at + name.size())) {
            // Only a whole part counts: a shown "a.ogg" leaves "aa.ogg" alone.
            const bool starts = at == 0 || real[at - 1] == L'\\';
            const std::size_t after = at + shown.size();
            const bool ends = after == real.size() || real[after] == L'\\';
            if (starts && ends) {
                real.replace(at, shown.size(), name);
            }
        }
    }
    return real;
}

// Whether `path` names an entry of the folder that refuses new files.
bool in_refusing_folder(const std::wstring& path) {
    // Without this, a path such as "\x.txt", whose folder part is empty, would match the unset
    // rule.
    if (rules.refuses_new_files.empty()) {
        return false;
    }
    std::wstring_view text(path);
    if (prefixed(text)) {
        text.remove_prefix(PREFIX.size());
    }
    // Only direct entries of the folder match, not those in its subfolders. Case does not matter,
    // and the rule's path must have no closing slash.
    const std::size_t slash = text.find_last_of(L"\\/");
    return slash != std::wstring_view::npos &&
           lower(text.substr(0, slash)) == lower(rules.refuses_new_files);
}

// One hooked export: `target` is its address in kernel32, used to switch the hook, and `original`
// is the way to the real function while the hook is on.
template <typename Fn>
struct Hooked {
    const char* name;
    void* detour;
    Fn original = nullptr;
    void* target = nullptr;
};

using CreateFileWFn = HANDLE(WINAPI*)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD,
                                      HANDLE);
using FindFirstFileExWFn = HANDLE(WINAPI*)(LPCWSTR, FINDEX_INFO_LEVELS, LPVOID, FINDEX_SEARCH_OPS,
                                           LPVOID, DWORD);
using FindNextFileWFn = BOOL(WINAPI*)(HANDLE, LPWIN32_FIND_DATAW);
using FindCloseFn = BOOL(WINAPI*)(HANDLE);
using GetFileAttributesWFn = DWORD(WINAPI*)(LPCWSTR);
using GetFileAttributesExWFn = BOOL(WINAPI*)(LPCWSTR, GET_FILEEX_INFO_LEVELS, LPVOID);
using MoveFileExWFn = BOOL(WINAPI*)(LPCWSTR, LPCWSTR, DWORD);
using DeleteFileWFn = BOOL(WINAPI*)(LPCWSTR);

// Declared ahead because the table below needs their addresses, while their bodies call through
// the table.
HANDLE WINAPI stand_in_create_file(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD,
                                   HANDLE);
HANDLE WINAPI stand_in_find_first(LPCWSTR, FINDEX_INFO_LEVELS, LPVOID, FINDEX_SEARCH_OPS, LPVOID,
                                  DWORD);
BOOL WINAPI stand_in_find_next(HANDLE, LPWIN32_FIND_DATAW);
BOOL WINAPI stand_in_find_close(HANDLE);
DWORD WINAPI stand_in_attributes(LPCWSTR);
BOOL WINAPI stand_in_attributes_ex(LPCWSTR, GET_FILEEX_INFO_LEVELS, LPVOID);
BOOL WINAPI stand_in_move(LPCWSTR, LPCWSTR, DWORD);
BOOL WINAPI stand_in_delete(LPCWSTR);

Hooked<CreateFileWFn> create_file{"CreateFileW", reinterpret_cast<void*>(stand_in_create_file)};
Hooked<FindFirstFileExWFn> find_first{"FindFirstFileExW",
                                      reinterpret_cast<void*>(stand_in_find_first)};
Hooked<FindNextFileWFn> find_next{"FindNextFileW", reinterpret_cast<void*>(stand_in_find_next)};
Hooked<FindCloseFn> find_close{"FindClose", reinterpret_cast<void*>(stand_in_find_close)};
Hooked<GetFileAttributesWFn> attributes{"GetFileAttributesW",
                                        reinterpret_cast<void*>(stand_in_attributes)};
Hooked<GetFileAttributesExWFn> attributes_ex{"GetFileAttributesExW",
                                             reinterpret_cast<void*>(stand_in_attributes_ex)};
Hooked<MoveFileExWFn> move{"MoveFileExW", reinterpret_cast<void*>(stand_in_move)};
Hooked<DeleteFileWFn> delete_file{"DeleteFileW", reinterpret_cast<void*>(stand_in_delete)};

template <typename Result>
Result refuse(DWORD error, Result result) {
    SetLastError(error);
    return result;
}

HANDLE WINAPI stand_in_create_file(LPCWSTR path, DWORD access, DWORD share,
                                   LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                                   HANDLE model) {
    // Noted before any check, so refused paths are recorded too, and under their shown names.
    if (rules.opens != nullptr) {
        rules.opens->emplace_back(path ? path : L"", access);
    }
    if (const DWORD error = form_error(path)) {
        return refuse(error, INVALID_HANDLE_VALUE);
    }
    const std::wstring real = real_path(path);
    // These three can make a file. CREATE_ALWAYS and OPEN_ALWAYS also take one that exists, so the
    // test below refuses only if nothing is there yet.
    const bool makes = disposition == CREATE_NEW || disposition == CREATE_ALWAYS ||
                       disposition == OPEN_ALWAYS;
    if (makes && in_refusing_folder(real) &&
        attributes.original(real.c_str()) == INVALID_FILE_ATTRIBUTES) {
        return refuse(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
    }
    return create_file.original(real.c_str(), access, share, security, disposition, flags, model);
}

HANDLE WINAPI stand_in_find_first(LPCWSTR pattern, FINDEX_INFO_LEVELS level, LPVOID data,
                                  FINDEX_SEARCH_OPS search, LPVOID filter, DWORD flags) {
    if (const DWORD error = form_error(pattern)) {
        return refuse(error, INVALID_HANDLE_VALUE);
    }
    const std::wstring real = real_path(pattern);
    auto* listing = new Listing;
    WIN32_FIND_DATAW entry;
    HANDLE found = find_first.original(real.c_str(), level, &entry, search, filter, flags);
    if (found == INVALID_HANDLE_VALUE) {
        delete listing;
        return INVALID_HANDLE_VALUE;
    }
    // The real call has already delivered the first entry, so it is stored before the next one is
    // asked for. A listing therefore has at least one entry.
    do {
        for (const auto& [shown, name] : rules.shown_names) {
            if (name == entry.cFileName) {
                wcsncpy(entry.cFileName, shown.c_str(), MAX_PATH - 1);
                // wcsncpy writes no closing zero when the name fills the space.
                entry.cFileName[MAX_PATH - 1] = L'\0';
            }
        }
        listing->entries.push_back(entry);
    } while (find_next.original(found, &entry));
    // The entries are copies, so the real search can end here.
    find_close.original(found);
    if (rules.unsorted_listings) {
        std::sort(listing->entries.begin(), listing->entries.end(),
                  [](const WIN32_FIND_DATAW& a, const WIN32_FIND_DATAW& b) {
                      // Descending by lower-case name: a, B, c comes out as c, B, a.
                      return lower(a.cFileName) > lower(b.cFileName);
                  });
    }
    *static_cast<WIN32_FIND_DATAW*>(data) = listing->entries[listing->next++];
    std::lock_guard guard(listings_lock);
    listings.insert(listing);
    // The first entry is already handed out, so `next` is 1 when the caller gets this handle.
    return reinterpret_cast<HANDLE>(listing);
}

// Gives null for a handle that is not one of ours. The value is only compared, never followed, so
// a real search handle can be passed in.
Listing* listing_of(HANDLE handle) {
    std::lock_guard guard(listings_lock);
    const auto found = listings.find(reinterpret_cast<Listing*>(handle));
    return found == listings.end() ? nullptr : *found;
}

BOOL WINAPI stand_in_find_next(HANDLE handle, LPWIN32_FIND_DATAW data) {
    Listing* listing = listing_of(handle);
    if (listing == nullptr) {
        return find_next.original(handle, data);
    }
    if (listing->next == listing->entries.size()) {
        // The same end that Windows reports, which callers use to tell a finished listing from a
        // failed one.
        return refuse(ERROR_NO_MORE_FILES, FALSE);
    }
    *data = listing->entries[listing->next++];
    return TRUE;
}

BOOL WINAPI stand_in_find_close(HANDLE handle) {
    Listing* listing = listing_of(handle);
    if (listing == nullptr) {
        return find_close.original(handle);
    }
    {
        std::lock_guard guard(listings_lock);
        // Out of the set before it is deleted, so a lookup cannot return a listing that is gone.
        listings.erase(listing);
    }
    delete listing;
    return TRUE;
}

DWORD WINAPI stand_in_attributes(LPCWSTR path) {
    if (const DWORD error = form_error(path)) {
        return refuse(error, INVALID_FILE_ATTRIBUTES);
    }
    return attributes.original(real_path(path).c_str());
}

BOOL WINAPI stand_in_attributes_ex(LPCWSTR path, GET_FILEEX_INFO_LEVELS level, LPVOID data) {
    if (const DWORD error = form_error(path)) {
        return refuse(error, FALSE);
    }
    return attributes_ex.original(real_path(path).c_str(), level, data);
}

BOOL WINAPI stand_in_move(LPCWSTR from, LPCWSTR to, DWORD flags) {
    // 0 only when both forms are accepted. If both fail, the larger code wins: ERROR_INVALID_NAME
    // (123) over ERROR_PATH_NOT_FOUND (3).
    if (const DWORD error = std::max(form_error(from), form_error(to))) {
        return refuse(error, FALSE);
    }
    const std::wstring real_from = real_path(from);
    const std::wstring real_to = real_path(to);
    // A move takes an entry from one folder and adds it to another, so either end is enough to
    // refuse it.
    if (in_refusing_folder(real_from) || in_refusing_folder(real_to)) {
        return refuse(ERROR_ACCESS_DENIED, FALSE);
    }
    return move.original(real_from.c_str(), real_to.c_str(), flags);
}

BOOL WINAPI stand_in_delete(LPCWSTR path) {
    if (const DWORD error = form_error(path)) {
        return refuse(error, FALSE);
    }
    const std::wstring real = real_path(path);
    // Refused by folder alone, whether or not the file exists.
    if (in_refusing_folder(real)) {
        return refuse(ERROR_ACCESS_DENIED, FALSE);
    }
    return delete_file.original(real.c_str());
}

template <typename Fn>
void make_hook(Hooked<Fn>& hook) {
    hook.target = reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), hook.name));
    void* original = nullptr;
    if (hook.target == nullptr ||
        hook_create(hook.target, hook.detour, &original) != hook_ok) {
        throw std::runtime_error(std::string("cannot hook ") + hook.name);
    }
    // Has to be set before the hook is switched on, because the detours call through it.
    hook.original = reinterpret_cast<Fn>(original);
}

template <typename... Hooks>
void switch_hooks(bool on, Hooks&... hooks) {
    for (void* target : {hooks.target...}) {
        if ((on ? hook_enable(target) : hook_disable(target)) != hook_ok) {
            throw std::runtime_error("cannot switch the file system's stand-in");
        }
    }
}

// The hooks here must be the ones made in the constructor; a new one has to be added in both
// places.
void switch_all(bool on) {
    switch_hooks(on, create_file, find_first, find_next, find_close, attributes, attributes_ex,
                 move, delete_file);
}

}  // namespace

FileSystemStandIn::FileSystemStandIn(FileSystemRules given) {
    // A static, so its body runs for the first scope only and later scopes reuse the hooks.
    static const bool made = [] {
        hook_engine_init();
        make_hook(create_file);
        make_hook(find_first);
        make_hook(find_next);
        make_hook(find_close);
        make_hook(attributes);
        make_hook(attributes_ex);
        make_hook(move);
        make_hook(delete_file);
        return true;
    }();
    (void)made;
    rules = std::move(given);
    switch_all(true);
}

// Hooks go off before the rules are emptied, which also drops the pointer to the caller's `opens`.
// A listing begun in the scope must be closed in it too, since only the hooked calls understand
// its handle.
FileSystemStandIn::~FileSystemStandIn() {
    switch_all(false);
    rules = {};
}

}  // namespace test
