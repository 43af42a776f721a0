// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FontWarmUp.h"

#include <QFontDatabase>

// The lambda holds its own copy of face, so the caller's may go.
TFontWarmUp::TFontWarmUp(const QString& face)
    : thread_([face] { QFontDatabase::hasFamily(face); }) {}

TFontWarmUp::~TFontWarmUp() { thread_.join(); }
