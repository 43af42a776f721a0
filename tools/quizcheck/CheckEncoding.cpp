#include "tools/quizcheck/CheckEncoding.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr char kBrokenUtf8[] =
    "файл начинается с метки UTF-8, но эта строка не в UTF-8: программы покажут весь файл "
    "как Windows-1251, и русские буквы станут нечитаемыми; сохраните файл целиком в UTF-8";

}  // namespace

TTextEncoding CheckEncoding(const std::string& file, std::string_view bytes, char lineEnd,
                            std::vector<TFinding>* findings) {
  const TTextEncoding encoding = DetectTextEncoding(bytes);
  if (encoding == TTextEncoding::Utf8 || !bytes.starts_with(kByteOrderMark)) return encoding;
  // No UTF-8 sequence holds a CR or LF, so the file breaks UTF-8 inside one line.
  int line = 1;
  size_t start = kByteOrderMark.size();
  for (;;) {
    const size_t end = bytes.find(lineEnd, start);
    if (!IsValidUtf8(bytes.substr(start, end == std::string_view::npos ? end : end - start))) {
      findings->push_back({file, line, TLevel::Warning, kBrokenUtf8});
      break;
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
    ++line;
  }
  return encoding;
}
