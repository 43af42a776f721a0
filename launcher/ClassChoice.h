// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "discovery/ClassDiscovery.h"

// What the launcher does with the classes a search of the network found, for a kit
// that asks for the class on this network.
enum class TClassChoiceKind {
  NoneFound,     // nothing to join: Message says so and why
  JoinOnly,      // one class: joined at once, at Address
  PupilChooses,  // several: the pupil picks one of Labels
};

struct TClassChoice {
  TClassChoiceKind Kind = TClassChoiceKind::NoneFound;
  std::string Address;                 // JoinOnly: the server, as a kit's setting names one
  std::vector<std::string> Labels;     // PupilChooses: one line a class, as found
  std::vector<std::string> Addresses;  // PupilChooses: the server of each label
  std::string Message;                 // NoneFound: in Russian, for the pupil's screen
};

// The launcher's answer to a search's result, in the search's order. Labels are safe to
// show whatever a machine on the network announced (controls and reordering marks
// written out, long names cut): the class and its host, and the port where two labels
// would otherwise be alike.
TClassChoice ChooseClass(const TBrowseResult& found);
