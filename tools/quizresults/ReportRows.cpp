/*
 * Turns journal records into the sorted rows of the class table and the short texts shown for
 * them. ReportRows drives the work: Filtered asks Matches about each record and keeps pointers to
 * those that pass, which are then sorted and copied into rows. The records must therefore stay in
 * place until the rows are built; the rows own their texts. GradeText, CorrectText and StatusText
 * only word values already in hand.
 */
#include <algorithm>
#include <tuple>

#include "platform/FileLookup.h"
#include "tools/quizresults/Report.h"

namespace {

std::string Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

bool Digits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "2024-05-14T10:03:07+03:00" as "14.05.2024 10:03"; anything else as it stands.
std::string DateText(const std::string& started) {
  // Sixteen characters reach to the end of the minutes, so each substr below has its full length.
  // Seconds and offset are dropped, leaving the local time as recorded.
  if (started.size() < 16 || started[4] != '-' || started[7] != '-' || started[10] != 'T') {
    return started;
  }
  return started.substr(8, 2) + "." + started.substr(5, 2) + "." + started.substr(0, 4) + " " +
         started.substr(11, 5);
}

}  // namespace

bool ValidDate(std::string_view date) {
  if (date.size() != 10 || date[4] != '-' || date[7] != '-') return false;
  if (!Digits(date.substr(0, 4)) || !Digits(date.substr(5, 2)) || !Digits(date.substr(8, 2))) {
    return false;
  }
  // stoi cannot throw here, since both parts are known to be two digits. Days are not matched to
  // months: "2024-02-31" passes.
  const int month = std::stoi(std::string(date.substr(5, 2)));
  const int day = std::stoi(std::string(date.substr(8, 2)));
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// Every field given must match. The title may match in part, but the class must match whole: "7"
// does not find "7B". Since is compared as text, which orders dates correctly because year, month
// and day have fixed widths.
bool Matches(const TJournalRecord& record, const TRecordFilter& filter) {
  if (!filter.Test.empty() &&
      FoldCase(record.Test).find(FoldCase(Trimmed(filter.Test))) == std::string::npos) {
    return false;
  }
  if (!filter.Class.empty() && FoldCase(Trimmed(record.Class)) != FoldCase(Trimmed(filter.Class))) {
    return false;
  }
  // The local date the run started is the start of its ISO time.
  if (!filter.Since.empty() && record.Started.substr(0, 10) < filter.Since) return false;
  return true;
}

std::vector<const TJournalRecord*> Filtered(const std::vector<TJournalRecord>& records,
                                            const TRecordFilter& filter) {
  std::vector<const TJournalRecord*> kept;
  for (const TJournalRecord& record : records) {
    if (Matches(record, filter)) kept.push_back(&record);
  }
  return kept;
}

std::vector<TReportRow> ReportRows(const std::vector<TJournalRecord>& records,
                                   const TRecordFilter& filter, const TGradeScale& scale) {
  std::vector<const TJournalRecord*> kept = Filtered(records, filter);
  // Records equal in all three keys keep their input order. Texts compare byte by byte, so class
  // "10B" comes before "9B".
  std::stable_sort(kept.begin(), kept.end(), [](const TJournalRecord* a, const TJournalRecord* b) {
    return std::tie(a->Class, a->Pupil, a->Started) < std::tie(b->Class, b->Pupil, b->Started);
  });
  std::vector<TReportRow> rows;
  rows.reserve(kept.size());
  for (const TJournalRecord* record : kept) {
    TReportRow row;
    row.Pupil = record->Pupil;
    row.Class = record->Class;
    row.Test = record->Test;
    row.Date = DateText(record->Started);
    row.Correct = record->Correct;
    row.Answered = record->Answered;
    row.Percent = record->Percent;
    row.Status = record->Status;
    // Zero marks a run that was not finished, and GradeText shows it as a dash.
    row.Grade = record->Status == kStatusFinished ? Grade(record->Percent, scale) : 0;
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string GradeText(const TReportRow& row) {
  return row.Grade == 0 ? "—" : std::to_string(row.Grade);
}

std::string CorrectText(const TReportRow& row) {
  return std::to_string(row.Correct) + " из " + std::to_string(row.RunLength);
}

// A status not known here is shown as it was recorded.
std::string StatusText(const std::string& status) {
  if (status == kStatusFinished) return "закончен";
  if (status == kStatusRestarted) return "начат заново";
  if (status == kStatusExited) return "прерван";
  if (status == kStatusAnswering) return "идёт";
  return status;
}
