// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// A journal folder that keeps pupils from each other: its owner (the teacher who runs
// this) may read and remove everything; pupils may add records but neither list the
// folder nor remove or replace another's record (the sticky bit). Mode 1733, or with a
// group 3730: only members of the group (a class's pupils) may add records, and the
// records take the folder's group. Makes the folder when it is missing, sets the mode of
// an existing folder of the user's own. True with what was done in report (Russian),
// false with why not.
bool SetUpJournalFolder(const std::string& folder, const std::string& group, std::string* report);
