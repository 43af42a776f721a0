// SPDX-License-Identifier: GPL-3.0-or-later
// quizclass: the teacher's class server. Serves the kit's tests to pupils' machines over
// HTTPS, grades their answers and keeps every run in the kit's results journal.

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QHostAddress>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "discovery/ClassDiscovery.h"
#include "kit/grading/Grading.h"
#include "kit/journal/JournalDirectory.h"
#include "live/LiveServer.h"
#include "live/TeacherCommands.h"
#include "platform/QtMessages.h"
#include "server/ClassRoom.h"
#include "server/ServerIdentity.h"
#include "server/SystemRandom.h"
#include "tools/quizclass/ClassServer.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
// The port pupils' kits name unless the teacher picks another.
constexpr quint16 kDefaultPort = 47815;
// The teacher's live page on this machine, plain HTTP on loopback only.
constexpr quint16 kDefaultLivePort = 47816;

int Usage() {
  std::fputs(
      "Использование: quizclass [--listen АДРЕС] [--port ПОРТ] [--name КЛАСС]\n"
      "                 [--live-port ПОРТ] [--scale A,B,C] [КАТАЛОГ]\n"
      "Сервер класса: раздаёт тесты набора из КАТАЛОГА (по умолчанию текущего) на\n"
      "компьютеры учеников, проверяет ответы и записывает результаты в журнал набора.\n"
      "  --listen АДРЕС  слушать только этот адрес (по умолчанию: адреса локальной сети\n"
      "                  и 127.0.0.1)\n"
      "  --port ПОРТ     порт (по умолчанию 47815; 0 - любой свободный)\n"
      "  --name КЛАСС    имя класса, под которым сервер виден в сети (по умолчанию\n"
      "                  имя папки набора)\n"
      "  --live-port ПОРТ  порт страницы наблюдения на этом компьютере (по умолчанию\n"
      "                  47816; 0 - любой свободный)\n"
      "  --scale A,B,C   нижние границы процентов для оценок 5, 4 и 3 на странице\n"
      "                  наблюдения (по умолчанию 86,71,51, как у quizresults)\n"
      "  --live-url-file ФАЙЛ  записать в ФАЙЛ адрес страницы наблюдения\n"
      "Команды учителя в терминале сервера: стоп, приём, конец, заново N, ошибки,\n"
      "ошибки N, помощь.\n",
      stderr);
  return kExitUsage;
}

// What the teacher asked for on the command line.
struct TArguments {
  std::filesystem::path Kit = ".";
  QList<QHostAddress> Addresses;
  long Port = kDefaultPort;
  long LivePort = kDefaultLivePort;
  std::string ClassName;
  std::string LiveUrlFile;
  TGradeScale Scale;
};

// The write end of the pipe a stopping signal is told through.
int stopWrite = -1;

void Stop(int) {
  const char byte = 0;
  [[maybe_unused]] const ssize_t written = write(stopWrite, &byte, 1);
}

std::string HostName() {
  char name[256] = {};
  return gethostname(name, sizeof name - 1) == 0 ? name : "quizclass";
}

// The address as a kit's server file writes it: IPv6 in brackets.
QString AddressText(const QHostAddress& address, quint16 port) {
  const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
                           ? "[" + address.toString() + "]"
                           : address.toString();
  return host + ":" + QString::number(port);
}

// The names a certificate made now carries: this machine's and the addresses listened on.
std::vector<std::string> SubjectNames(const QList<QHostAddress>& addresses) {
  std::vector<std::string> names = {HostName(), "localhost"};
  for (const QHostAddress& address : addresses) names.push_back(address.toString().toStdString());
  return names;
}

// A port given on the command line, 0 .. 65535.
bool ParsePort(const char* text, long* port) {
  char* end = nullptr;
  *port = std::strtol(text, &end, 10);
  return *text && !*end && *port >= 0 && *port <= 65535;
}

// The command line read into arguments; the exit code when the program must end at once.
std::optional<int> ParseArguments(int argc, char** argv, TArguments* out) {
  bool kitGiven = false;
  for (int k = 1; k < argc; ++k) {
    const std::string arg = argv[k];
    if (arg == "--listen" && k + 1 < argc) {
      QHostAddress address;
      if (!address.setAddress(QString::fromLocal8Bit(argv[++k]))) {
        std::fprintf(stderr, "quizclass: не адрес: %s\n", argv[k]);
        return kExitUsage;
      }
      out->Addresses.append(address);
    } else if (arg == "--port" && k + 1 < argc) {
      if (!ParsePort(argv[++k], &out->Port)) return Usage();
    } else if (arg == "--live-port" && k + 1 < argc) {
      if (!ParsePort(argv[++k], &out->LivePort)) return Usage();
    } else if (arg == "--live-url-file" && k + 1 < argc) {
      out->LiveUrlFile = argv[++k];
    } else if (arg == "--name" && k + 1 < argc) {
      out->ClassName = argv[++k];
    } else if (arg == "--scale" && k + 1 < argc) {
      if (!ParseGradeScale(argv[++k], &out->Scale)) {
        std::fprintf(stderr,
                     "quizclass: --scale %s: нужны три числа от 0 до 100 по убыванию, например "
                     "86,71,51\n",
                     argv[k]);
        return kExitUsage;
      }
    } else if (arg == "--help" || arg == "-h") {
      Usage();
      return kExitOk;
    } else if (!arg.empty() && arg[0] != '-' && !kitGiven) {
      out->Kit = arg;
      kitGiven = true;
    } else {
      return Usage();
    }
  }
  return std::nullopt;
}

// The kit's tests, each one that will not be offered told to the teacher; false when
// the kit has no catalogue.
bool LoadTests(const std::filesystem::path& kit, std::vector<TServedTest>* tests) {
  std::vector<TServedTestProblem> problems;
  if (!LoadServedTests(kit, tests, &problems)) {
    std::fprintf(stderr, "quizclass: в каталоге %s нет каталога тестов TESTINFO.DAT\n",
                 kit.string().c_str());
    return false;
  }
  for (const TServedTestProblem& problem : problems) {
    std::fprintf(stderr, "quizclass: тест «%s» не будет предложен: %s\n", problem.Title.c_str(),
                 problem.Problem.c_str());
  }
  return true;
}

// The class's results stay on the teacher's machine: the kit's journal, made if the kit
// has none yet. Empty, with the reason told, when it cannot be made.
std::filesystem::path OpenJournal(const std::filesystem::path& kit) {
  std::filesystem::path journal = FindJournalDirectory(kit, std::getenv(kResultsVariable));
  if (!journal.empty()) return journal;
  journal = std::filesystem::absolute(kit) / kResultsDirectoryName;
  std::error_code code;
  std::filesystem::create_directories(journal, code);
  if (code) {
    std::fprintf(stderr, "quizclass: %s: %s\n", journal.string().c_str(), code.message().c_str());
    return {};
  }
  return journal;
}

// What the pupils' kits need to find the server and trust it.
void PrintWelcome(TClassRoom& room, const std::filesystem::path& journal, int resumed,
                  const QList<QHostAddress>& addresses, quint16 port,
                  const TServerIdentity& identity) {
  std::printf("Сервер класса: тестов %zu, журнал %s\n", room.Tests().Tests.size(),
              journal.string().c_str());
  if (room.LessonResumed()) {
    std::printf(
        "Урок продолжается (начат %s). Чтобы начать новый, наберите «конец» и "
        "запустите сервер снова.\n",
        room.LessonStarted().c_str());
  } else {
    std::printf("Начат новый урок\n");
  }
  if (resumed > 0) std::printf("Продолжаются незаконченные тесты: %d\n", resumed);
  std::printf("Ученики подключаются к адресу (строка для файла CLASS.TXT набора):\n");
  for (const QHostAddress& address : addresses) {
    std::printf("  %s\n", AddressText(address, port).toUtf8().constData());
  }
  std::printf("Код класса: %s\n", identity.Code.c_str());
  std::printf("Отпечаток сертификата: %s\n", identity.Fingerprint.c_str());
}

// The teacher's live page: on this machine without a key, from elsewhere with it.
void OpenLivePage(TLiveServer& live, TClassServer& server, const TArguments& arguments) {
  live.AddRoutes(server.Http());
  QString liveError;
  const long port = arguments.LivePort;
  if (live.ListenOnLoopback(static_cast<quint16>(port), &liveError) ||
      (port != 0 && live.ListenOnLoopback(0, &liveError))) {
    std::printf("Наблюдение за классом на этом компьютере: %s\n",
                live.LoopbackUrl().toUtf8().constData());
    if (!arguments.LiveUrlFile.empty()) {
      const std::string line = live.LoopbackUrl().toStdString() + "\n";
      std::FILE* file = std::fopen(arguments.LiveUrlFile.c_str(), "w");
      if (file == nullptr || std::fwrite(line.data(), 1, line.size(), file) != line.size() ||
          std::fclose(file) != 0) {
        std::fprintf(stderr, "quizclass: %s: не удалось записать адрес страницы\n",
                     arguments.LiveUrlFile.c_str());
      }
    }
  } else {
    std::fprintf(stderr, "quizclass: страница наблюдения на этом компьютере не открыта: %s\n",
                 liveError.toUtf8().constData());
  }
  std::printf("С другого компьютера: https://АДРЕС:%u/live?key=%s\n",
              static_cast<unsigned>(server.Port()), live.TeacherKey().c_str());
  std::printf("Ключ учителя (не сообщайте ученикам): %s\n", live.TeacherKey().c_str());
}

// Pupils' kits that ask for the class on this network find it by this name: the one
// given, else the kit's folder, else the machine's.
std::unique_ptr<TClassAnnouncement> Announce(const TArguments& arguments, quint16 port) {
  std::string className = arguments.ClassName;
  if (className.empty()) {
    std::filesystem::path folder = std::filesystem::absolute(arguments.Kit).lexically_normal();
    if (folder.filename().empty()) folder = folder.parent_path();
    className = folder.filename().string();
  }
  if (className.empty()) className = HostName();
  auto announcement = std::make_unique<TClassAnnouncement>(className, port);
  if (!announcement->Error().empty()) {
    std::printf("Класс «%s» не объявлен в сети (%s): ученикам нужен адрес сервера в CLASS.TXT\n",
                className.c_str(), announcement->Error().c_str());
  } else {
    std::printf("Класс в сети: «%s»\n", className.c_str());
  }
  return announcement;
}

// The teacher's commands, typed in this terminal, each line answered there.
void ReadTeacherCommands(TTeacherCommands& commands, QCoreApplication& app) {
  auto* typed = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &app);
  auto typedSoFar = std::make_shared<std::string>();
  QObject::connect(typed, &QSocketNotifier::activated, [&commands, typed, typedSoFar] {
    char bytes[512];
    const ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
    if (n <= 0) {
      if (n == 0 || errno != EINTR) typed->setEnabled(false);  // no terminal, or it closed
      return;
    }
    typedSoFar->append(bytes, static_cast<size_t>(n));
    for (size_t end; (end = typedSoFar->find('\n')) != std::string::npos;) {
      const std::string answer = commands.Answer(typedSoFar->substr(0, end));
      typedSoFar->erase(0, end + 1);
      if (!answer.empty()) std::printf("%s\n", answer.c_str());
    }
    if (typedSoFar->size() > sizeof bytes) typedSoFar->clear();  // no command is so long
    std::fflush(stdout);
  });
}

// Ctrl+C, or the system shutting down: the server ends as if its loop had, so the
// journal records still waiting behind the replies are written before it goes.
void QuitOnStopSignals(QCoreApplication& app) {
  int stopPipe[2];
  if (pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  stopWrite = stopPipe[1];
  struct sigaction action {};
  action.sa_handler = Stop;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  auto* stop = new QSocketNotifier(stopPipe[0], QSocketNotifier::Read, &app);
  QObject::connect(stop, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
}

// The class room's settings: the server's identity, its journal and the teacher's choices.
TClassRoom::TOptions RoomOptions(const TServerIdentity& identity,
                                 const std::filesystem::path& journal, const TArguments& arguments,
                                 TSystemRandom* random) {
  TClassRoom::TOptions options;
  options.JournalDirectory = journal;
  options.Code = identity.Code;
  options.Secret = identity.Secret;
  options.Host = HostName();
  // Every choice of the class's runs from the system's cryptographic source: a pupil
  // who saw many screens still cannot foresee the next.
  options.Random = random;
  // Offered in the pupils' class box: only a name the teacher gave, not the folder's.
  options.ClassName = arguments.ClassName;
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  // The teacher's terminal shows the server's own lines, not Qt's notes on sockets.
  QuietQtMessages();
  QCoreApplication app(argc, argv);
  TArguments arguments;
  if (const std::optional<int> exit = ParseArguments(argc, argv, &arguments)) return *exit;

  std::vector<TServedTest> tests;
  if (!LoadTests(arguments.Kit, &tests)) return kExitFailed;
  if (arguments.Addresses.isEmpty()) arguments.Addresses = LocalNetworkAddresses();
  TServerIdentity identity;
  std::string error;
  if (!LoadOrMakeIdentity(ServerConfigDirectory(), &identity, &error,
                          SubjectNames(arguments.Addresses))) {
    std::fprintf(stderr, "quizclass: %s\n", error.c_str());
    return kExitFailed;
  }
  const std::filesystem::path journal = OpenJournal(arguments.Kit);
  if (journal.empty()) return kExitFailed;

  TSystemRandom random;
  TClassRoom room(std::move(tests), RoomOptions(identity, journal, arguments, &random));
  if (!room.JournalError().empty()) {
    std::fprintf(stderr, "quizclass: журнал %s: %s\n", journal.string().c_str(),
                 room.JournalError().c_str());
    return kExitFailed;
  }
  if (room.LessonKey().empty()) {
    std::fprintf(stderr, "quizclass: система не дала случайных чисел для ключа учителя\n");
    return kExitFailed;
  }
  const int resumed = room.ResumeFromJournal();

  TClassServer server(room, identity);
  QString listenError;
  if (!server.Listen(arguments.Addresses, static_cast<quint16>(arguments.Port), &listenError)) {
    std::fprintf(stderr, "quizclass: не удалось слушать %s\n",
                 listenError.toLocal8Bit().constData());
    return kExitFailed;
  }
  PrintWelcome(room, journal, resumed, arguments.Addresses, server.Port(), identity);
  // The lesson's key: a page opened with it before a restart goes on working after.
  TLiveServer live(room, room.LessonKey(), arguments.Scale);
  OpenLivePage(live, server, arguments);
  const std::unique_ptr<TClassAnnouncement> announcement = Announce(arguments, server.Port());
  std::printf("Команды: стоп, приём, конец, заново N, ошибки N, помощь.\n");
  std::fflush(stdout);

  TTeacherCommands commands(room);
  ReadTeacherCommands(commands, app);
  QuitOnStopSignals(app);
  return app.exec();
}
