// The thread machinery of the static run-time, on the system's own threads,
// locks and condition variables, for the Windows loader. The C++ library of
// mingw's gcc builds std::thread, std::mutex, std::condition_variable and its
// exception records on the POSIX thread calls; winpthread, which provides
// them, brings its own implementation of each (emulated thread-local keys,
// read-write locks, spin locks, clocks: some 30 KB) into a program copied onto
// every medium. The calls that std::mutex and std::condition_variable make
// inline are defined here from the system's primitives, and so are the
// library's own members of std::thread and std::condition_variable: their
// objects are linked whole (with keys and sleeps for calls the loader never
// makes), the members are a few lines each. The linker then never takes a
// winpthread object or those two (and reports duplicate symbols if a new
// call ever needs one: define that call here as well). Only what the
// library's calls use is supported; the attributes they pass are null.
#include <pthread.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <time.h>

#include <windows.h>

#include "util/Exception.hpp"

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

// A failed thread call is reported through std::system_error, whose object
// also brings the error categories and their messages: the project's
// Exception says it in the loader.
namespace std {
void __throw_system_error(int) { throw qarv::Exception("A thread or lock of the run-time failed"); }
}  // namespace std

// --- Clocks -----------------------------------------------------------------

namespace {

// The system time in nanoseconds since 1970: what the library's system
// clock and the deadline of a timed wait are read against.
std::int64_t SystemNanoseconds() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    constexpr std::int64_t kUnixEpochIn100ns = 116444736000000000;  // 1601 to 1970
    const std::int64_t ticks = static_cast<std::int64_t>((static_cast<std::uint64_t>(now.dwHighDateTime) << 32) |
                                                         now.dwLowDateTime);
    return (ticks - kUnixEpochIn100ns) * 100;
}

}  // namespace

// The library's clocks read winpthread's clock_gettime; these read what
// that reads for each clock.
namespace std::chrono {
inline namespace _V2 {

system_clock::time_point system_clock::now() noexcept {
    return time_point(duration(SystemNanoseconds()));
}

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

// --- Once -------------------------------------------------------------------

// The state lives in the caller's pthread_once_t (a long, 0 at first):
// 0 not run, 1 running, 2 done; a second caller waits for the first.
extern "C" int pthread_once(pthread_once_t* once, void (*init)()) {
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

// The locks around first initialisations of function-local statics. The
// library's own (which also links its lock-error classes) waits on a
// recursive mutex and a condition variable; a first initialisation is short
// and rare, so a waiting thread just yields, as in pthread_once. The guard is
// 64 bits: its first byte, which the compiler's inline test reads, is set
// once the object is made; the second while a thread makes it.
namespace {

unsigned char* GuardBytes(std::int64_t* guard) { return reinterpret_cast<unsigned char*>(guard); }

}  // namespace

extern "C" int __cxa_guard_acquire(std::int64_t* guard) {
    unsigned char* const bytes = GuardBytes(guard);
    for (;;) {
        if (__atomic_load_n(&bytes[0], __ATOMIC_ACQUIRE) != 0) return 0;
        unsigned char idle = 0;
        if (__atomic_compare_exchange_n(&bytes[1], &idle, 1, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED)) {
            // The thread that made it may have let go between the two tests.
            if (__atomic_load_n(&bytes[0], __ATOMIC_ACQUIRE) == 0) return 1;
            __atomic_store_n(&bytes[1], 0, __ATOMIC_RELEASE);
            return 0;
        }
        (void)SwitchToThread();
    }
}

extern "C" void __cxa_guard_release(std::int64_t* guard) noexcept {
    unsigned char* const bytes = GuardBytes(guard);
    __atomic_store_n(&bytes[0], 1, __ATOMIC_RELEASE);
    __atomic_store_n(&bytes[1], 0, __ATOMIC_RELEASE);
}

// The initialisation threw: the next thread to come tries again.
extern "C" void __cxa_guard_abort(std::int64_t* guard) noexcept {
    __atomic_store_n(&GuardBytes(guard)[1], 0, __ATOMIC_RELEASE);
}

// --- Mutexes and condition variables ----------------------------------------

// A mutex is an SRW lock, a condition variable the system's, each held in
// the pointer-sized word of the POSIX type, which is where the library keeps
// them. Neither needs releasing. A word set by the static initialiser (-1:
// never a state of the system's objects, whose words hold user-space
// addresses or small counts) becomes the empty object on first use, by
// whichever thread gets there first. A recursive or error-checking mutex
// (-2, -3) is refused: an SRW lock is neither, and the loader has none.
namespace {

static_assert(sizeof(SRWLOCK) == sizeof(pthread_mutex_t) && sizeof(CONDITION_VARIABLE) == sizeof(pthread_cond_t));

template <typename System>
System* Made(std::intptr_t* word) {
    std::intptr_t unmade = -1;
    // Fails when the word is made already, by this thread or another.
    (void)__atomic_compare_exchange_n(word, &unmade, 0, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
    return reinterpret_cast<System*>(word);
}

}  // namespace

extern "C" int pthread_mutex_init(pthread_mutex_t* mutex, const pthread_mutexattr_t*) {
    __atomic_store_n(mutex, 0, __ATOMIC_RELEASE);
    return 0;
}

extern "C" int pthread_mutex_destroy(pthread_mutex_t*) { return 0; }

extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex) {
    if (const std::intptr_t word = __atomic_load_n(mutex, __ATOMIC_RELAXED); word == -2 || word == -3) return EINVAL;
    AcquireSRWLockExclusive(Made<SRWLOCK>(mutex));
    return 0;
}

extern "C" int pthread_mutex_unlock(pthread_mutex_t* mutex) {
    ReleaseSRWLockExclusive(reinterpret_cast<SRWLOCK*>(mutex));
    return 0;
}

extern "C" int pthread_cond_init(pthread_cond_t* cond, const pthread_condattr_t*) {
    __atomic_store_n(cond, 0, __ATOMIC_RELEASE);
    return 0;
}

extern "C" int pthread_cond_destroy(pthread_cond_t*) { return 0; }

extern "C" int pthread_cond_signal(pthread_cond_t* cond) {
    WakeConditionVariable(Made<CONDITION_VARIABLE>(cond));
    return 0;
}

extern "C" int pthread_cond_broadcast(pthread_cond_t* cond) {
    WakeAllConditionVariable(Made<CONDITION_VARIABLE>(cond));
    return 0;
}

namespace {

int SleepOn(pthread_cond_t* cond, pthread_mutex_t* mutex, DWORD ms) {
    if (SleepConditionVariableSRW(Made<CONDITION_VARIABLE>(cond), reinterpret_cast<SRWLOCK*>(mutex), ms, 0)) return 0;
    return GetLastError() == ERROR_TIMEOUT ? ETIMEDOUT : EINVAL;
}

}  // namespace

extern "C" int pthread_cond_wait(pthread_cond_t* cond, pthread_mutex_t* mutex) {
    return SleepOn(cond, mutex, INFINITE);
}

// The deadline is the system clock's (the library converts a steady one).
extern "C" int pthread_cond_timedwait(pthread_cond_t* cond, pthread_mutex_t* mutex, const struct timespec* deadline) {
    constexpr std::int64_t kNanosecondsPerMs = 1000000;
    const std::int64_t left = static_cast<std::int64_t>(deadline->tv_sec) * 1000000000 + deadline->tv_nsec -
                              SystemNanoseconds();
    if (left <= 0) return ETIMEDOUT;
    const std::int64_t ms = (left + kNanosecondsPerMs - 1) / kNanosecondsPerMs;
    return SleepOn(cond, mutex, ms < INFINITE ? static_cast<DWORD>(ms) : INFINITE - 1);
}

// std::this_thread::yield: a thread waiting a moment for another gives its
// processor to any thread ready to run.
extern "C" int sched_yield() {
    (void)SwitchToThread();
    return 0;
}

// --- std::thread and std::condition_variable --------------------------------

// A std::thread's id holds the system's handle of the thread, which join
// waits on and closes. The thread owns its state (the function and its
// arguments) and deletes it when the function returns.
namespace {

DWORD WINAPI RunThread(void* state) noexcept {
    const std::unique_ptr<std::thread::_State> owned(static_cast<std::thread::_State*>(state));
    owned->_M_run();
    return 0;
}

HANDLE ThreadHandle(std::thread::native_handle_type id) { return reinterpret_cast<HANDLE>(id); }

}  // namespace

namespace std {

thread::_State::~_State() = default;

void thread::_M_start_thread(_State_ptr state, void (*)()) {
    const HANDLE handle = CreateThread(nullptr, 0, RunThread, state.get(), 0, nullptr);
    if (handle == nullptr) __throw_system_error(EAGAIN);
    (void)state.release();
    _M_id = id(reinterpret_cast<native_handle_type>(handle));
}

void thread::join() {
    if (!joinable()) __throw_system_error(EINVAL);
    const HANDLE handle = ThreadHandle(_M_id._M_thread);
    if (WaitForSingleObject(handle, INFINITE) != WAIT_OBJECT_0) __throw_system_error(EINVAL);
    (void)CloseHandle(handle);
    _M_id = id();
}

void thread::detach() {
    if (!joinable()) __throw_system_error(EINVAL);
    (void)CloseHandle(ThreadHandle(_M_id._M_thread));
    _M_id = id();
}

unsigned int thread::hardware_concurrency() noexcept {
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    return system.dwNumberOfProcessors;
}

condition_variable::condition_variable() noexcept = default;
condition_variable::~condition_variable() noexcept = default;

void condition_variable::wait(unique_lock<mutex>& lock) { _M_cond.wait(*lock.mutex()); }
void condition_variable::notify_one() noexcept { _M_cond.notify_one(); }
void condition_variable::notify_all() noexcept { _M_cond.notify_all(); }

}  // namespace std
