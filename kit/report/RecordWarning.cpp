// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/report/RecordWarning.h"

#include <pwd.h>
#include <sys/stat.h>

#include <unordered_map>

#include "kit/journal/JournalFile.h"
#include "kit/report/ShownText.h"

namespace fs = std::filesystem;

// Compares what a journal record says about itself with what the file system says, and words the
// differences in Russian; an empty text means nothing to report. OwnerName turns a user id into a
// login name and remembers it, RecordWarning checks a file's owner and time of change, and
// FolderWarning checks the folder's permission bits.
std::string OwnerName(uid_t owner) {
  // A journal's files belong to a class of pupils: each name is asked for once.
  static std::unordered_map<uid_t, std::string> names;
  const auto known = names.find(owner);
  if (known != names.end()) return known->second;
  passwd entry{};
  passwd* found = nullptr;
  char buffer[4096];
  // getpwuid_r also returns 0 when there is no such user, so found is checked too. The bare number
  // then stands for the name and is remembered like one.
  std::string name = getpwuid_r(owner, &entry, buffer, sizeof buffer, &found) == 0 && found
                         ? std::string(found->pw_name)
                         : std::to_string(owner);
  names.emplace(owner, name);
  return name;
}

std::string RecordWarning(const TJournalRecord& record, const TRecordFile& file,
                          const std::string& ownerName) {
  std::string warning;
  const auto add = [&warning](const std::string& text) {
    warning += (warning.empty() ? "" : "; ") + text;
  };
  if (record.User == kClassServerUser) {
    // The server runs under the teacher's account and writes into the teacher's folder:
    // its record belongs to the folder's owner, whoever that is.
    struct stat folder {};
    const bool known = ::stat(file.Path.parent_path().c_str(), &folder) == 0;
    const std::string folderOwner = known ? OwnerName(folder.st_uid) : std::string();
    // If the folder cannot be examined its owner is unknown, so the warning is given without that
    // name.
    if (!known || ownerName != folderOwner) {
      add("файл записан от имени сервера класса, но принадлежит пользователю «" + ownerName +
          "», а не владельцу папки журнала" + (known ? " «" + folderOwner + "»" : ""));
    }
  } else if (ownerName != record.User) {
    add("файл принадлежит пользователю «" + ownerName + "», а записан от имени «" +
        ShownText(record.User) + "»");
  }
  std::int64_t finished = 0;
  // An end time that cannot be parsed skips this check; a change exactly kLateWriteSeconds after
  // the end is still accepted.
  if (IsoSeconds(record.Finished, &finished) && file.Modified > finished + kLateWriteSeconds) {
    add("файл изменён после окончания теста");
  }
  return warning;
}

std::string FolderWarning(const fs::path& directory) {
  struct stat info {};
  if (::stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return {};
  // Warns only if group or others may write and the sticky bit is off: mode 0777 does, 1777 and
  // 0755 do not.
  if (!(info.st_mode & (S_IWGRP | S_IWOTH)) || (info.st_mode & S_ISVTX)) return {};
  return "в папку журнала могут писать все ученики, а бит sticky не стоит: любой ученик может "
         "удалить или подменить чужую запись (как настроить папку: quizresults --setup-folder)";
}
