// Three pieces of the static C++ run-time replaced for the loader (Windows
// and Linux link the run-time into the program), which is copied onto every
// medium and so is kept small (scripts/test checks its size).
//
// The default terminate handler prints the escaping exception's demangled
// type: it links the whole demangler (some 45 KB, and on Linux printf's
// machinery with it). Every exception the loader raises is caught and shown; should one
// ever escape, ending at once is what the default handler does after printing.
//
// The helpers that the library's containers and strings call to throw
// (length_error, out_of_range, ...) live in one object that also links the
// old reference-counted std::string, the standard exception classes and,
// through them, std::random_device: some 30 KB the loader never uses. These
// throw the project's Exception with the library's text instead; nothing in
// the loader catches those standard types by name. Every helper of that
// object is defined here, so the linker never needs the object itself (and
// would report duplicate symbols if a new one were ever called).
//
// shared_from_this throws std::bad_weak_ptr, whose members live in the
// object of the library's shared-pointer locks (a pool of mutexes, its
// lock-error classes, their first-initialisation locks); the loader takes
// no such lock. The class's members are defined here, which puts its
// virtual table and type beside them.
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <typeinfo>

#include "util/Exception.hpp"

namespace __gnu_cxx {

void __verbose_terminate_handler() { std::abort(); }

}  // namespace __gnu_cxx

namespace std {

void __throw_bad_exception() { throw bad_exception(); }
void __throw_bad_alloc() { throw bad_alloc(); }
void __throw_bad_array_new_length() { throw bad_array_new_length(); }
void __throw_bad_cast() { throw bad_cast(); }
void __throw_bad_typeid() { throw bad_typeid(); }
void __throw_logic_error(const char* what) { throw qarv::Exception(what); }
void __throw_domain_error(const char* what) { throw qarv::Exception(what); }
void __throw_invalid_argument(const char* what) { throw qarv::Exception(what); }
void __throw_length_error(const char* what) { throw qarv::Exception(what); }
void __throw_out_of_range(const char* what) { throw qarv::Exception(what); }
// The format's arguments are left out: formatting would link printf.
void __throw_out_of_range_fmt(const char* format, ...) { throw qarv::Exception(format); }
void __throw_runtime_error(const char* what) { throw qarv::Exception(what); }
void __throw_range_error(const char* what) { throw qarv::Exception(what); }
void __throw_overflow_error(const char* what) { throw qarv::Exception(what); }
void __throw_underflow_error(const char* what) { throw qarv::Exception(what); }

}  // namespace std

namespace std {

const char* bad_weak_ptr::what() const noexcept { return "bad_weak_ptr"; }
bad_weak_ptr::~bad_weak_ptr() noexcept = default;

}  // namespace std
