// Stands in for the runner in the launcher's tests: appends one line to
// "stub-runs.txt" in its working directory, with that directory, the size of
// "tests.dat" as it found it (-1 when missing) and its arguments, tab-separated.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

int main(int argc, char** argv) {
  std::error_code error;
  std::string line = std::filesystem::current_path(error).string();
  const auto size = std::filesystem::file_size("tests.dat", error);
  line += "\t" + (error ? std::string("-1") : std::to_string(size));
  for (int i = 1; i < argc; ++i) line += std::string("\t") + argv[i];
  line += "\n";
  // One write with O_APPEND, so runners started together never mix their lines.
  const int fd = ::open("stub-runs.txt", O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd < 0) return 1;
  const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  ::close(fd);
  return written ? 0 : 1;
}
