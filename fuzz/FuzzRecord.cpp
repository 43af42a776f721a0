// SPDX-License-Identifier: GPL-3.0-or-later
// fuzz_record: any bytes as a file of the results journal, through the record reader
// and the report's three formats. Besides crashes, leaks and undefined behaviour it
// stops at a broken promise: a record read is written back as a record that reads the
// same; every text keeps its limit; and the table, the CSV and the web page never carry
// a control character from a record or a NUL.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "kit/journal/JournalRecord.h"
#include "kit/journal/ReadRecords.h"
#include "kit/journal/RecordParser.h"
#include "kit/report/RecordWarning.h"
#include "kit/report/Report.h"
#include "kit/report/ShownText.h"
#include "platform/TextEncoding.h"

namespace {

// True when the text holds no control byte but the line ends the format itself writes.
bool NoControls(std::string_view text, std::string_view allowed) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 || byte == 0x7F) && allowed.find(c) == std::string_view::npos) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  TJournalRecord record;
  std::string why;
  if (ParseRecord(bytes, true, &record, &why) != TParseResult::Ok) {
    Require(!why.empty(), "a refused record says why");
    return 0;
  }
  for (const std::string* text : {&record.Pupil, &record.Class, &record.User, &record.Host}) {
    Require(IsValidUtf8(*text) && LetterCount(*text) <= kMaxNameLetters, "a name within its limit");
  }
  for (const TJournalAnswer& answer : record.Answers) {
    Require(IsValidUtf8(answer.Question) && LetterCount(answer.Question) <= kMaxTextLetters,
            "a question within its limit");
  }

  const std::string json = RecordJson(record);
  TJournalRecord again;
  Require(ParseRecord(json, true, &again, &why) == TParseResult::Ok, "a written record reads");
  Require(RecordJson(again) == json, "a written record reads as the same record");

  TReportRow row = MakeRow(record, {});
  row.Warning = RecordWarning(record, {}, ShownText(record.Pupil));
  std::vector<TReportRow> rows = {row, MakeRow(again, {})};
  OrderRows(&rows);
  TQuestionCounter questions;
  questions.Add(record);
  questions.Add(again);
  const std::string table = FormatTable(rows);
  const std::string csv = FormatCsv(rows);
  const std::string html = FormatHtml(rows, questions.Hardest(), {});
  Require(NoControls(table, "\n"), "the table shows no control character");
  Require(NoControls(csv, "\r\n"), "the CSV holds no control character");
  Require(NoControls(html, "\n"), "the page holds no control character");
  Require(IsValidUtf8(table) && IsValidUtf8(csv) && IsValidUtf8(html), "the reports are UTF-8");
  return 0;
}
