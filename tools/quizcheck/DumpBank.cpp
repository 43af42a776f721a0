// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/quizcheck/DumpBank.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "kit/bank/LoadBank.h"
#include "platform/RetryingIo.h"
#include "platform/TextEncoding.h"
#include "tools/quizcheck/JsonText.h"

namespace {

// The JSON is made in a buffer of this many bytes and handed on whenever it is full.
constexpr size_t kPieceBytes = size_t{1} << 20;
// Room kept past the piece: the longest text a bank holds, in its longest JSON form.
constexpr size_t kTextRoom = 256 * kJsonBytesPerByte + 64;

// Makes the JSON of a bank piece by piece and hands every piece to put.
template <class TPut>
class TBankJson {
 public:
  TBankJson(TTextEncoding encoding, TPut put)
      : encoding_(encoding), put_(put), buffer_(new char[kPieceBytes + kTextRoom]) {}

  void Write(const TBank& bank) {
    Literal("{\"questions\": [");
    for (size_t q = 0; q < bank.size(); ++q) {
      const TQuestion& question = bank[q];
      if (q) Literal(", ");
      Literal("{\"text\": ");
      Text(question.Text());
      Literal(", \"answers\": [");
      for (int32_t a = 0; a < question.AnswerCount(); ++a) {
        if (a) Literal(", ");
        Text(question.Answer(a));
      }
      Literal("]}");
    }
    Literal("]}\n");
    Flush();
  }

 private:
  template <size_t N>
  void Literal(const char (&text)[N]) {
    std::memcpy(w_, text, N - 1);
    w_ += N - 1;
  }
  void Text(std::string_view bytes) {
    if (w_ >= buffer_.get() + kPieceBytes) Flush();
    if (bytes.size() * kJsonBytesPerByte + 2 + kJsonTextSlack + 32 > kTextRoom) {
      // Longer than any text the reader makes: through a string of its own.
      const std::string json = JsonString(DecodeText(bytes, encoding_));
      Flush();
      put_(std::string_view(json));
      return;
    }
    w_ = WriteJsonText(bytes, encoding_, w_);
  }
  void Flush() {
    if (w_ != buffer_.get()) put_(std::string_view(buffer_.get(), w_ - buffer_.get()));
    w_ = buffer_.get();
  }

  TTextEncoding encoding_;
  TPut put_;
  std::unique_ptr<char[]> buffer_;
  char* w_ = buffer_.get();
};

template <class TPut>
void WriteBank(const TBank& bank, TTextEncoding encoding, TPut put) {
  TBankJson<TPut>(encoding, put).Write(bank);
}

}  // namespace

void DumpBank(std::string_view fileBytes, std::ostream& out) {
  const TTextEncoding encoding = DetectTextEncoding(fileBytes);
  WriteBank(LoadBank(fileBytes), encoding, [&out](std::string_view piece) {
    out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
  });
}

bool DumpBank(std::string&& fileBytes, int fd) {
  const TTextEncoding encoding = DetectTextEncoding(fileBytes);
  bool ok = true;
  WriteBank(LoadBank(std::move(fileBytes)), encoding,
            [fd, &ok](std::string_view piece) { ok = ok && WriteAll(fd, piece); });
  return ok;
}
