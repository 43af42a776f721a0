// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <map>
#include <string>

// A scratch directory for one test, its name holding spaces so every path the
// programs get has them too. Removed with the object.
class TScratchDir {
 public:
  TScratchDir();
  ~TScratchDir();
  TScratchDir(const TScratchDir&) = delete;
  TScratchDir& operator=(const TScratchDir&) = delete;

  const std::filesystem::path& Path() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

// The bytes of a file; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

// Writes the bytes, creating the parent directories.
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

// Name and bytes of every regular file directly in a directory; a symbolic link is
// listed as "-> target". Empty when the directory does not exist.
std::map<std::string, std::string> DirectoryFiles(const std::filesystem::path& dir);
