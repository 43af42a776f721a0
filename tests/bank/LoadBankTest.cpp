// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/bank/LoadBank.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/common/Sanitizers.h"

using namespace std::string_literals;

namespace {

// Feeds LoadBank hand-written bytes and checks both results: the bank, and the TBankTrace that
// tells on which lines a record lay and why loading stopped. A record is a question line, a count,
// that many answer lines and one separator, so a line taken too many or too few shifts everything
// after it, and many cases turn on that. Load copies a bank into TExpected values so that whole
// banks can be compared and printed. The last two tests use very large inputs to check memory use
// and the growing of the bank's room.
struct TExpected {
  std::string Text;
  std::vector<std::string> Answers;
};

// Copies the texts into strings of their own, since the bank they are viewed in lives only as long
// as the loop.
std::vector<TExpected> Load(std::string_view bytes) {
  std::vector<TExpected> out;
  for (const TQuestion& q : LoadBank(bytes)) out.push_back({std::string(q.Text()), q.Answers()});
  return out;
}

bool operator==(const TExpected& a, const TExpected& b) {
  return a.Text == b.Text && a.Answers == b.Answers;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TExpected; without it a failed case would print raw bytes.
void PrintTo(const TExpected& e, std::ostream* os) {
  *os << "{\"" << e.Text << "\", [";
  for (const auto& a : e.Answers) *os << "\"" << a << "\" ";
  *os << "]}";
}

// The lines of a traced record's answers.
std::vector<int> AnswerLines(const TBankTrace& trace, size_t record) {
  const TAnswerLines answers = trace.Answers(record);
  std::vector<int> lines;
  for (size_t a = 0; a < answers.size(); ++a) lines.push_back(answers[a]);
  return lines;
}

const std::string kTwo = "Q1\n2\nA\nB\n\nQ2\n3\nC\nD\nE\n\n";
const std::vector<TExpected> kTwoBank = {{"Q1", {"A", "B"}}, {"Q2", {"C", "D", "E"}}};

struct TCase {
  const char* Name;
  std::string Bytes;
  std::vector<TExpected> Bank;
};

TEST(LoadBank, ReadsRecordsAsWritten) {
  // One read takes at most 254 characters, so this answer fills it before its LF. The empty rest
  // of the line becomes the second answer, B the separator, the empty line a question, and R is no
  // count: only Q is kept.
  const std::string l254(254, 'x');
  // Of 300 characters the first 254 become the question and the other 46 are read as the count.
  // All letters, they end loading with an empty bank; starting with "2", they give a count of 2
  // and the answers A and B.
  const std::string l300(300, 'y');
  // The count is looked for past empty lines, but a question is not: a second empty line between
  // records is itself taken as a question, R is then no count, and loading ends with the records
  // read so far.
  const TCase cases[] = {
      {"two records, separator and LF", kTwo, kTwoBank},
      {"no last separator", "Q1\n2\nA\nB\n\nQ2\n3\nC\nD\nE\n", kTwoBank},
      {"no last LF", "Q1\n2\nA\nB\n\nQ2\n3\nC\nD\nE", kTwoBank},
      {"three empty lines after", kTwo + "\n\n\n", kTwoBank},
      {"CR LF line ends", "Q1\r\n2\r\nA\r\nB\r\n\r\nQ2\r\n3\r\nC\r\nD\r\nE\r\n\r\n", kTwoBank},
      {"lone CR vanishes", "Q\r1\n1\nA\rB\n", {{"Q1", {"AB"}}}},
      {"spaces kept", " \tQ \n1\n  A\t\n", {{" \tQ ", {"  A\t"}}}},
      {"text after count", "Q\n3 answers follow\nA\nB\nC\n", {{"Q", {"A", "B", "C"}}}},
      {"empty lines before count", "Q\n\n\n1\nA\n", {{"Q", {"A"}}}},
      {"count 0", "Q\n0\n\nR\n1\nA\n", {{"Q", {}}, {"R", {"A"}}}},
      {"file cut inside answers", "Q\n4\nA\nB", {{"Q", {"A", "B", "", ""}}}},
      {"Ctrl-Z ends data", "Q\n2\nA\x1A" "B\n\nR\n1\nX\n", {{"Q", {"A", ""}}}},
      {"Ctrl-Z first", "\x1AQ\n1\nA\n", {}},
      {"empty file", "", {}},
      {"only CRs", "\r\r\r", {}},
      {"0xFF is a letter", "\xFF\xFF\n1\n\xFF\n\n", {{"\xFF\xFF", {"\xFF"}}}},
      {"NUL ends a line's text", "Q\0tail\n1\nA\n"s, {{"Q", {"A"}}}},
      {"word instead of count", "Q\n1\nA\n\nR\nfour\nB\n", {{"Q", {"A"}}}},
      {"sign without digits", "Q\n1\nA\n\nR\n-\n", {{"Q", {"A"}}}},
      {"negative count ends loading", "Q\n1\nA\n\nR\n-1\nB\n\nS\n1\nC\n", {{"Q", {"A"}}}},
      {"question at end without count", "Q\n1\nA\n\nR\n", {{"Q", {"A"}}}},
      {"two empty lines between records", "Q\n1\nA\n\n\nR\n1\nB\n", {{"Q", {"A"}}}},
      {"254-character answer", "Q\n2\n" + l254 + "\nB\n\nR\n1\nC\n",
       {{"Q", {l254, ""}}}},
      {"300-character question", l300 + "\n1\nA\n", {}},
      {"300-character question with number tail", l300.substr(0, 254) + "2" + l300.substr(0, 45) +
                                                       "\nA\nB\n",
       {{l300.substr(0, 254), {"A", "B"}}}},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(Load(c.Bytes), c.Bank) << c.Name;
  }
}

TEST(LoadBank, CountSyntax) {
  struct TCount {
    std::string Line;
    int Count;  // -1: no count, loading ends
  };
  // The count follows C integer syntax: a leading 0 means octal and 0x hex, blanks and a sign may
  // come first, and reading stops at the first character that does not fit. So "010" is 8, "4four"
  // is 4, and "08" is 0 with the 8 left over. "1\r2" is 12 because the CR is dropped before the
  // count is read.
  const TCount counts[] = {
      {"4", 4},     {"+4", 4},  {"010", 8},  {"0x0A", 10}, {"0X1f", 31}, {"08", 0},
      {"0", 0},     {"09", 0},  {"00", 0},   {"0x", -1},   {"0xg", -1},  {"four", -1},
      {"- 4", -1},  {"+", -1},  {"007", 7},  {"4four", 4}, {"1\r2", 12}, {"\t\v\f 3", 3},
      {"-0", 0},    {"1000", 1000},
  };
  for (const TCount& c : counts) {
    // Enough answer lines follow for any count, then a record that must stay in step.
    std::string bytes = "Q\n" + c.Line + "\n";
    // With a count of 1000, 1000 of the 1010 empty lines are answers and one is the separator; the
    // 9 left make a question without a count, so the bank still holds one record.
    TBank bank = LoadBank(bytes + std::string(1010, '\n'));
    if (c.Count < 0) {
      EXPECT_TRUE(bank.empty()) << c.Line;
    } else {
      ASSERT_EQ(bank.size(), 1u) << c.Line;
      EXPECT_EQ(bank[0].AnswerCount(), c.Count) << c.Line;
    }
  }
}

TEST(LoadBank, OctalCountReadsEightAnswers) {
  // Read as decimal ten, the count would swallow the empty line and R as answers, and the second
  // record would be lost.
  const TBank bank = LoadBank("Q\n010\n1\n2\n3\n4\n5\n6\n7\n8\n\nR\n1\nA\n");
  ASSERT_EQ(bank.size(), 2u);
  EXPECT_EQ(bank[0].Answer(7), "8");
  EXPECT_EQ(bank[1].Text(), "R");
}

TEST(LoadBank, ZeroThenDigitEightLeavesTheEightToTheRestOfTheLine) {
  // The 8 must go with the rest of the count line. Taken as the separator, it would make the empty
  // line a question and R its count, ending the load after one record.
  const TBank bank = LoadBank("Q\n08\n\nR\n1\nA\n");
  ASSERT_EQ(bank.size(), 2u);
  EXPECT_EQ(bank[0].AnswerCount(), 0);
}

TEST(LoadBank, HugeCountsEndLoadingInsteadOfFillingMemory) {
  // 1001 is one past the largest count CountSyntax accepts, and the twenty nines overflow even 64
  // bits: a number too long to hold must still be told as too large, not wrap to a small count.
  for (const char* line : {"1001", "2147483647", "99999999999999999999", "0x7fffffff"}) {
    TBankTrace trace;
    EXPECT_TRUE(LoadBank(std::string("Q\n") + line + "\n", &trace).empty()) << line;
    EXPECT_EQ(trace.Stop, TLoadStop::CountTooLarge) << line;
  }
}

TEST(LoadBank, RestOfLongCountLineIsReadInPieces) {
  // The rest of a count line is one read like any line: past 254 characters its
  // remainder becomes the first answer.
  const std::string tail(260, 'z');
  const TBank bank = LoadBank("Q\n1" + tail + "\nA\n");
  ASSERT_EQ(bank.size(), 1u);
  // 260 - 254 = 6 characters are left for the answer, and the line A then serves as the separator.
  EXPECT_EQ(bank[0].Answer(0), std::string(6, 'z'));
}

TEST(LoadBank, TraceTellsWhereAndWhyLoadingStopped) {
  TBankTrace trace;
  const std::string bytes = "Q\r\n2\r\nA\r\nB\r\n\r\nR\r\nfour\r\nX\r\n";
  ASSERT_EQ(LoadBank(bytes, &trace).size(), 1u);
  ASSERT_EQ(trace.Records.size(), 1u);
  EXPECT_EQ(trace.Records[0].Question, 1);
  EXPECT_EQ(trace.Records[0].Count, 2);
  EXPECT_EQ(AnswerLines(trace, 0), (std::vector<int>{3, 4}));
  EXPECT_EQ(trace.Records[0].Separator, 5);
  EXPECT_EQ(trace.Stop, TLoadStop::NoCount);
  EXPECT_EQ(trace.StopQuestionLine, 6);
  EXPECT_EQ(trace.StopLine, 7);
  EXPECT_EQ(trace.StopFound, "four");
}

TEST(LoadBank, TraceNotesCutLinesNulsAndCtrlZ) {
  TBankTrace trace;
  const TBank bank = LoadBank("Q\0x\n2\n"s + std::string(300, 'a') + "\n\n\x1A junk"s, &trace);
  ASSERT_EQ(bank.size(), 1u);
  EXPECT_EQ(bank[0].Text(), "Q");
  EXPECT_EQ(bank[0].Answer(1), std::string(46, 'a'));
  EXPECT_EQ(trace.CutLines, (std::vector<int>{3}));
  EXPECT_EQ(trace.NulLines, (std::vector<int>{1}));
  EXPECT_EQ(trace.CtrlZLine, 5);
  EXPECT_TRUE(trace.TextAfterCtrlZ);
}

TEST(LoadBank, TraceQuotesWhatStoppedTheLoading) {
  // Found starts at the first character that is not blank, keeps a sign and the text after the
  // number, and is empty when the data ended first. Question is clipped to 40 characters.
  const struct {
    const char* Name;
    std::string Bytes;
    TLoadStop Stop;
    std::string Question;
    std::string Found;
  } cases[] = {
      {"word", "Q\n2\nA\nB\n\nWhere?\r\n  four answers\r\n", TLoadStop::NoCount, "Where?",
       "four answers"},
      {"negative", "Q\n-3\nA\n", TLoadStop::NegativeCount, "Q", "-3"},
      {"too large", "Q\n\n 5000 answers\n", TLoadStop::CountTooLarge, "Q", "5000 answers"},
      {"hex without digits", "Q\n0xg\n", TLoadStop::NoCount, "Q", "0xg"},
      {"question at the end", "Q\n1\nA\n\nLast one", TLoadStop::EndOfData, "Last one", ""},
      {"long question", std::string(50, 'q') + "\nfour\n", TLoadStop::NoCount,
       std::string(40, 'q'), "four"},
  };
  for (const auto& c : cases) {
    TBankTrace trace;
    LoadBank(c.Bytes, &trace);
    EXPECT_EQ(trace.Stop, c.Stop) << c.Name;
    EXPECT_EQ(trace.StopQuestion, c.Question) << c.Name;
    EXPECT_EQ(trace.StopFound, c.Found) << c.Name;
  }
}

TEST(LoadBank, TraceNotesFilledSeparatorsAndAnswersPastTheEnd) {
  // The count 3 takes the empty separator as its third answer and the next line as the
  // separator; the last record wants two answers more than the file holds.
  TBankTrace trace;
  const TBank bank = LoadBank("Q1\n3\nA\nB\n\n--\nQ2\n4\nC\nD\n", &trace);
  ASSERT_EQ(bank.size(), 2u);
  ASSERT_EQ(trace.FilledSeparators.size(), 1u);
  EXPECT_EQ(trace.FilledSeparators[0].Line, 6);
  EXPECT_EQ(trace.FilledSeparators[0].Text, "--");
  EXPECT_EQ(trace.Records[0].MissingAnswers, 0);
  EXPECT_EQ(trace.Records[1].MissingAnswers, 2);
  // Answers past the end come back empty, so the question still has as many as its count says;
  // only MissingAnswers tells them from answers written empty.
  EXPECT_EQ(bank[1].Answers(), (std::vector<std::string>{"C", "D", "", ""}));

  TBankTrace blanks;
  LoadBank("Q\n1\nA\n \t\nR\n1\nB\n", &blanks);
  EXPECT_TRUE(blanks.FilledSeparators.empty()) << "spaces and tabs are a blank separator";
}

TEST(LoadBank, TraceKeepsTheLinesOfAnswersNotInOrder) {
  const std::string cut(254, 'a');  // a whole read: the rest of its line is the next read
  const struct {
    const char* Name;
    std::string Bytes;
    std::vector<int> Lines;
    bool InOrder;
  } cases[] = {
      {"in order", "Q\n3\nA\nB\nC\n\n", {3, 4, 5}, true},
      {"after empty lines before the count", "Q\n\n\n2\nA\nB\n", {5, 6}, true},
      {"a cut answer", "Q\n3\nA\n" + cut + "b\nC\n\n", {3, 4, 4}, false},
      {"a cut count line", "Q\n2" + cut + "\nB\n\n", {2, 3}, false},
      {"past the end of the file", "Q\n3\nA", {3, 3, 3}, false},
  };
  for (const auto& c : cases) {
    TBankTrace trace;
    LoadBank(c.Bytes, &trace);
    ASSERT_EQ(trace.Records.size(), 1u) << c.Name;
    EXPECT_EQ(AnswerLines(trace, 0), c.Lines) << c.Name;
    EXPECT_EQ(trace.Answers(0).InOrder(), c.InOrder) << c.Name;
  }
}

TEST(LoadBank, TraceTellsASeparatorBlankAsWrittenOnlyWhenItsWholeLineIsBlank) {
  // The checker passes over a record on this word alone, so a line that is not blank as
  // written must never be called blank; a blank one read oddly may be called not blank.
  const std::string cut(300, 'a');  // read as 254 characters, the rest in the next read
  // The rest of a cut answer shows the danger: the separator read is two spaces, yet its line
  // begins with 254 letters. A CR within or before blanks also makes a line not blank, while CRs
  // right before the LF do not.
  const struct {
    const char* Name;
    std::string Bytes;
    bool Blank;
  } cases[] = {
      {"empty line", "Q\n1\nA\n\nR\n", true},
      {"spaces and tab", "Q\n1\nA\n \t \nR\n", true},
      {"CR LF", "Q\r\n1\r\nA\r\n  \r\nR\r\n", true},
      {"only CRs", "Q\r\n1\r\nA\r\n\r\r\nR\r\n", true},
      {"end of file", "Q\n1\nA\n", true},
      {"the answer's own line, the file ending in it", "Q\n1\nA", false},
      {"text", "Q\n1\nA\n--\nR\n", false},
      {"CR first", "Q\n1\nA\n\r \nR\n", false},
      {"CR inside", "Q\n1\nA\n \r \nR\n", false},
      {"NUL", "Q\n1\nA\n\0x\nR\n"s, false},
      {"rest of a cut answer", "Q\n1\n" + cut.substr(0, 254) + "  \nR\n", false},
      {"after a count of zero", "Q\n0  \n\nR\n", true},
  };
  for (const auto& c : cases) {
    TBankTrace trace;
    LoadBank(c.Bytes, &trace);
    // Stops here when no record was kept, as indexing an empty Records below would be undefined.
    ASSERT_FALSE(trace.Records.empty()) << c.Name;
    EXPECT_EQ(trace.Records[0].SeparatorBlankAsWritten, c.Blank) << c.Name;
  }
}

TEST(LoadBank, SameBytesGiveTheSameBank) {
  const std::string bytes = "Q\n3\nA\nB\n\xFF\n\nR\n0x2\nC\n";
  EXPECT_EQ(Load(bytes), Load(bytes));
}

TEST(LoadBank, MemoryFollowsTheQuestionsNotTheLines) {
  if (kAddressSanitizer) GTEST_SKIP() << "the sanitizer reserves the address space";
  // One question and then 120 million empty lines: loading ends at them, and holding
  // room for a question per three lines would take 1.6 GB.
  const std::string bytes = "Q\n1\nA\n" + std::string(size_t{120} << 20, '\n');
  // The memory limit binds a whole process, so it is set in a child, which inherits the bytes
  // already built. The child leaves through _exit, so it runs neither the remaining tests nor the
  // parent's exit handlers, and its exit status carries the verdict.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit limit{size_t{1} << 30, size_t{1} << 30};
    ::setrlimit(RLIMIT_AS, &limit);
    const TBank bank = LoadBank(bytes);
    ::_exit(bank.size() == 1 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the load died or kept the wrong questions: status " << status;
}

// A bank large enough that the room for its questions is made ready ahead of the reader,
// of records so short that they outgrow that room halfway: the room moves while it is
// being made ready, and every question still comes out as written.
TEST(LoadBank, ALargeBankOutgrowingItsRoomKeepsEveryQuestion) {
  std::string bytes;
  const size_t wanted = size_t{136} << 20;
  // The last record may pass the wanted size, but a record is only 28 bytes with a seven-digit
  // number, so 64 spare bytes keep the string from being reallocated.
  bytes.reserve(wanted + 64);
  int count = 0;
  while (bytes.size() < wanted) {
    const std::string n = std::to_string(count++);
    bytes.append("Q").append(n).append("\r\n2\r\nA").append(n).append("\r\nB\r\n\r\n");
  }
  const TBank bank = LoadBank(std::move(bytes));
  ASSERT_EQ(bank.size(), static_cast<size_t>(count));
  // Samples both ends and the middle, so questions stored before and after the room moved are
  // checked; the number in each text would show a shift by even one record.
  for (int k : {0, 1, count / 3, count / 2, count - 2, count - 1}) {
    const std::string n = std::to_string(k);
    const TQuestion& question = bank[static_cast<size_t>(k)];
    ASSERT_EQ(question.Text(), "Q" + n) << "question " << k;
    ASSERT_EQ(question.Answers(), (std::vector<std::string>{"A" + n, "B"})) << "question " << k;
  }
}

}  // namespace
