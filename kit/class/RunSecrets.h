// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>

// The secrets of the runs class servers gave this pupil's account, kept in its own home
// so that a run goes on from this machine after a crash, a reboot or a new address. The
// file, beside the pinned certificates and readable by its owner alone, holds one line a
// run, the newest last:
//
//   file   = { line }
//   line   = key " " secret LF
//   key    = 64 lowercase hex digits: SHA-256 of fingerprint LF pupil LF class LF test
//   secret = 1 to kMaxRunSecretBytes of [0-9a-f]
//
// A line of any other shape, or without its line feed, is skipped, and a file that cannot be read
// is taken as empty: a damaged file costs at most a run the teacher moves back to this machine.

// $XDG_CONFIG_HOME/quizkit/class-runs.txt (else ~/.config/quizkit); empty without a home.
std::filesystem::path RunSecretsPath();

// The key of a run: the server by its certificate's fingerprint, the pupil and class as
// the server tidies them (TidyName), and the test's id.
std::string RunSecretKey(const std::string& fingerprint, const std::string& pupil,
                         const std::string& group, int test);

// The secret kept for the key; empty when none is kept or the file cannot be read.
std::string ReadRunSecret(const std::filesystem::path& file, const std::string& key);

// Keeps the secret for the key, in place of one kept before, replacing the file whole
// (mode 0600) so a reader never sees half of it; the oldest runs go beyond
// kMaxKeptRunSecrets. False when the file cannot be written (nothing else changes) or
// the key or secret is not of its shape.
constexpr int kMaxKeptRunSecrets = 200;
bool KeepRunSecret(const std::filesystem::path& file, const std::string& key,
                   const std::string& secret);
