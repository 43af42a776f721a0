#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Asks the system to back the whole 2 MB pages inside a large buffer with huge pages
// before it is filled: a buffer of a hundred megabytes then costs fifty page faults
// instead of twenty-five thousand. Only advice: nothing changes where it is not taken.
void AdviseHugePages(void* data, std::size_t size);

// A copy of bytes in a buffer advised so: what a large file read fresh looks like.
std::string CopyInHugePages(std::string_view bytes);
