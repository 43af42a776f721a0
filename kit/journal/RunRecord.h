// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>

#include "kit/bank/TestRun.h"
#include "kit/journal/JournalRecord.h"
#include "platform/TextEncoding.h"

// A run's record as the runner's journal and the class server both make it: one rule for
// an answer and one for closing the record, so a new key is added once.

// The answer just scored in this slot of the run's current question, before the run
// advances: the question, its correct answer and the answer chosen as the pupil saw them,
// decoded from the bank's encoding, the seconds since the question was shown and how
// many answers were shown to choose from. The run must have a question on screen.
TJournalAnswer RunAnswer(const TTestRun& run, int32_t slot, TTextEncoding encoding, bool right,
                         double seconds);

// Closes the record with where the run stands now: its end time, its status (one of the
// kStatus texts) and its totals as the results screen counts them.
void CloseRunRecord(const TTestRun& run, const char* status,
                    std::chrono::system_clock::time_point now, TJournalRecord* record);
