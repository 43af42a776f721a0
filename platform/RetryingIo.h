// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string_view>

// The read and write loops every program uses on a descriptor: a signal that interrupts
// a call (EINTR) never ends a read or a write early.

// One read of at most count bytes, retried while a signal interrupts it: the bytes read,
// 0 at the end, -1 on an error (errno set).
ssize_t ReadRetrying(int fd, void* into, size_t count);

// Writes every byte, going on after short writes and signals. False on an error (errno
// set; a write of nothing counts as one), with an unknown part written.
bool WriteAll(int fd, std::string_view bytes);
