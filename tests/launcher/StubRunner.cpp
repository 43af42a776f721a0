// SPDX-License-Identifier: GPL-3.0-or-later
// Stands in for the runner in the launcher's tests: appends one line to
// "stub-runs.txt" in its working directory, with that directory, the size of
// "tests.dat" as it found it (-1 when missing) and its arguments, tab-separated.
// Started with a pupil (QUIZKIT_PUPIL set), it also appends to "stub-pupils.txt" the
// pupil, the class and the test, tab-separated. Started on a class server's run
// (QUIZKIT_CLASS_TOKEN set), it appends to "stub-class.txt" the server and the token, and
// to "stub-finished.txt" the file named for a finished run's token (QUIZKIT_CLASS_FINISHED).
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

bool Append(const char* file, const std::string& line) {
  // One write with O_APPEND, so runners started together never mix their lines.
  const int fd = ::open(file, O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd < 0) return false;
  const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  ::close(fd);
  return written;
}

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

int main(int argc, char** argv) {
  std::error_code error;
  std::string line = std::filesystem::current_path(error).string();
  const auto size = std::filesystem::file_size("tests.dat", error);
  line += "\t" + (error ? std::string("-1") : std::to_string(size));
  for (int i = 1; i < argc; ++i) line += std::string("\t") + argv[i];
  line += "\n";
  if (std::getenv("QUIZKIT_PUPIL") &&
      !Append("stub-pupils.txt", Variable("QUIZKIT_PUPIL") + "\t" + Variable("QUIZKIT_CLASS") +
                                     "\t" + Variable("QUIZKIT_TEST") + "\n")) {
    return 1;
  }
  if (std::getenv("QUIZKIT_CLASS_TOKEN") &&
      !Append("stub-class.txt",
              Variable("QUIZKIT_CLASS_SERVER") + "\t" + Variable("QUIZKIT_CLASS_TOKEN") + "\n")) {
    return 1;
  }
  if (std::getenv("QUIZKIT_CLASS_FINISHED") &&
      !Append("stub-finished.txt", Variable("QUIZKIT_CLASS_FINISHED") + "\n")) {
    return 1;
  }
  return Append("stub-runs.txt", line) ? 0 : 1;
}
