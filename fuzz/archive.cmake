qarv_add_fuzzer(fuzz_archive fuzz_archive.cpp)
