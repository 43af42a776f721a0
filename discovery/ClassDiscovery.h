// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// How a class server is found on the local network: DNS-SD over multicast DNS, through
// the system's avahi-daemon. The service's instance name is the class name the teacher
// chose (cut to the 63 bytes a DNS label holds); its TXT record holds the whole name
// under kClassNameKey.
constexpr char kClassServiceType[] = "_quizkit._tcp";
constexpr char kClassNameKey[] = "class";

// One class server found on the network.
struct TFoundClass {
  std::string Name;     // the class name the teacher chose (UTF-8)
  std::string Host;     // the server's host name, "teacher.local"
  std::string Address;  // the address to connect to: "192.168.1.5", "fe80::1%eth0"
  uint16_t Port = 0;
};

struct TBrowseResult {
  std::vector<TFoundClass> Classes;  // by name, then host; each server once
  std::string Error;                 // in Russian; empty when the network could be searched
};

// The class servers that answer within the wait. Never fails loudly: without a running
// avahi-daemon (or a system bus) the list is empty and Error says why.
TBrowseResult BrowseClasses(std::chrono::milliseconds wait);

// The word a kit names its class server with to ask for the class on this network
// instead of an address: in its CLASS.TXT or in QUIZKIT_CLASS_SERVER.
constexpr char kClassOnNetwork[] = "сеть";

// Whether a kit's server setting is kClassOnNetwork: any letter case, in UTF-8 or in
// Windows-1251 (as a teacher's editor may save it).
bool AsksForClassOnNetwork(const std::string& setting);

// The found server as a kit's server setting names one: "host:port", "[IPv6]:port".
std::string ServerAddress(const TFoundClass& found);

// The class name as a DNS-SD instance name: at most 63 bytes, cut between letters.
std::string ServiceName(const std::string& className);

// Announces one class server on the network for as long as it lives, on avahi's own
// thread. Owns its connection to avahi-daemon; knows nothing of the server. Where the
// daemon is not running it announces nothing, says so in Error(), and announces as soon
// as the daemon appears. A name taken by another server is announced with a number.
class TClassAnnouncement {
 public:
  TClassAnnouncement(const std::string& className, uint16_t port);
  ~TClassAnnouncement();
  TClassAnnouncement(const TClassAnnouncement&) = delete;
  TClassAnnouncement& operator=(const TClassAnnouncement&) = delete;

  // Why the class is not announced (in Russian); empty while it is or is about to be.
  std::string Error() const;
  // Waits at most this long for the announcement to be in place; true once it is.
  bool WaitAnnounced(std::chrono::milliseconds wait) const;

  struct TState;

 private:
  std::unique_ptr<TState> state_;
};
