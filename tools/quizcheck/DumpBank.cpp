#include "tools/quizcheck/DumpBank.h"

#include "platform/TextEncoding.h"
#include "runner/bank/LoadBank.h"
#include "tools/quizcheck/JsonText.h"

void DumpBank(std::string_view fileBytes, std::ostream& out) {
  const TTextEncoding encoding = DetectTextEncoding(fileBytes);
  const TBank bank = LoadBank(fileBytes);
  out << "{\"questions\": [";
  for (size_t q = 0; q < bank.size(); ++q) {
    out << (q ? ", " : "") << "{\"text\": " << JsonString(DecodeText(bank[q].Text(), encoding))
        << ", \"answers\": [";
    for (size_t a = 0; a < static_cast<size_t>(bank[q].AnswerCount()); ++a) {
      out << (a ? ", " : "") << JsonString(DecodeText(bank[q].Answer(static_cast<int32_t>(a)), encoding));
    }
    out << "]}";
  }
  out << "]}\n";
}
