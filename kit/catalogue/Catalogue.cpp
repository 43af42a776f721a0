// SPDX-License-Identifier: GPL-3.0-or-later
// The catalogue file, as written by the test authors:
//
//   file      = [ BOM ] { line } [ Ctrl-Z { any byte } ]
//   line      = { byte but CR and Ctrl-Z } ( CR [ LF ] | end of data )
//   catalogue = { title filename }  [ title ]      (lines blank after TrimLine removed)
//
// A line feed that does not follow a CR is an ordinary byte of its line. Texts are
// Windows-1251 (or UTF-8) bytes; the reader never decodes them.
#include "kit/catalogue/Catalogue.h"

#include <algorithm>
#include <cerrno>

#include "platform/OutsideFile.h"
#include "platform/TextBytes.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

int LineOfOffset(std::string_view data, size_t offset) {
  int line = 1;
  for (size_t i = 0; i < offset; ++i) {
    if (data[i] == '\r') ++line;
  }
  return line;
}

}  // namespace

std::string TrimLine(std::string_view line) {
  size_t begin = 0;
  size_t end = line.size();
  while (begin < end && IsBlank(line[begin])) ++begin;
  while (end > begin && IsBlank(line[end - 1])) --end;
  return std::string(line.substr(begin, end - begin));
}

TCatalogue ReadCatalogue(std::string_view bytes, TCatalogueTrace* trace) {
  const size_t ctrlZ = bytes.find(kCtrlZ);
  std::string_view data = bytes.substr(0, ctrlZ);
  if (trace) {
    *trace = {};
    trace->DataEnd = static_cast<int64_t>(data.size());
    trace->LfOnlyLineEnds =
        data.find('\n') != std::string_view::npos && data.find('\r') == std::string_view::npos;
    if (ctrlZ != std::string_view::npos) {
      trace->CtrlZLine = LineOfOffset(bytes, ctrlZ);
      trace->TextAfterCtrlZ = !IsBlankTail(bytes.substr(ctrlZ + 1));
    }
  }
  // A UTF-8 catalogue saved by Notepad starts with a byte-order mark; it is no part
  // of the first title, and would make a blank first line count.
  if (data.starts_with(kUtf8ByteOrderMark)) data.remove_prefix(kUtf8ByteOrderMark.size());

  TCatalogue catalogue;
  int lineNumber = 0;
  size_t pos = 0;
  while (pos < data.size()) {
    ++lineNumber;
    const size_t end = std::min(data.find('\r', pos), data.size());
    std::string_view line = data.substr(pos, end - pos);
    pos = end;
    if (pos < data.size()) ++pos;
    if (pos < data.size() && data[pos] == '\n') ++pos;

    const bool cut = line.size() > kMaxCatalogueLine;
    if (cut) {
      line = line.substr(0, kMaxCatalogueLine);
      if (trace) trace->CutLines.push_back(lineNumber);
    }
    std::string text = TrimLine(line);
    if (text.empty()) continue;
    const bool isTitle = catalogue.Titles.size() == catalogue.FileNames.size();
    (isTitle ? catalogue.Titles : catalogue.FileNames).push_back(std::move(text));
    if (trace) trace->Lines.push_back({lineNumber, isTitle, cut});
  }
  return catalogue;
}

TCatalogueFile ReadCatalogueFile(const std::filesystem::path& path) {
  TCatalogueFile file;
  // Nothing behind a Ctrl-Z is data, so the file is not read much further.
  TFileRead read = ReadOutsideFile(path, kMaxCatalogueFileBytes, kCtrlZ);
  file.FileError = read.Error;
  file.Error = read.Errno;
  switch (read.Error) {
    case TFileError::None:
      file.Result = TCatalogueRead::Read;
      file.Bytes = std::move(read.Bytes);
      return file;
    case TFileError::CannotRead: {
        file.Result = TCatalogueRead::ReadError;
        // The line the failure fell into is not loaded: keep the lines that ended.
        const size_t lastEnd = read.Bytes.rfind('\r');
        read.Bytes.resize(lastEnd == std::string::npos ? 0 : lastEnd + 1);
        file.Bytes = std::move(read.Bytes);
      }
      return file;
    default:
      break;
  }
  // Refusals of our own carry no system error number: give them one.
  if (file.Error == 0) {
    file.Error = read.Error == TFileError::Directory  ? EISDIR
                 : read.Error == TFileError::TooLarge ? EFBIG
                                                      : EINVAL;
  }
  return file;
}
