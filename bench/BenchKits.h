// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

// Inputs the benchmarks share, made in the run so nothing large is kept in the repo.

// A bank of realistic records of about this many bytes: Windows-1251 Cyrillic text,
// CR LF line ends, four answers a record, every record different.
std::string MakeLargeBank(size_t bytes);

// A fresh scratch directory named after the benchmark, holding a "TESTINFO.DAT" of
// count tests with Windows-1251 titles (the banks it names are not made).
std::filesystem::path MakeCatalogueKit(const std::string& benchmark, int64_t count);
