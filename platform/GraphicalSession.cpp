// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/GraphicalSession.h"

#include <unistd.h>

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr char kNoDisplay[] =
    "%s: программе нужен графический сеанс, а дисплея нет (не заданы переменные DISPLAY и "
    "WAYLAND_DISPLAY). Запустите её в графическом сеансе.\n";
constexpr char kPlatformFailed[] =
    "%s: программе нужен графический сеанс, а подключиться к дисплею не удалось%s. Запустите её "
    "в графическом сеансе.\n";
constexpr int kExitNoDisplay = 1;

// Qt's platform when nothing asks for another, and the one it falls back to.
constexpr char kDefaultPlatforms[] = "xcb;wayland";
// The socket a Wayland client tries when WAYLAND_DISPLAY is unset.
constexpr char kDefaultWaylandSocket[] = "wayland-0";

const char* startingProgram = "";
QtMessageHandler previousHandler = nullptr;

bool Named(const char* value) { return value && *value; }

// Qt ends a start it cannot make with a fatal message and an abort: the message is
// replaced by ours and the program ends here instead. Other messages pass on.
void WatchStart(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type != QtFatalMsg) {
    if (previousHandler) {
      previousHandler(type, context, message);
    } else {
      std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    }
    return;
  }
  const char* display = std::getenv("DISPLAY");
  const std::string where = Named(display) ? std::string(" (DISPLAY=") + display + ")" : "";
  std::fprintf(stderr, kPlatformFailed, startingProgram, where.c_str());
  std::fflush(stderr);
  // Nothing of the half-made application may run on the way out.
  _exit(kExitNoDisplay);
}

}  // namespace

bool LacksDisplay(const TSessionEnvironment& environment) {
  const std::string_view platforms =
      Named(environment.QpaPlatform) ? environment.QpaPlatform : kDefaultPlatforms;
  size_t start = 0;
  while (start <= platforms.size()) {
    size_t end = platforms.find(';', start);
    if (end == std::string_view::npos) end = platforms.size();
    std::string_view name = platforms.substr(start, end - start);
    name = name.substr(0, name.find(':'));  // "xcb:option=..." names xcb
    start = end + 1;
    if (name.empty()) continue;
    if (name == "xcb") {
      if (Named(environment.Display)) return false;
    } else if (name.starts_with("wayland")) {
      if (Named(environment.WaylandDisplay)) return false;
    } else {
      return false;
    }
  }
  return true;
}

TGraphicalStart::TGraphicalStart(const char* program, int argc, char** argv) {
  startingProgram = program;
  bool platformArgument = false;
  for (int i = 1; i < argc && argv && argv[i]; ++i) {
    platformArgument |=
        std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0;
  }
  TSessionEnvironment environment;
  environment.QpaPlatform = std::getenv("QT_QPA_PLATFORM");
  environment.Display = std::getenv("DISPLAY");
  environment.WaylandDisplay = std::getenv("WAYLAND_DISPLAY");
  std::string defaultSocket;
  if (!Named(environment.WaylandDisplay)) {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); Named(runtime)) {
      defaultSocket = std::string(runtime) + "/" + kDefaultWaylandSocket;
      if (access(defaultSocket.c_str(), F_OK) == 0)
        environment.WaylandDisplay = kDefaultWaylandSocket;
    }
  }
  if (!platformArgument && LacksDisplay(environment)) {
    std::fprintf(stderr, kNoDisplay, program);
    std::exit(kExitNoDisplay);
  }
  previousHandler = qInstallMessageHandler(WatchStart);
  watching_ = true;
}

TGraphicalStart::~TGraphicalStart() { Started(); }

void TGraphicalStart::Started() {
  if (!watching_) return;
  qInstallMessageHandler(previousHandler);
  watching_ = false;
}
