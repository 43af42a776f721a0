// SPDX-License-Identifier: GPL-3.0-or-later
// The class server's requests as they arrive: the first byte picks the path, the rest
// is the body. Every request must get a reply and leave the state sound; the same bytes
// read as the server's replies must be taken or refused, never crash the pupil's side.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string_view>

#include "kit/class/ClassJson.h"
#include "kit/class/ClassRoutes.h"
#include "tools/quizclass/ClassRequests.h"

namespace {

constexpr const char* kPaths[] = {kRouteTests,  kRouteJoin,     kRouteAnswer,
                                  kRouteScreen, kRouteRestart,  kRouteLeave,
                                  "/other",     kRouteMistakes, kRouteAlive};

class TFixedRandom : public TRandomSource {
 public:
  int32_t Next() override {
    n_ = (n_ * 1103515245u + 12345u) & 0x7fffffffu;
    return static_cast<int32_t>(n_);
  }

 private:
  uint32_t n_ = 1;
};

std::unique_ptr<TClassRoom> MakeRoom(TRandomSource& random) {
  TServedTest test;
  test.Title = "Тест";
  TBank bank;
  for (int q = 0; q < 3; ++q) {
    TQuestion& question = bank.emplace_back("Вопрос", q + 1);
    for (int a = 0; a <= q; ++a) question.AddAnswer("Ответ");
  }
  test.Bank = std::make_shared<const TBank>(std::move(bank));
  test.Encoding = TTextEncoding::Utf8;
  std::vector<TServedTest> tests;
  tests.push_back(std::move(test));
  TClassRoom::TOptions options;
  options.Code = "1";
  options.Secret = "s";
  options.Random = &random;
  return std::make_unique<TClassRoom>(std::move(tests), std::move(options));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TFixedRandom random;
  static std::unique_ptr<TClassRoom> room;
  static std::unique_ptr<TClassRequests> requests;
  static int served = 0;
  // A fresh room now and then, so seats made up by the fuzzer do not pile up.
  if (!room || ++served % 1000 == 0) {
    requests.reset();
    room = MakeRoom(random);
    requests = std::make_unique<TClassRequests>(*room);
  }
  if (size == 0) return 0;
  const char* path = kPaths[data[0] % std::size(kPaths)];
  const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
  const TClassReply reply = requests->Handle(path, body, "host");
  if (reply.Body.empty()) __builtin_trap();

  TTestsReply tests;
  TJoinReply join;
  TAnswerReply answer;
  TClassScreen screen;
  TRefusalReply refusal;
  TMistakesReply mistakes;
  ParseTestsReply(body, &tests);
  ParseJoinReply(body, &join);
  ParseAnswerReply(body, &answer);
  ParseScreen(body, &screen);
  ParseRefusal(body, &refusal);
  ParseMistakesReply(body, &mistakes);
  return 0;
}
