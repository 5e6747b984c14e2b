// Three pieces of the static run-time replaced for the Windows loader, each
// of which would otherwise link winpthread's thread machinery (threads,
// condition variables, read-write locks: some 30 KB) into a program that
// starts no thread. Each is defined here, so the linker never takes the
// object that holds the original (and would report duplicate symbols if a new
// call ever needed that object for something else).
#include <chrono>
#include <cstdint>

#include <windows.h>

// The C++ library keeps each thread's caught exceptions in a thread-local
// record that gcc builds on emulated thread-local storage (winpthread's keys).
// The compiler of the loader has the system's own thread-local storage, which
// every thread gets without any call. The record's layout is the C++ ABI's.
namespace __cxxabiv1 {
struct __cxa_exception;
}

namespace {

struct ExceptionGlobals {
    __cxxabiv1::__cxa_exception* caughtExceptions;
    unsigned int uncaughtExceptions;
};

thread_local ExceptionGlobals tExceptionGlobals{};

}  // namespace

extern "C" ExceptionGlobals* __cxa_get_globals() noexcept { return &tExceptionGlobals; }
extern "C" ExceptionGlobals* __cxa_get_globals_fast() noexcept { return &tExceptionGlobals; }

// The library's steady clock reads winpthread's clock_gettime; the
// performance counter is what that reads for this clock.
namespace std::chrono {
inline namespace _V2 {

steady_clock::time_point steady_clock::now() noexcept {
    LARGE_INTEGER count;
    LARGE_INTEGER frequency;
    (void)QueryPerformanceCounter(&count);
    (void)QueryPerformanceFrequency(&frequency);
    constexpr std::int64_t kNanosecondsPerSecond = 1000000000;
    const std::int64_t ticks = count.QuadPart;
    const std::int64_t perSecond = frequency.QuadPart;
    // Seconds and the rest apart, so that the product cannot overflow.
    return time_point(duration(ticks / perSecond * kNanosecondsPerSecond +
                               ticks % perSecond * kNanosecondsPerSecond / perSecond));
}

}  // namespace _V2
}  // namespace std::chrono

// gcc's DWARF unwinder (the i686 loader's) sets its tables up once through
// pthread_once. The state lives in the caller's pthread_once_t (a long, 0 at
// first): 0 not run, 1 running, 2 done; a second caller waits for the first.
extern "C" int pthread_once(long* once, void (*init)()) {
    constexpr long kNotRun = 0;
    constexpr long kRunning = 1;
    constexpr long kDone = 2;
    long state = kNotRun;
    if (__atomic_compare_exchange_n(once, &state, kRunning, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
        init();
        __atomic_store_n(once, kDone, __ATOMIC_RELEASE);
        return 0;
    }
    while (state != kDone) {
        (void)SwitchToThread();
        state = __atomic_load_n(once, __ATOMIC_ACQUIRE);
    }
    return 0;
}
