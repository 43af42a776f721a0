// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>

// How the class runner tells the launcher that the pupil finished a run, once the runner
// has gone: the launcher names a file in this variable, and the runner leaves there the
// token of the run it ended with (a restart gives a run a new token), so that the launcher
// can ask the server for the run's mistakes. The file holds the token alone.
constexpr char kClassFinishedVariable[] = "QUIZKIT_CLASS_FINISHED";

// The longest token taken from the file; the server's are 32 hexadecimal digits.
constexpr size_t kMaxTokenLength = 64;

// Writes the token as the whole file, under a temporary name first, so that the launcher
// never reads a part. False when it cannot be written or the token is no token.
bool WriteFinishedToken(const std::filesystem::path& file, const std::string& token);

// The token in the file; empty when there is none, or the file is not one the runner
// wrote (too long, not a regular file, a token with other letters than hexadecimal).
std::string ReadFinishedToken(const std::filesystem::path& file);
