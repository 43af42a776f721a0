// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/quizcheck/JsonText.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Every Windows-1251 byte as UTF-8 escaped for JSON, made once from the decoder itself:
// at most six bytes ("\u001f") in the low bytes of an entry, their number in the top one.
const std::array<uint64_t, 256>& Cp1251Table() {
  static const std::array<uint64_t, 256> table = [] {
    std::array<uint64_t, 256> made{};
    for (int b = 0; b < 256; ++b) {
      const char byte = static_cast<char>(b);
      std::string json;
      for (const char c : DecodeCp1251(std::string_view(&byte, 1))) AppendJsonEscaped(c, &json);
      uint64_t entry = uint64_t{json.size()} << 56;
      std::memcpy(&entry, json.data(), json.size());  // the low bytes, little-endian
      made[static_cast<size_t>(b)] = entry;
    }
    return made;
  }();
  return table;
}

}  // namespace

char* WriteJsonText(std::string_view bytes, TTextEncoding encoding, char* w) {
  if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
  if (encoding == TTextEncoding::Utf8) {
    // A text cut inside a letter is the rare case: the decoder mends it.
    const std::string json = JsonString(IsValidUtf8(bytes) ? bytes : DecodeText(bytes, encoding));
    std::memcpy(w, json.data(), json.size());
    return w + json.size();
  }
  const std::array<uint64_t, 256>& table = Cp1251Table();
  *w++ = '"';
  for (const char c : bytes) {
    const uint64_t json = table[static_cast<unsigned char>(c)];
    std::memcpy(w, &json, sizeof json);  // a whole entry: room is kept for it
    w += json >> 56;
  }
  *w++ = '"';
  return w;
}
