// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The class server's HTTP routes: what the server serves and the pupils' kits, the
// teacher's page and the tests ask for. The messages each carries are in ClassJson.h.

// A pupil's machine, each a POST of JSON. Hello is the first contact, made before the
// class code is asked: it needs none, and tells the class the teacher named.
inline constexpr char kRouteHello[] = "/hello";
inline constexpr char kRouteTests[] = "/tests";
inline constexpr char kRouteJoin[] = "/join";
inline constexpr char kRouteAnswer[] = "/answer";
inline constexpr char kRouteScreen[] = "/screen";
inline constexpr char kRouteRestart[] = "/restart";
inline constexpr char kRouteLeave[] = "/leave";
inline constexpr char kRouteMistakes[] = "/mistakes";
// The runner's sign of life while a question is on screen: it only tells the server that
// the pupil's machine is still there, every kAliveEveryMs.
inline constexpr char kRouteAlive[] = "/alive";
inline constexpr int kAliveEveryMs = 5000;
inline constexpr const char* kPupilRoutes[] = {kRouteHello,  kRouteTests,    kRouteJoin,
                                               kRouteAnswer, kRouteScreen,   kRouteRestart,
                                               kRouteLeave,  kRouteMistakes, kRouteAlive};

// The teacher's live page, its WebSocket, its reports and its controls.
inline constexpr char kRouteLive[] = "/live";
inline constexpr char kRouteLiveSocket[] = "/live/socket";
inline constexpr char kRouteLiveCsv[] = "/live/report.csv";
inline constexpr char kRouteLiveHtml[] = "/live/report.html";
inline constexpr char kRouteLiveAccepting[] = "/live/accepting";
inline constexpr char kRouteLiveEnd[] = "/live/end";
inline constexpr char kRouteLiveRestart[] = "/live/restart";
inline constexpr char kRouteLiveRelease[] = "/live/release";
inline constexpr char kRouteLiveRemove[] = "/live/remove";
inline constexpr char kRouteLiveMove[] = "/live/move";
