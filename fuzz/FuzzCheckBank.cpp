// The checker's two ways through a bank: on a copy, keeping the lines as written, and in
// place, declining a bank whose mistakes need those lines. In place must say exactly
// what the copy says, or nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "tools/quizcheck/CheckBank.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::vector<TFinding> copied;
  CheckBank("bank.dat", bytes, &copied);
  Require(!copied.empty(), "a bank always gets a finding");
  std::vector<TFinding> inPlace;
  if (CheckBankInPlace("bank.dat", std::string(bytes), &inPlace)) {
    Require(inPlace == copied, "in place, the findings of the copy");
  } else {
    Require(inPlace.empty(), "a check declined says nothing");
  }
  return 0;
}
