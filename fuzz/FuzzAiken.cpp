// SPDX-License-Identifier: GPL-3.0-or-later
// fuzz_aiken: any bytes as a Aiken file for quizconvert. Besides crashes, leaks and
// undefined behaviour it stops at a broken promise of the reader (FuzzConvert.h).
#include "fuzz/FuzzConvert.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FuzzReader(data, size, [](std::string_view bytes, TConversion* conversion) {
    ReadInput(TInputFormat::Aiken, bytes, conversion);
  });
}
