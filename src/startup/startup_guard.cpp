#include "startup/startup_guard.h"

#include <exception>

// i686 Windows keeps a chain of exception registration records at FS:[0];
// mingw's compiler has no __try, so the guard registers a record of its own.
namespace {

struct GuardRecord {
    GuardRecord* next;  // the layout of the first two fields is the system's
    void* routine;
    GuardFilter filter;
    GuardHandler handler;
    void* context;
};

GuardRecord* chain_head() {
    GuardRecord* head;
    __asm__ volatile("movl %%fs:0, %0" : "=r"(head));
    return head;
}

void set_chain_head(GuardRecord* head) {
    __asm__ volatile("movl %0, %%fs:0" : : "r"(head) : "memory");
}

EXCEPTION_DISPOSITION __cdecl guard_routine(EXCEPTION_RECORD* record, void* frame, CONTEXT* context,
                                            void*) {
    if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) {
        return ExceptionContinueSearch;
    }
    auto* guard = static_cast<GuardRecord*>(frame);
    EXCEPTION_POINTERS pointers{record, context};
    if (guard->filter(&pointers) != EXCEPTION_EXECUTE_HANDLER) {
        return ExceptionContinueSearch;
    }
    // The handler ends the thread; the records above ours die with it.
    set_chain_head(guard->next);
    guard->handler(guard->context);
    return ExceptionContinueSearch;
}

void raise_thrown_error(const char* text) {
    ULONG_PTR argument = reinterpret_cast<ULONG_PTR>(text);
    RaiseException(THROWN_ERROR_CODE, EXCEPTION_NONCONTINUABLE, 1, &argument);
}

__attribute__((noinline)) void call_body(GuardedBody body, void* context) {
    try {
        body(context);
    } catch (const std::exception& error) {
        raise_thrown_error(error.what());
    } catch (...) {
        raise_thrown_error("unknown error");
    }
}

}  // namespace

void run_guarded(GuardedBody body, void* context, GuardFilter filter, GuardHandler handler) {
    GuardRecord record{chain_head(), reinterpret_cast<void*>(&guard_routine), filter, handler,
                       context};
    set_chain_head(&record);
    call_body(body, context);
    set_chain_head(record.next);
}
