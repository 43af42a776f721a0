// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

// The decimal point of files for other programs, and the Russian decimal comma of what
// a teacher reads.
constexpr char kFilePoint = '.';
constexpr char kRussianPoint = ',';

// A figure rounded to two decimals with the given decimal point ("12.35", "-3,50");
// empty when there is none. Never "-0.00".
std::string FigureText(const std::optional<double>& figure, char point);
