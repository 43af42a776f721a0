// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "kit/journal/Sha256.h"

namespace {

// The FIPS 180-2 examples and a few lengths around the 55/56/64-byte padding edges.
TEST(Sha256, KnownVectors) {
  // The lengths bracket the padding rule: the 0x80 byte and the 8-byte length must fit in the last
  // 64-byte block. 55 + 1 + 8 = 64 just fits, 56 spills into a second block, and 64 fills one
  // block and leaves the padding a block of its own.
  const struct {
    std::string Input;
    const char* Digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {"\xD0\xF3\xF1\xF1\xEA\xE8\xE9",  // "Русский" in Windows-1251
       "9bb43e986d8d7df6491f0789855864ca4889b8826d31e4497595431b00ec1fc6"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Sha256Hex(c.Input), c.Digest) << "length " << c.Input.size();
  }
}

// The million bytes are hashed once in one call and then again through Update for each piece size,
// so how the input is split must not affect the digest.
TEST(Sha256, PiecesOfAnySizeGiveTheSameDigest) {
  const std::string million(1000000, 'a');
  const char* expected = "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0";
  EXPECT_EQ(Sha256Hex(million), expected);
  // 64 keeps each call on a block edge, while 63 and 65 move the edge a byte further with every
  // call.
  for (const size_t piece : {1u, 63u, 64u, 65u, 4096u}) {
    TSha256 sha;
    for (size_t at = 0; at < million.size(); at += piece) {
      // substr shortens the last piece: with 63 it starts at 999999 and holds one byte.
      sha.Update(std::string_view(million).substr(at, piece));
    }
    std::string hex;
    // The high half of each byte comes first, as in the expected text.
    for (const uint8_t byte : sha.Finish()) {
      static constexpr char kHex[] = "0123456789abcdef";
      hex += kHex[byte >> 4];
      hex += kHex[byte & 0xF];
    }
    EXPECT_EQ(hex, expected) << "pieces of " << piece;
  }
}

}  // namespace
