// SPDX-License-Identifier: GPL-3.0-or-later
// fuzz_record: any bytes as a file of the results journal, through the record reader
// and the report's three formats, and (as a finished run, its answers repeated to a
// whole run) through the item statistics. Besides crashes, leaks and undefined
// behaviour it stops at a broken promise: a record read is written back as a record
// that reads the same; every text keeps its limit; the table, the CSV and the web page
// never carry a control character from a record or a NUL; and no figure is NaN or
// infinite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "kit/bank/TestRun.h"
#include "kit/journal/JournalRecord.h"
#include "kit/journal/ReadRecords.h"
#include "kit/journal/RecordParser.h"
#include "kit/report/ItemsReport.h"
#include "kit/report/JournalItems.h"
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

  if (record.Answers.empty()) return 0;
  TJournalRecord whole = record;
  whole.Status = kStatusFinished;
  whole.Answers.resize(kRunLength);
  for (size_t i = record.Answers.size(); i < whole.Answers.size(); ++i) {
    whole.Answers[i] = record.Answers[i % record.Answers.size()];
  }
  TJournalItemCounter items;
  Require(items.Add(whole), "a whole finished run is counted");
  whole.Answers.front().Right = !whole.Answers.front().Right;
  items.Add(whole);
  items.Add(whole);
  const std::vector<TTestItems> tests = items.Tests();
  std::ostringstream itemsTable;
  WriteItemsTable(tests, itemsTable);
  const std::string itemsCsv = FormatItemsCsv(tests);
  const std::string itemsHtml = FormatHtml(rows, questions.Hardest(), {}, &tests);
  const auto finite = [](const std::optional<double>& figure) {
    return !figure || std::isfinite(*figure);
  };
  for (const TTestItems& test : tests) {
    const TTestFigures& f = test.Figures;
    for (const auto* figure :
         {&f.Mean, &f.Sd, &f.Skewness, &f.Kurtosis, &f.Alpha, &f.ErrorRatio, &f.StandardError}) {
      Require(finite(*figure), "no test figure is NaN or infinite");
    }
    for (const TQuestionFigures& q : test.Questions) {
      for (const auto* figure :
           {&q.Facility, &q.Sd, &q.RandomGuess, &q.Discrimination, &q.Efficiency}) {
        Require(finite(*figure), "no question figure is NaN or infinite");
      }
    }
  }
  Require(NoControls(itemsTable.str(), "\n"), "the items' table shows no control character");
  Require(NoControls(itemsCsv, "\r\n"), "the items' CSV holds no control character");
  Require(NoControls(itemsHtml, "\n"), "the items' page holds no control character");
  Require(IsValidUtf8(itemsTable.str()) && IsValidUtf8(itemsCsv) && IsValidUtf8(itemsHtml),
          "the items' reports are UTF-8");
  return 0;
}
