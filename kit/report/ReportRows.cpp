// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <cstdlib>
#include <tuple>
#include <unordered_map>

#include "kit/report/Report.h"
#include "kit/report/ShownText.h"
#include "platform/FileLookup.h"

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
  if (started.size() < 16 || started[4] != '-' || started[7] != '-' || started[10] != 'T') {
    return started;
  }
  return started.substr(8, 2) + "." + started.substr(5, 2) + "." + started.substr(0, 4) + " " +
         started.substr(11, 5);
}

// Latin letters a pupil types for Cyrillic ones in a class name: capitals that look
// alike, small letters that look alike or name the letter (a, b, v, g, d as а, б, в,
// г, д), as the class letters of a school run.
struct TLookAlike {
  char Latin;
  const char* Cyrillic;
};
constexpr TLookAlike kLookAlikes[] = {
    {'A', "а"}, {'B', "в"}, {'C', "с"}, {'E', "е"}, {'H', "н"}, {'K', "к"}, {'M', "м"},
    {'O', "о"}, {'P', "р"}, {'T', "т"}, {'X', "х"}, {'Y', "у"}, {'a', "а"}, {'b', "б"},
    {'c', "с"}, {'d', "д"}, {'e', "е"}, {'g', "г"}, {'k', "к"}, {'m', "м"}, {'o', "о"},
    {'p', "р"}, {'v', "в"}, {'x', "х"}, {'y', "у"},
};

// The whole number at the start of a key, and where it ends.
size_t LeadingNumber(std::string_view key, unsigned long long* number) {
  size_t end = 0;
  *number = 0;
  while (end < key.size() && key[end] >= '0' && key[end] <= '9' && end < 18) {
    *number = *number * 10 + static_cast<unsigned>(key[end] - '0');
    ++end;
  }
  return end;
}

}  // namespace

std::string ParseDate(std::string_view date) {
  std::string iso;
  if (date.size() == 10 && date[4] == '-' && date[7] == '-') {
    iso = date;
  } else if (date.size() == 10 && date[2] == '.' && date[5] == '.') {
    iso = std::string(date.substr(6, 4)) + "-" + std::string(date.substr(3, 2)) + "-" +
          std::string(date.substr(0, 2));
  } else {
    return {};
  }
  if (!Digits(iso.substr(0, 4)) || !Digits(iso.substr(5, 2)) || !Digits(iso.substr(8, 2))) {
    return {};
  }
  const int month = std::stoi(iso.substr(5, 2));
  const int day = std::stoi(iso.substr(8, 2));
  if (month < 1 || month > 12 || day < 1 || day > 31) return {};
  return iso;
}

std::string ClassKey(std::string_view schoolClass) {
  std::string latinFree;
  for (const char c : schoolClass) {
    if (c == ' ' || c == '\t') continue;
    const TLookAlike* alike = std::find_if(std::begin(kLookAlikes), std::end(kLookAlikes),
                                           [c](const TLookAlike& a) { return a.Latin == c; });
    if (alike != std::end(kLookAlikes)) {
      latinFree += alike->Cyrillic;
    } else {
      latinFree += c;
    }
  }
  std::string key = FoldCase(latinFree);
  // "ё" is written "е" as often as not.
  for (size_t at = key.find("ё"); at != std::string::npos; at = key.find("ё", at)) {
    key.replace(at, std::string_view("ё").size(), "е");
  }
  return key;
}

bool ClassBefore(std::string_view keyA, std::string_view keyB) {
  unsigned long long numberA = 0;
  unsigned long long numberB = 0;
  const size_t endA = LeadingNumber(keyA, &numberA);
  const size_t endB = LeadingNumber(keyB, &numberB);
  // A class without a number goes after those with one.
  if ((endA == 0) != (endB == 0)) return endA != 0;
  if (numberA != numberB) return numberA < numberB;
  return keyA.substr(endA) < keyB.substr(endB);
}

bool Matches(const TJournalRecord& record, const TRecordFilter& filter) {
  if (!filter.Test.empty() &&
      FoldCase(record.Test).find(FoldCase(Trimmed(filter.Test))) == std::string::npos) {
    return false;
  }
  if (!filter.Class.empty() && ClassKey(record.Class) != ClassKey(filter.Class)) return false;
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

TReportRow MakeRow(const TJournalRecord& record, const TGradeScale& scale) {
  TReportRow row;
  row.Pupil = ShownText(record.Pupil);
  row.Class = ShownText(Trimmed(record.Class));
  row.ClassKey = ClassKey(record.Class);
  row.Test = ShownText(record.Test);
  row.Date = ShownText(DateText(record.Started));
  row.Started = record.Started;
  row.Correct = record.Correct;
  row.Answered = record.Answered;
  row.Percent = record.Percent;
  row.Status = ShownText(record.Status);
  row.Grade = record.Status == kStatusFinished ? Grade(record.Percent, scale) : 0;
  row.MistakesShown = record.MistakesShown == 1;
  return row;
}

void OrderRows(std::vector<TReportRow>* rows) {
  // Each class one way: a spelling without Latin letters before one with them, then as
  // most of its rows spell it, then the first met.
  const auto latinFree = [](const std::string& text) {
    return std::none_of(text.begin(), text.end(),
                        [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
  };
  std::unordered_map<std::string, std::unordered_map<std::string, size_t>> spellings;
  std::unordered_map<std::string, std::string> shown;
  for (const TReportRow& row : *rows) {
    const size_t count = ++spellings[row.ClassKey][row.Class];
    auto [it, added] = shown.try_emplace(row.ClassKey, row.Class);
    if (added || it->second == row.Class) continue;
    const auto rank = [&](const std::string& spelling, size_t n) {
      return std::make_pair(latinFree(spelling), n);
    };
    if (rank(row.Class, count) > rank(it->second, spellings[row.ClassKey][it->second])) {
      it->second = row.Class;
    }
  }
  for (TReportRow& row : *rows) row.Class = shown[row.ClassKey];
  std::stable_sort(rows->begin(), rows->end(), [](const TReportRow& a, const TReportRow& b) {
    if (a.ClassKey != b.ClassKey) return ClassBefore(a.ClassKey, b.ClassKey);
    return std::tie(a.Pupil, a.Started) < std::tie(b.Pupil, b.Started);
  });
}

std::vector<TReportRow> ReportRows(const std::vector<TJournalRecord>& records,
                                   const TRecordFilter& filter, const TGradeScale& scale) {
  std::vector<TReportRow> rows;
  for (const TJournalRecord* record : Filtered(records, filter)) {
    rows.push_back(MakeRow(*record, scale));
  }
  OrderRows(&rows);
  return rows;
}

std::string GradeText(const TReportRow& row) {
  return row.Grade == 0 ? "—" : std::to_string(row.Grade);
}

std::string CorrectText(const TReportRow& row) {
  return std::to_string(row.Correct) + " из " + std::to_string(row.RunLength);
}

std::string StatusText(const std::string& status) {
  if (status == kStatusFinished) return "закончен";
  if (status == kStatusRestarted) return "начат заново";
  if (status == kStatusExited) return "прерван";
  if (status == kStatusAnswering) return "идёт";
  return status;
}

std::string StateText(const TReportRow& row) {
  std::string text = StatusText(row.Status);
  if (row.Status != kStatusFinished) {
    text += ", отвечено " + std::to_string(row.Answered) + " из " + std::to_string(row.RunLength);
  }
  // The pupil has seen the key of this test: the teacher weighs a later run of it so.
  if (row.MistakesShown) text += ", ошибки показаны";
  if (!row.Warning.empty()) text += "; ВНИМАНИЕ: " + row.Warning;
  return text;
}
