// SPDX-License-Identifier: GPL-3.0-or-later
#include "runner/class/ClassApp.h"

#include <cstdlib>

#include "runner/class/ClassQuestions.h"

std::unique_ptr<TQuestionSource> TClassApp::MakeSource(QString* failure) {
  const char* token = std::getenv(kClassTokenVariable);
  if (!token || !*token) return nullptr;
  auto source = std::make_unique<TClassQuestions>(FindClassServer("."), token);
  if (!source->Start(failure)) return nullptr;
  return source;
}
