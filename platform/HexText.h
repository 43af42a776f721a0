// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>

// How bytes are written as hex.
enum class THexStyle {
  Lower,            // "9f3a": digests, secrets and tokens
  UpperWithColons,  // "9F:3A": certificate fingerprints, as browsers show them
};

// The bytes as two hex digits each, the one way every program writes bytes as hex.
std::string HexText(const unsigned char* bytes, size_t count, THexStyle style = THexStyle::Lower);
