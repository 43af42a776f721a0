// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <chrono>
#include <functional>
#include <string>

#include "discovery/ClassDiscovery.h"

class QWidget;

// How long the launcher looks for classes on the network: the teacher's server answers
// a search within a second on a class's network.
constexpr std::chrono::milliseconds kClassSearchWait{3000};

// A search of the network for class servers; tests give their own.
using TClassSearch = std::function<TBrowseResult()>;

// The class server for a kit that asks for the class on this network: searches (a wait
// cursor up meanwhile), joins the only class found at once, and lets the pupil pick one
// of several in a small dialog. Empty when none is found or the pupil cancels; failure
// then says why in Russian (empty on a cancel).
std::string FindClassOnNetwork(QWidget* parent, const TClassSearch& search, QString* failure);
// The same for a search already made.
std::string PickClassOnNetwork(QWidget* parent, const TBrowseResult& found, QString* failure);
