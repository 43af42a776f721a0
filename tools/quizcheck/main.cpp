// quizcheck: tells a test author what the kit's programs will make of their files.
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "runner/bank/LoadBank.h"
#include "tools/quizcheck/DumpBank.h"
#include "tools/quizcheck/DumpCatalogue.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitUsage = 2;
constexpr int kExitCannotRead = 2;

void Usage() {
  std::cerr << "usage: quizcheck --dump FILE\n"
               "       quizcheck --dump-catalogue FILE\n"
               "  --dump FILE             print the question bank read from FILE as JSON\n"
               "  --dump-catalogue FILE   print the test catalogue read from FILE as JSON\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--dump") == 0) {
    std::string bytes;
    if (!ReadFileBytes(argv[2], &bytes)) {
      std::cerr << "quizcheck: cannot read " << argv[2] << ": " << std::strerror(errno) << "\n";
      return kExitCannotRead;
    }
    DumpBank(bytes, std::cout);
    return kExitOk;
  }
  if (argc == 3 && std::strcmp(argv[1], "--dump-catalogue") == 0) {
    std::string bytes;
    if (!ReadFileBytes(argv[2], &bytes)) {
      std::cerr << "quizcheck: cannot read " << argv[2] << ": " << std::strerror(errno) << "\n";
      return kExitCannotRead;
    }
    DumpCatalogue(bytes, std::cout);
    return kExitOk;
  }
  Usage();
  return kExitUsage;
}
