// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "kit/class/ClassMessages.h"

// The pupil's mistakes in a finished run as the launcher shows them, plain text: a line
// saying how many there were, then each question numbered with «Ваш ответ» and
// «Правильный ответ» under it; a run without mistakes says so. The texts come from the
// server and the teacher's bank: each is shown as text, its control characters visible
// and its line breaks spaces.
std::string MistakesHeading(const std::string& title, const TMistakesReply& reply);
std::string MistakesText(const TMistakesReply& reply);
