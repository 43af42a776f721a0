// SPDX-License-Identifier: GPL-3.0-or-later
// fuzz_lesson: any bytes as the class server's lesson file. Besides crashes, leaks and
// undefined behaviour it stops at a broken promise: a lesson read is written back as a
// file that reads the same lesson, and names no run outside the journal's folder. The
// bytes are read as they are and, so that the fuzzer reaches past the check, with their
// check line made good.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "kit/journal/Sha256.h"
#include "server/LessonFile.h"

namespace {

void ReadLesson(std::string_view bytes) {
  TLesson lesson;
  std::string why;
  if (!ParseLesson(bytes, &lesson, &why)) {
    Require(!why.empty(), "a refused lesson says why");
    return;
  }
  for (const TLessonSeat& seat : lesson.Seats) {
    Require(seat.LeaveRun.empty() || IsRunFileName(seat.LeaveRun),
            "a lesson names runs of the journal's folder only");
  }
  TLesson again;
  Require(ParseLesson(LessonText(lesson), &again, &why), "a lesson written reads again");
  Require(again == lesson, "a lesson written reads as it was");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ReadLesson(bytes);
  ReadLesson(std::string(bytes) + "check\t" + Sha256Hex(bytes) + "\n");
  return 0;
}
