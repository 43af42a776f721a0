// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>

#include "tests/common/BmpBytes.h"
#include "tests/common/ScratchDir.h"

// A scratch kit directory holding every picture of the runner in plain colours, so
// tests can tell from a pixel what was drawn there. Removed with the fixture.
class TKitFixture {
 public:
  static constexpr TRgb kBackground{200, 200, 200};
  static constexpr TRgb kPassive[4] = {{0, 0, 150}, {0, 0, 160}, {0, 0, 170}, {0, 0, 180}};
  static constexpr TRgb kActive[4] = {{250, 250, 0}, {250, 240, 0}, {250, 230, 0}, {250, 220, 0}};
  static constexpr TRgb kMarks[3] = {{0, 128, 0}, {128, 0, 0}, {0, 0, 128}};
  static constexpr TRgb kAbout{10, 20, 30};
  static constexpr int kSlotWidth = 40;
  static constexpr int kSlotHeight = 30;
  static constexpr int kMarkSize = 20;  // left half mark, right half background

  TKitFixture();
  ~TKitFixture();
  TKitFixture(const TKitFixture&) = delete;
  TKitFixture& operator=(const TKitFixture&) = delete;

  const std::filesystem::path& Dir() const { return scratch_.Path(); }
  std::string Path(const std::string& name) const { return (Dir() / name).string(); }
  void Write(const std::string& name, const std::string& bytes) const;
  void Remove(const std::string& name) const;
  // Writes "tests.dat" with these bytes.
  void WriteBank(const std::string& bytes) const { Write("tests.dat", bytes); }

 private:
  TScratchDir scratch_;
};
