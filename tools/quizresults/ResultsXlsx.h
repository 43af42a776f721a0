// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "kit/report/Report.h"

// Writes the rows as an Excel workbook: a sheet for each test (named after it, cut and
// cleaned as sheet names must be), the CSV file's columns and rows on each, its header
// row in bold and frozen in view, the columns as wide as their texts; numbers (the grade
// too) as numbers, every text as text, never as a formula; with items, a last sheet of
// their item statistics. False with why in error.
bool WriteXlsx(const std::string& path, const std::vector<TReportRow>& rows, std::string* error,
               const std::vector<TTestItems>* items = nullptr);
