// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Keeps Qt's own notes (in English, about sockets, fonts, the window system) off the
// terminal of the teacher and the pupil: the programs say what matters in Russian, on
// lines of their own that do not go through Qt's log. A fatal message still gets
// through, and so does everything when QT_LOGGING_RULES asks for Qt's notes. Call it
// before the application is made; it changes nothing but Qt's message handler.
void QuietQtMessages();
