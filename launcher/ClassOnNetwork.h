// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <chrono>
#include <string>

class QWidget;

// How long the launcher looks for classes on the network.
constexpr std::chrono::milliseconds kClassSearchWait{3000};

// The class server of a kit that asks for the class on this network: the only class
// found is taken at once; of several the pupil picks one. Empty when none is found or
// the pupil cancels; failure says why, in Russian (empty on a cancel).
std::string ChooseClassOnNetwork(QWidget* parent, QString* failure);
