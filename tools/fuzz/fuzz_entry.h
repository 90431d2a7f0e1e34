#pragma once
// The function libFuzzer calls with each input: every harness defines it, after this declaration.

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
