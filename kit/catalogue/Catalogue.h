// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/OutsideFile.h"

// The longest catalogue line, counted before trimming; the rest of a longer line is
// dropped up to its line end.
constexpr size_t kMaxCatalogueLine = 259;

// The catalogue's file name, as the launcher looks it up in its current directory.
inline constexpr std::string_view kCatalogueName = "TESTINFO.DAT";

// The tests of a catalogue as two parallel lists of bytes, trimmed but not decoded.
// Titles[i] goes with FileNames[i]; Titles holds one more entry when the last title
// has no file name.
struct TCatalogue {
  std::vector<std::string> Titles;
  std::vector<std::string> FileNames;
};

// One line that the reader kept.
struct TCatalogueLine {
  int Number = 0;        // 1-based, counting the lines that a CR ends
  bool IsTitle = false;  // false: a bank file name
  bool Cut = false;      // longer than kMaxCatalogueLine; the rest was dropped
};

// What the reader saw besides the two lists, for the authors' checker. Filled only
// when asked for; the launcher never asks.
struct TCatalogueTrace {
  std::vector<TCatalogueLine> Lines;  // one per title and file name, in file order
  std::vector<int> CutLines;          // every cut line, blank ones included
  bool LfOnlyLineEnds = false;        // line feeds but no CR: the whole file is one line
  int CtrlZLine = 0;                  // the line of the first Ctrl-Z, 0 when there is none
  bool TextAfterCtrlZ = false;        // anything but blanks and line ends follows it
  int64_t DataEnd = 0;                // bytes before the first Ctrl-Z
};

// The line without leading and trailing spaces and tabs. Every other byte stays,
// the no-break space 0xA0 of Windows-1251 included.
std::string TrimLine(std::string_view line);

// Reads a catalogue from the bytes of its file. Never fails: any bytes give the lists
// of whatever lines they hold, possibly none. With a trace, also records where each
// kept line stood.
TCatalogue ReadCatalogue(std::string_view bytes, TCatalogueTrace* trace = nullptr);

// How reading the catalogue file went.
enum class TCatalogueRead {
  Read,        // the whole file
  CannotOpen,  // missing, a directory, or no access: nothing was read
  ReadError,   // failed after a good open: Bytes holds the lines ended before it
};

struct TCatalogueFile {
  TCatalogueRead Result = TCatalogueRead::CannotOpen;
  std::string Bytes;
  int Error = 0;  // errno of the failure
  TFileError FileError = TFileError::None;
};

// The largest catalogue the launcher reads: a million tests take some 50 MB.
constexpr std::uint64_t kMaxCatalogueFileBytes = std::uint64_t{1} << 30;

// Reads the catalogue file at path up to its first Ctrl-Z; nothing behind it is read,
// so a failure there goes unnoticed. Never throws.
TCatalogueFile ReadCatalogueFile(const std::filesystem::path& path);
