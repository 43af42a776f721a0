// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/class/RunSecrets.h"

#include <unistd.h>

#include <QCryptographicHash>
#include <algorithm>
#include <string_view>
#include <system_error>
#include <vector>

#include "kit/class/ClassClient.h"
#include "kit/class/ClassMessages.h"
#include "platform/OutsideFile.h"
#include "platform/ReplaceFile.h"

namespace {

// Keeps a small text table of run secrets, looked up by a hash of server, pupil, class and test.
// RunSecretKey makes the key that both ReadRunSecret and KeepRunSecret expect. Reading and keeping
// share the parser ReadLines, which drops lines of another shape, so keeping a secret also clears
// such lines out of the file. The order of the lines is the age of the runs, and the limit on
// their number relies on it.
constexpr char kRunSecretsName[] = "class-runs.txt";
// Only its owner reads it: a classmate logged in on the same machine must not.
constexpr int kRunSecretsMode = 0600;
constexpr size_t kKeyDigits = 64;
// Room for a full table: key, secret and 2 bytes for the space and the line feed on each line,
// with 4096 bytes to spare.
constexpr std::uint64_t kMaxRunSecretsFileBytes =
    kMaxKeptRunSecrets * (kKeyDigits + kMaxRunSecretBytes + 2) + 4096;

bool IsLowerHex(std::string_view text, size_t least, size_t most) {
  return text.size() >= least && text.size() <= most &&
         std::all_of(text.begin(), text.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The file's lines of the right shape, oldest first.
std::vector<std::pair<std::string, std::string>> ReadLines(const std::filesystem::path& file) {
  std::vector<std::pair<std::string, std::string>> lines;
  const TFileRead read = ReadOutsideFile(file, kMaxRunSecretsFileBytes);
  if (!read.Ok()) return lines;
  // A line without its line feed was cut short, and its secret with it.
  for (size_t at = 0, end; (end = read.Bytes.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = read.Bytes.substr(at, end - at);
    // Splitting at the first space is enough: a second space or a carriage return stays in the
    // secret and fails the hex check below.
    const size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    std::string key = line.substr(0, space), secret = line.substr(space + 1);
    if (IsLowerHex(key, kKeyDigits, kKeyDigits) && IsLowerHex(secret, 1, kMaxRunSecretBytes)) {
      lines.emplace_back(std::move(key), std::move(secret));
    }
  }
  return lines;
}

}  // namespace

std::filesystem::path RunSecretsPath() {
  const std::filesystem::path directory = PupilConfigDirectory();
  // An empty directory stays empty; joined with the name it would become a relative path in the
  // current directory.
  return directory.empty() ? directory : directory / kRunSecretsName;
}

std::string RunSecretKey(const std::string& fingerprint, const std::string& pupil,
                         const std::string& group, int test) {
  // The line feeds keep the fields apart: without them class "7" with test 12 and class "71" with
  // test 2 would hash the same text.
  const std::string message =
      fingerprint + '\n' + TidyName(pupil) + '\n' + TidyName(group) + '\n' + std::to_string(test);
  return QCryptographicHash::hash(QByteArray::fromStdString(message), QCryptographicHash::Sha256)
      .toHex()
      .toStdString();
}

std::string ReadRunSecret(const std::filesystem::path& file, const std::string& key) {
  if (file.empty()) return {};
  std::string found;
  for (auto& [k, secret] : ReadLines(file)) {
    // The search goes on after a match, so if a key stands in the file twice, the later and newer
    // line wins.
    if (k == key) found = std::move(secret);
  }
  return found;
}

bool KeepRunSecret(const std::filesystem::path& file, const std::string& key,
                   const std::string& secret) {
  // A line of another shape would be skipped by the next ReadLines, so it is refused here rather
  // than written and lost.
  if (file.empty() || !IsLowerHex(key, kKeyDigits, kKeyDigits) ||
      !IsLowerHex(secret, 1, kMaxRunSecretBytes)) {
    return false;
  }
  auto lines = ReadLines(file);
  // Taking the old line out and appending the new one moves the run to the newest end, so it is
  // the last to fall to the limit.
  std::erase_if(lines, [&](const auto& line) { return line.first == key; });
  lines.emplace_back(key, secret);
  // With 201 lines and a limit of 200 the first, oldest line is skipped. The comparison comes
  // first because an unsigned difference would wrap round below the limit.
  const size_t skip = lines.size() > kMaxKeptRunSecrets ? lines.size() - kMaxKeptRunSecrets : 0;
  std::string bytes;
  for (size_t k = skip; k < lines.size(); ++k)
    bytes += lines[k].first + ' ' + lines[k].second + '\n';
  std::error_code ignored;
  std::filesystem::create_directories(file.parent_path(), ignored);
  // A temporary of this process's own: the launcher and the runner may both write, and
  // one killed midway leaves nothing that stops the other.
  const std::filesystem::path temporary =
      file.parent_path() /
      ("." + file.filename().string() + "." + std::to_string(getpid()) + ".tmp");
  std::string error;
  return WriteFileReplacing(file, temporary, bytes, kRunSecretsMode, &error);
}
