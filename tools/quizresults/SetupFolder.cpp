// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/quizresults/SetupFolder.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "kit/report/RecordWarning.h"

namespace {

// Owner: everything; pupils: write and enter, never list; none may remove another's.
constexpr mode_t kDropBoxMode = 01733;
// The same for the members of one group only, whose group every record then takes.
constexpr mode_t kGroupDropBoxMode = 03730;

// Reads errno for the reason, so it must run before another system call can overwrite it. The
// false it returns lets the caller fail in one statement.
bool Fail(const std::string& folder, const std::string& what, std::string* report) {
  *report = folder + ": " + what + ": " + std::strerror(errno);
  return false;
}

}  // namespace

bool SetUpJournalFolder(const std::string& folder, const std::string& group, std::string* report) {
  gid_t gid = static_cast<gid_t>(-1);
  if (!group.empty()) {
    std::vector<char> buffer(16384);
    struct group entry {};
    struct group* found = nullptr;
    // A name that is not found gives result 0 with found left null, so both are tested.
    if (getgrnam_r(group.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) {
      *report = "--group " + group + ": такой группы нет";
      return false;
    }
    gid = found->gr_gid;
  }
  // 0700 keeps others out until the final chmod. EEXIST is let through so that an existing folder
  // can be set up again, but it also comes for a file or a link, which the type check below turns
  // away.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return Fail(folder, "не удалось создать папку", report);
  }
  struct stat info {};
  // lstat does not follow a symbolic link, so a link to a folder fails S_ISDIR and its target is
  // left alone.
  if (::lstat(folder.c_str(), &info) != 0) return Fail(folder, "нет доступа", report);
  if (!S_ISDIR(info.st_mode)) {
    *report = folder + ": это не папка";
    return false;
  }
  // The group goes first: with the mode set before it, the folder's former group could write for a
  // moment. The uid of -1 leaves the owner as it is, so info.st_uid still holds for the report.
  if (gid != static_cast<gid_t>(-1) && ::chown(folder.c_str(), static_cast<uid_t>(-1), gid) != 0) {
    return Fail(folder, "не удалось передать папку группе " + group, report);
  }
  const mode_t mode = group.empty() ? kDropBoxMode : kGroupDropBoxMode;
  // Unlike the mode given to mkdir, this one is not cut by the umask.
  if (::chmod(folder.c_str(), mode) != 0) return Fail(folder, "не удалось сменить права", report);
  char octal[8];
  std::snprintf(octal, sizeof octal, "%o", static_cast<unsigned>(mode));
  *report = "Папка журнала " + folder + " готова: права " + octal + ", владелец " +
            OwnerName(info.st_uid) +
            (group.empty() ? std::string(". Записывать результаты могут все ученики")
                           : ", группа " + group + ". Записывать результаты могут члены группы") +
            "; читать, удалять и подменять чужие записи не может никто из них.";
  if (info.st_uid == 0) {
    *report += " Папка принадлежит root: отдайте её учителю (chown УЧИТЕЛЬ " + folder + ").";
  }
  return true;
}
