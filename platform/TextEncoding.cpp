// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TextEncoding.h"

#include <cstdint>

namespace {

// Converts text between Windows-1251 and UTF-8 and decides which of the two a file's bytes are in.
// One strict decoder of single UTF-8 sequences serves validation, decoding and encoding, so all
// three agree on what is broken. Detection skips a leading byte-order mark and then validates the
// rest; its result is what the decoding of text takes as its encoding. The 64-entry table is read
// by index to decode and searched by value to encode. Nothing here keeps state between calls.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr char32_t kReplacement = 0xFFFD;

// Windows-1251 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F in order.
constexpr char16_t kHighHalf[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

// Length of the well-formed UTF-8 sequence at s[i], 0 when there is none.
size_t SequenceLength(std::string_view s, size_t i, char32_t* code) {
  // Where char is signed, bytes above 0x7F are negative and would pass the ASCII test without this
  // cast.
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    *code = b0;
    return 1;
  }
  size_t length;
  char32_t c;
  char32_t min;
  // 0xC0 and 0xC1 could only start overlong forms, and bytes above 0xF4 only codes past U+10FFFF,
  // so neither is accepted as a lead; a stray continuation byte also ends in the 0 below.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, c = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, c = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, c = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + length > s.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    c = (c << 6) | (b & 0x3F);
  }
  // The lead byte alone cannot rule these out: E0 80 80 gives 0, below the 0x800 a three-byte form
  // must reach, and F4 90 80 80 gives 0x110000. *code is written only after this check, so on
  // failure the caller's value stands.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  *code = c;
  return length;
}

std::string_view WithoutByteOrderMark(std::string_view bytes) {
  return bytes.starts_with(kByteOrderMark) ? bytes.substr(kByteOrderMark.size()) : bytes;
}

}  // namespace

// Each continuation byte carries six bits, and the lead takes what is left: U+2116 becomes E2 84
// 96.
void AppendUtf8(char32_t c, std::string* out) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

bool IsValidUtf8(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    // Plain ASCII runs are the common case; skip them eight at a time.
    while (i + 8 <= bytes.size()) {
      uint64_t word;
      __builtin_memcpy(&word, bytes.data() + i, 8);
      // The mask tests the top bit of all eight bytes at once, so byte order does not matter. A
      // word with a non-ASCII byte, or a tail under eight bytes, goes through the decoder one
      // sequence at a time.
      if (word & 0x8080808080808080ULL) break;
      i += 8;
    }
    if (i >= bytes.size()) break;
    char32_t code;
    const size_t length = SequenceLength(bytes, i, &code);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

TTextEncoding DetectTextEncoding(std::string_view fileBytes) {
  // A byte-order mark alone does not make a file UTF-8: plain ASCII reads the same
  // either way, and the mark is never shown.
  const std::string_view body = WithoutByteOrderMark(fileBytes);
  if (!IsValidUtf8(body)) return TTextEncoding::Cp1251;
  for (const char c : body) {
    if (static_cast<unsigned char>(c) > 0x7F) return TTextEncoding::Utf8;
  }
  return TTextEncoding::Cp1251;
}

char32_t Cp1251Char(unsigned char byte) {
  if (byte < 0x80) return byte;
  if (byte >= 0xC0) return 0x0410 + (byte - 0xC0);
  return kHighHalf[byte - 0x80];
}

std::string DecodeCp1251(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x80) {
      out.push_back(ch);
    } else if (b >= 0xC0) {
      AppendUtf8(0x0410 + (b - 0xC0), &out);
    } else {
      AppendUtf8(kHighHalf[b - 0x80], &out);
    }
  }
  return out;
}

std::string DecodeText(std::string_view bytes, TTextEncoding encoding) {
  // Done for Windows-1251 too: an ASCII file with a mark is detected as that, and its mark would
  // otherwise decode to three visible characters.
  bytes = WithoutByteOrderMark(bytes);
  if (encoding == TTextEncoding::Cp1251) return DecodeCp1251(bytes);
  std::string out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    char32_t code;
    const size_t length = SequenceLength(bytes, i, &code);
    if (length == 0) {
      AppendUtf8(kReplacement, &out);
      // Moving on by a single byte lets reading resume at the next sound sequence. A three-byte
      // letter cut after two bytes thus gives two U+FFFD.
      ++i;
    } else {
      out.append(bytes.substr(i, length));
      i += length;
    }
  }
  return out;
}

const char* EncodingName(TTextEncoding encoding) {
  return encoding == TTextEncoding::Utf8 ? "UTF-8" : "Windows-1251";
}

std::string EncodeCp1251(std::string_view utf8, std::string* missing) {
  std::string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      out.push_back(utf8[i++]);
      continue;
    }
    // Stays U+FFFD when the sequence is broken; the code page has no such character, so the byte
    // falls through to '?'.
    char32_t code = kReplacement;
    size_t length = SequenceLength(utf8, i, &code);
    if (length == 0) length = 1;
    char byte = '?';
    if (code >= 0x0410 && code <= 0x044F) {
      byte = static_cast<char>(0xC0 + (code - 0x0410));
    } else {
      for (int k = 0; k < 64; ++k) {
        // The table holds no value twice, so at most one entry matches: U+0451 stands at index 56
        // and gives 0xB8.
        if (kHighHalf[k] == code) byte = static_cast<char>(0x80 + k);
      }
    }
    // A real question mark was already copied as ASCII, so '?' here can only mean that no byte was
    // found.
    if (byte == '?' && missing) {
      const std::string_view letter = utf8.substr(i, length);
      if (missing->find(letter) == std::string::npos) missing->append(letter);
    }
    out.push_back(byte);
    i += length;
  }
  return out;
}
