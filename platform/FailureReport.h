// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

// A failure raised by a platform service (a picture that cannot be read) that ends the
// runner: the number is what the report shows.
class TPlatformFailure : public std::runtime_error {
 public:
  explicit TPlatformFailure(unsigned number);
  unsigned Number() const { return number_; }

 private:
  unsigned number_;
};

// Shows what ends a program after a failure: by default a stop box captioned
// "Unhandled Exception" with "Exception #N (no message available)." and OK.
using TFailureReporter = std::function<void(unsigned number)>;

// Replaces the report (tests record the number instead of showing a box); an empty
// function brings the box back.
void SetFailureReporter(TFailureReporter reporter);

// Reports the failure through the current reporter and returns when it is dismissed.
// Without a QApplication the default report goes to standard error instead of a box.
void ReportFailure(unsigned number);

// The text of the box for a failure number.
std::string FailureText(unsigned number);
