#pragma once

#include <string>
#include <string_view>

// A UTF-8 text as a JSON string literal, quotes included; control characters are
// written as \u escapes.
std::string JsonString(std::string_view utf8);
