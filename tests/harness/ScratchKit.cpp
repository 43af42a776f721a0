// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/harness/ScratchKit.h"

#include <unistd.h>

#include <string>

namespace fs = std::filesystem;

TScratchKit::TScratchKit(const fs::path& source) {
  dir_ = scratch_.Path();
  for (const fs::directory_entry& entry : fs::directory_iterator(source)) {
    // Subdirectories are skipped: just the regular files at the top of source are copied.
    if (entry.is_regular_file()) fs::copy_file(entry.path(), dir_ / entry.path().filename());
  }
  previous_ = fs::current_path();
  fs::current_path(dir_);
}

TScratchKit::~TScratchKit() {
  std::error_code error;
  // Leaves the scratch directory before scratch_ is destroyed after this body; the error code
  // keeps the destructor from throwing.
  fs::current_path(previous_, error);
}
