#pragma once

#include <QString>

// The hot spot of the hand pointer: the tip of its raised index finger.
constexpr int kHandHotSpotX = 8;
constexpr int kHandHotSpotY = 2;

// Writes the runner's hand pointer, a 32 x 32 black-and-white hand on a transparent
// ground, as "hand.png" into dir. False, with the file in *failed, when it cannot be
// written.
bool WriteHandPointer(const QString& dir, QString* failed);
