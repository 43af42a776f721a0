// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>

#include "tests/common/ScratchDir.h"

// A scratch copy of the files of a kit directory, removed with the object; the
// programs run in it as their current directory.
class TScratchKit {
 public:
  explicit TScratchKit(const std::filesystem::path& source);
  ~TScratchKit();
  TScratchKit(const TScratchKit&) = delete;
  TScratchKit& operator=(const TScratchKit&) = delete;

  const std::filesystem::path& Dir() const { return dir_; }

 private:
  TScratchDir scratch_;
  std::filesystem::path dir_;
  std::filesystem::path previous_;
};
