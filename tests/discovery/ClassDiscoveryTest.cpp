// SPDX-License-Identifier: GPL-3.0-or-later
// Finding the class on the network. Without a daemon (the usual case in CI) both sides
// must say why and go on; with the private daemon that with-private-avahi starts in a
// namespace of its own, a class announced is found with its name, host and port.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>

#include "discovery/ClassDiscovery.h"

namespace {

using namespace std::chrono_literals;

// Tests how a class is named, announced and looked up, with the environment deciding which network
// tests run. When QUIZKIT_PRIVATE_AVAHI is set, whatever its value, the WithDaemon tests run and
// the WithoutDaemon ones skip; otherwise it is the reverse. The tests of names, settings and
// addresses are plain tables and run either way. With a daemon, a test waits until its
// announcement is up and only then browses, since an earlier look could miss it.
bool PrivateDaemon() { return std::getenv("QUIZKIT_PRIVATE_AVAHI") != nullptr; }

// Copies the first class of that name, so the answer outlives the result searched.
std::optional<TFoundClass> Find(const TBrowseResult& result, const std::string& name) {
  for (const TFoundClass& found : result.Classes) {
    if (found.Name == name) return found;
  }
  return std::nullopt;
}

// The limit is 63 bytes, not letters, and the cut must fall between UTF-8 letters. Б takes two
// bytes, so 61 letters and Б make 63 and stay, while 62 and Б make 64.
TEST(ServiceName, KeepsWhatADnsLabelHolds) {
  const std::string cyrillic63 = std::string(61, 'a') + "Б";  // 63 bytes
  const struct {
    std::string In;
    std::string Expected;
  } cases[] = {
      {"7Б", "7Б"},
      {"", ""},
      {std::string(63, 'a'), std::string(63, 'a')},
      {std::string(64, 'a'), std::string(63, 'a')},
      {cyrillic63, cyrillic63},
      // Б would end on byte 64: the whole letter goes.
      {std::string(62, 'a') + "Б", std::string(62, 'a')},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(ServiceName(row.In), row.Expected) << row.In;
  }
}

TEST(ClassOnNetwork, IsAskedForByTheWordInEitherEncoding) {
  const struct {
    std::string Setting;
    bool Asks;
  } cases[] = {
      {"сеть", true},
      {"Сеть", true},
      {"СЕТЬ", true},
      {"\xF1\xE5\xF2\xFC", true},  // "сеть" in Windows-1251
      {"\xD1\xE5\xF2\xFC", true},  // "Сеть"
      {"127.0.0.5:47815", false},
      {"сеть2", false},
      {"", false},
  };
  for (const auto& row : cases)
    EXPECT_EQ(AsksForClassOnNetwork(row.Setting), row.Asks) << row.Setting;
}

TEST(ServerAddress, PutsAnIpv6AddressInBrackets) {
  EXPECT_EQ(ServerAddress({"7Б", "t.local", "127.0.0.5", 47815}), "127.0.0.5:47815");
  // Without brackets the port's colon could not be told from those of the address; the zone after
  // % stays inside them.
  EXPECT_EQ(ServerAddress({"7Б", "t.local", "fe80::1%eth0", 47815}), "[fe80::1%eth0]:47815");
}

class WithoutDaemon : public testing::Test {
 protected:
  void SetUp() override {
    if (PrivateDaemon()) GTEST_SKIP() << "a daemon runs here";
    const char* old = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    if (old != nullptr) saved_ = old;
    // A socket path that does not exist makes the connection to the system bus fail, even on a
    // machine where a daemon is running.
    setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/quizkit-no-bus", 1);
  }
  void TearDown() override {
    // TearDown runs after a skipped SetUp too; going on would unset a variable that SetUp had not
    // saved.
    if (PrivateDaemon()) return;
    if (saved_) {
      setenv("DBUS_SYSTEM_BUS_ADDRESS", saved_->c_str(), 1);
    } else {
      unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }
  }
  // Empty when the variable was not set, which TearDown restores by unsetting it, not by writing
  // an empty value.
  std::optional<std::string> saved_;
};

TEST_F(WithoutDaemon, BrowsingSaysWhyAndFindsNothingAtOnce) {
  const auto start = std::chrono::steady_clock::now();
  const TBrowseResult result = BrowseClasses(5s);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s)
      << "waited for a daemon that is not there";
  EXPECT_TRUE(result.Classes.empty());
  EXPECT_NE(result.Error.find("avahi-daemon"), std::string::npos) << result.Error;
}

TEST_F(WithoutDaemon, AnnouncingSaysWhyAndEndsCleanly) {
  TClassAnnouncement announcement("7Б", 8443);
  EXPECT_NE(announcement.Error().find("avahi-daemon"), std::string::npos) << announcement.Error();
  EXPECT_FALSE(announcement.WaitAnnounced(100ms));
}

class WithDaemon : public testing::Test {
 protected:
  void SetUp() override {
    if (!PrivateDaemon()) GTEST_SKIP() << "needs the daemon of with-private-avahi";
  }
};

TEST_F(WithDaemon, FindsTheClassAnnouncedWithItsNameAndPort) {
  // A name with markup, quotes and Cyrillic letters travels as it is.
  const std::string name = "7Б <b>\"Информатика\"</b>";
  TClassAnnouncement announcement(name, 8443);
  ASSERT_TRUE(announcement.WaitAnnounced(5s)) << announcement.Error();
  EXPECT_EQ(announcement.Error(), "");

  const TBrowseResult result = BrowseClasses(5s);
  EXPECT_EQ(result.Error, "");
  const std::optional<TFoundClass> found = Find(result, name);
  ASSERT_TRUE(found) << result.Classes.size() << " classes found";
  EXPECT_EQ(found->Port, 8443);
  EXPECT_FALSE(found->Host.empty());
  // Only loopback exists in this namespace.
  EXPECT_TRUE(found->Address == "127.0.0.1" || found->Address == "::1") << found->Address;
  EXPECT_EQ(std::count_if(result.Classes.begin(), result.Classes.end(),
                          [&](const TFoundClass& c) { return c.Name == name; }),
            1)
      << "one server, listed once";
}

TEST_F(WithDaemon, TwoServersOfOneNameAreBothFoundAndAGoneOneIsNot) {
  // Held by pointer so that it can be ended in mid-test while the second goes on.
  auto first = std::make_unique<TClassAnnouncement>("9А", 8001);
  TClassAnnouncement second("9А", 8002);
  ASSERT_TRUE(first->WaitAnnounced(5s)) << first->Error();
  ASSERT_TRUE(second.WaitAnnounced(5s)) << second.Error();

  TBrowseResult result = BrowseClasses(5s);
  std::vector<uint16_t> ports;
  for (const TFoundClass& found : result.Classes) {
    if (found.Name == "9А") ports.push_back(found.Port);
  }
  // Sorted so that the order of discovery does not matter; a server listed twice would still fail
  // the comparison.
  std::sort(ports.begin(), ports.end());
  EXPECT_EQ(ports, (std::vector<uint16_t>{8001, 8002}));

  first.reset();
  // The goodbye reaches the daemon's cache within a second or so.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  do {
    result = BrowseClasses(3s);
    ports.clear();
    for (const TFoundClass& found : result.Classes) {
      if (found.Name == "9А") ports.push_back(found.Port);
    }
  } while (ports.size() != 1 && std::chrono::steady_clock::now() < deadline);
  // The loop ends on any single port or at the deadline, so this still has to tell that the one
  // left is the second.
  EXPECT_EQ(ports, (std::vector<uint16_t>{8002}));
}

TEST_F(WithDaemon, ALongNameIsAnnouncedCutAndFoundWhole) {
  // 100 bytes are more than the 63 of a service name, so a search by the full text fails if only
  // the cut name comes back.
  const std::string name(100, 'x');
  TClassAnnouncement announcement(name, 8444);
  ASSERT_TRUE(announcement.WaitAnnounced(5s)) << announcement.Error();
  const TBrowseResult result = BrowseClasses(5s);
  EXPECT_TRUE(Find(result, name)) << "the TXT record carries the whole name";
}

}  // namespace
