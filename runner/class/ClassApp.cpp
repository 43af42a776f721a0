// SPDX-License-Identifier: GPL-3.0-or-later
#include "runner/class/ClassApp.h"

#include <cstdlib>

#include "kit/class/FinishedRunFile.h"
#include "runner/class/ClassQuestions.h"

bool TClassApp::MakeSource(std::unique_ptr<TQuestionSource>* source, QString* failure) {
  const char* token = std::getenv(kClassTokenVariable);
  if (!token || !*token) return true;
  const char* run = std::getenv(kClassRunVariable);
  auto questions = std::make_unique<TClassQuestions>(FindClassServer("."), token, run ? run : "");
  if (const char* finished = std::getenv(kClassFinishedVariable); finished && *finished == '/') {
    questions->FinishedFile = finished;
  }
  // A run the server would not give is never replaced by the kit's own test.
  if (!questions->Start(failure)) return false;
  *source = std::move(questions);
  return true;
}
