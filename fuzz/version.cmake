qarv_add_fuzzer(fuzz_version fuzz_version.cpp)
