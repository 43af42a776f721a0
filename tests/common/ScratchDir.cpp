// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/common/ScratchDir.h"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

// Gives tests a directory of their own and plain helpers to fill and list it. The process id keeps
// parallel test programs apart and the serial keeps objects within one program apart; leftovers of
// an earlier process with the same id are removed first.
TScratchDir::TScratchDir() {
  static std::atomic<int> serial{0};
  dir_ = fs::temp_directory_path() /
         ("quizkit test " + std::to_string(::getpid()) + " " + std::to_string(serial++));
  fs::remove_all(dir_);
  fs::create_directories(dir_);
}

TScratchDir::~TScratchDir() {
  // The error_code overloads keep the destructor from throwing; a failed removal is passed over.
  std::error_code error;
  // A test may have taken the write permission away from the directory itself.
  fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, error);
  fs::remove_all(dir_, error);
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::map<std::string, std::string> DirectoryFiles(const fs::path& dir) {
  std::map<std::string, std::string> files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    const std::string name = entry.path().filename().string();
    // Links are tested first because is_regular_file follows them and would list the target's
    // bytes.
    if (entry.is_symlink()) {
      files[name] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      files[name] = ReadFile(entry.path());
    }
  }
  return files;
}
