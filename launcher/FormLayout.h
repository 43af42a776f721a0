// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A control's place in the window's client area, in pixels.
struct TControlRect {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  bool operator==(const TControlRect&) const = default;
};

// Where the launcher's three controls go for one window size.
struct TFormLayout {
  TControlRect List;
  TControlRect RunBtn;
  TControlRect ExitBtn;
  bool operator==(const TFormLayout&) const = default;
};

// The design size of the window, frame and title bar included.
constexpr int kFormWidth = 570;
constexpr int kFormHeight = 406;

// Lays the controls out for a window of outerWidth x outerHeight (frame and title bar
// included), a title bar captionHeight high and a thin border borderWidth wide (0 for
// both without a frame): the buttons stay centred at one third and two thirds of the
// width near the bottom, the list fills the rest. A window too small for the controls
// gets a list of size 0, never a negative one.
TFormLayout LayOutForm(int outerWidth, int outerHeight, int captionHeight, int borderWidth);
