// SPDX-License-Identifier: GPL-3.0-or-later
#include "discovery/ClassDiscovery.h"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/simple-watch.h>
#include <avahi-common/strlst.h>
#include <avahi-common/thread-watch.h>
#include <net/if.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <tuple>

namespace {

// Finds class servers and announces one, both through avahi's callbacks. BrowseClasses polls on
// the calling thread: Browsed starts a resolver for a service it meets, Resolved turns the answer
// into a TFoundClass kept in TBrowse, and the loop ends when nothing is pending or the time is up.
// TClassAnnouncement instead lets avahi's thread drive TState: ClientChanged adds the service when
// the daemon is ready, and GroupChanged reports success or failure, or renames on a collision. Its
// callers see only the error and the announced flag, shared under a mutex.
constexpr size_t kServiceNameBytes = 63;
constexpr char kNoDaemon[] = "служба avahi-daemon не запущена";

// Why avahi cannot be used, in Russian.
std::string AvahiError(int error) {
  if (error == AVAHI_ERR_NO_DAEMON || error == AVAHI_ERR_DISCONNECTED) return kNoDaemon;
  return std::string("ошибка Avahi: ") + avahi_strerror(error);
}

// Gives an empty string both when the record lacks the key and when the key has no value. avahi
// allocates the two halves of the pair, so both are freed here after the value is copied.
std::string TxtValue(AvahiStringList* txt, const char* key) {
  AvahiStringList* item = avahi_string_list_find(txt, key);
  if (item == nullptr) return {};
  char* name = nullptr;
  char* value = nullptr;
  std::string text;
  if (avahi_string_list_get_pair(item, &name, &value, nullptr) == 0 && value != nullptr) {
    text = value;
  }
  avahi_free(name);
  avahi_free(value);
  return text;
}

// What one search of the network has met so far.
struct TBrowse {
  AvahiSimplePoll* Poll = nullptr;
  AvahiClient* Client = nullptr;
  // Resolvers started but not yet answered. Browsed raises it and Resolved lowers it, both on the
  // polling thread, so it needs no lock.
  int Resolving = 0;
  bool AllForNow = false;
  std::string Error;
  // Each server once, whichever interface or protocol it was met on; IPv4 kept over IPv6.
  std::map<std::tuple<std::string, std::string, uint16_t>, TFoundClass> Found;
  // Under the same key as in Found: whether the address kept there is IPv4.
  std::map<std::tuple<std::string, std::string, uint16_t>, bool> FoundIpv4;
};

void Resolved(AvahiServiceResolver* resolver, AvahiIfIndex interface, AvahiProtocol,
              AvahiResolverEvent event, const char* name, const char*, const char*,
              const char* host, const AvahiAddress* address, uint16_t port, AvahiStringList* txt,
              AvahiLookupResultFlags, void* data) {
  auto* browse = static_cast<TBrowse*>(data);
  // Lowered on failure too, or BrowseClasses would wait out its whole time for a server that
  // cannot be resolved.
  --browse->Resolving;
  if (event == AVAHI_RESOLVER_FOUND && address != nullptr && name != nullptr) {
    TFoundClass found;
    found.Name = TxtValue(txt, kClassNameKey);
    // The instance name may be cut or numbered, so it serves only where the TXT record gives no
    // class name.
    if (found.Name.empty()) found.Name = name;
    found.Host = host != nullptr ? host : "";
    char text[AVAHI_ADDRESS_STR_MAX] = {};
    avahi_address_snprint(text, sizeof text, address);
    found.Address = text;
    const bool ipv4 = address->proto == AVAHI_PROTO_INET;
    // A link-local IPv6 address means nothing without its interface.
    if (!ipv4 && found.Address.starts_with("fe80:")) {
      char interfaceName[IF_NAMESIZE] = {};
      if (if_indextoname(static_cast<unsigned>(interface), interfaceName) != nullptr) {
        found.Address += std::string("%") + interfaceName;
      }
    }
    found.Port = port;
    const auto key = std::make_tuple(found.Name, found.Host, port);
    if (!browse->Found.contains(key) || (ipv4 && !browse->FoundIpv4[key])) {
      browse->Found[key] = found;
      browse->FoundIpv4[key] = ipv4;
    }
  }
  // One answer per resolver is enough. Left alive, it could report again and lower Resolving twice
  // for one server.
  avahi_service_resolver_free(resolver);
}

void Browsed(AvahiServiceBrowser*, AvahiIfIndex interface, AvahiProtocol protocol,
             AvahiBrowserEvent event, const char* name, const char* type, const char* domain,
             AvahiLookupResultFlags, void* data) {
  auto* browse = static_cast<TBrowse*>(data);
  switch (event) {
    case AVAHI_BROWSER_NEW:
      if (avahi_service_resolver_new(browse->Client, interface, protocol, name, type, domain,
                                     AVAHI_PROTO_UNSPEC, AvahiLookupFlags(0), Resolved,
                                     browse) != nullptr) {
        // Counted only when a resolver exists: a failed creation brings no callback to lower the
        // count again.
        ++browse->Resolving;
      }
      break;
    case AVAHI_BROWSER_ALL_FOR_NOW:
      browse->AllForNow = true;
      break;
    case AVAHI_BROWSER_FAILURE:
      browse->Error = AvahiError(avahi_client_errno(browse->Client));
      break;
    default:
      break;
  }
}

}  // namespace

bool AsksForClassOnNetwork(const std::string& setting) {
  // "сеть", "Сеть" and "СЕТЬ" in UTF-8, then in Windows-1251.
  static const char* const kForms[] = {"\xD1\x81\xD0\xB5\xD1\x82\xD1\x8C",
                                       "\xD0\xA1\xD0\xB5\xD1\x82\xD1\x8C",
                                       "\xD0\xA1\xD0\x95\xD0\xA2\xD0\xAC",
                                       "\xF1\xE5\xF2\xFC",
                                       "\xD1\xE5\xF2\xFC",
                                       "\xD1\xC5\xD2\xDC"};
  return std::any_of(std::begin(kForms), std::end(kForms),
                     [&setting](const char* form) { return setting == form; });
}

std::string ServerAddress(const TFoundClass& found) {
  const bool ipv6 = found.Address.find(':') != std::string::npos;
  return (ipv6 ? "[" + found.Address + "]" : found.Address) + ":" + std::to_string(found.Port);
}

std::string ServiceName(const std::string& className) {
  if (className.size() <= kServiceNameBytes) return className;
  // Forty two-byte Cyrillic letters take 80 bytes. Byte 63 is the second half of a letter, so the
  // cut moves back to 62 and leaves 31 whole letters.
  size_t cut = kServiceNameBytes;
  // Back to the first byte of a letter: continuation bytes are 10xxxxxx.
  while (cut > 0 && (static_cast<unsigned char>(className[cut]) & 0xC0) == 0x80) --cut;
  return className.substr(0, cut);
}

TBrowseResult BrowseClasses(std::chrono::milliseconds wait) {
  TBrowseResult result;
  TBrowse browse;
  browse.Poll = avahi_simple_poll_new();
  if (browse.Poll == nullptr) {
    result.Error = "не удалось начать поиск в сети";
    return result;
  }
  int error = 0;
  browse.Client = avahi_client_new(avahi_simple_poll_get(browse.Poll), AvahiClientFlags(0), nullptr,
                                   nullptr, &error);
  if (browse.Client == nullptr) {
    result.Error = AvahiError(error);
    avahi_simple_poll_free(browse.Poll);
    return result;
  }
  AvahiServiceBrowser* browser =
      avahi_service_browser_new(browse.Client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
                                kClassServiceType, nullptr, AvahiLookupFlags(0), Browsed, &browse);
  if (browser == nullptr) {
    result.Error = AvahiError(avahi_client_errno(browse.Client));
  } else {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    // Both conditions are needed: avahi can say "all for now" while resolvers are still waiting,
    // and Resolving is also 0 before the first server is met.
    while (browse.Error.empty() && !(browse.AllForNow && browse.Resolving == 0)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      // The cast above drops the fraction of a millisecond, so one is added to avoid waking just
      // short of the deadline. A negative timeout would wait without limit, which the check before
      // this rules out.
      if (avahi_simple_poll_iterate(browse.Poll, static_cast<int>(left.count()) + 1) != 0) break;
    }
    result.Error = browse.Error;
    avahi_service_browser_free(browser);
  }
  // Freeing the client frees the resolvers still waiting.
  avahi_client_free(browse.Client);
  avahi_simple_poll_free(browse.Poll);
  // The map's key order gives the list its order by name, then host, then port.
  for (auto& [key, found] : browse.Found) result.Classes.push_back(std::move(found));
  return result;
}

struct TClassAnnouncement::TState {
  std::string ClassName;
  uint16_t Port = 0;
  AvahiThreadedPoll* Poll = nullptr;
  AvahiClient* Client = nullptr;
  AvahiEntryGroup* Group = nullptr;
  char* Name = nullptr;  // the instance name, avahi's string

  // Guards Error and Announced, which callers read from their own threads. Once polling starts,
  // the callbacks use Name and Group on avahi's thread without it.
  mutable std::mutex Mutex;
  mutable std::condition_variable Changed;
  std::string Error;
  bool Announced = false;

  // Sets both values under one lock, so a reader never sees a new error beside an old flag, then
  // wakes those in WaitAnnounced.
  void Say(std::string error, bool announced) {
    {
      std::lock_guard lock(Mutex);
      Error = std::move(error);
      Announced = announced;
    }
    Changed.notify_all();
  }

  // Takes the client as a parameter because avahi can call ClientChanged from inside
  // avahi_client_new, before the Client field is set.
  void AddService(AvahiClient* client) {
    if (Group == nullptr) {
      Group = avahi_entry_group_new(client, GroupChanged, this);
      if (Group == nullptr) return Say(AvahiError(avahi_client_errno(client)), false);
    }
    // A group that already holds the service is left alone, so a repeated running state does not
    // add it twice.
    if (!avahi_entry_group_is_empty(Group)) return;
    AvahiStringList* txt = avahi_string_list_add_pair(nullptr, kClassNameKey, ClassName.c_str());
    int error = avahi_entry_group_add_service_strlst(Group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
                                                     AvahiPublishFlags(0), Name, kClassServiceType,
                                                     nullptr, nullptr, Port, txt);
    avahi_string_list_free(txt);
    // A clash with a service on this same host shows up here at once; one with another host
    // arrives later through GroupChanged.
    if (error == AVAHI_ERR_COLLISION) return Rename(client);
    // Nothing is published before the commit, and success is reported only when GroupChanged sees
    // the group established.
    if (error == 0) error = avahi_entry_group_commit(Group);
    if (error != 0) Say(AvahiError(error), false);
  }

  // Moves to avahi's next alternative, such as "5A" to "5A #2", and tries again. The group must be
  // emptied first, or AddService would return without adding anything. The TXT record keeps the
  // unnumbered ClassName, so searchers still see the chosen name.
  void Rename(AvahiClient* client) {
    char* next = avahi_alternative_service_name(Name);
    avahi_free(Name);
    Name = next;
    if (Group != nullptr) avahi_entry_group_reset(Group);
    AddService(client);
  }

  static void GroupChanged(AvahiEntryGroup* group, AvahiEntryGroupState state, void* data) {
    auto* self = static_cast<TState*>(data);
    switch (state) {
      case AVAHI_ENTRY_GROUP_ESTABLISHED:
        self->Say({}, true);
        break;
      case AVAHI_ENTRY_GROUP_COLLISION:
        self->Rename(avahi_entry_group_get_client(group));
        break;
      case AVAHI_ENTRY_GROUP_FAILURE:
        self->Say(AvahiError(avahi_client_errno(avahi_entry_group_get_client(group))), false);
        break;
      default:
        break;
    }
  }

  static void ClientChanged(AvahiClient* client, AvahiClientState state, void* data) {
    auto* self = static_cast<TState*>(data);
    switch (state) {
      case AVAHI_CLIENT_S_RUNNING:
        // Clears an earlier "no daemon" message, but the class does not count as announced until
        // its group is established.
        self->Say({}, false);
        self->AddService(client);
        break;
      case AVAHI_CLIENT_S_COLLISION:
      case AVAHI_CLIENT_S_REGISTERING:
        // The host's own name is being settled; announce again once it is.
        if (self->Group != nullptr) avahi_entry_group_reset(self->Group);
        break;
      case AVAHI_CLIENT_CONNECTING:
        // The daemon is away (or gone); the group goes with the old connection.
        self->Group = nullptr;
        self->Say(kNoDaemon, false);
        break;
      case AVAHI_CLIENT_FAILURE:
        self->Group = nullptr;
        self->Say(AvahiError(avahi_client_errno(client)), false);
        break;
    }
  }
};

// Errors are written here without the lock because avahi's thread is not running at those points.
// The thread is started last, when the fields its callbacks use are set. After a failure the
// object remains usable: Error() gives the reason and the destructor frees whatever was made.
TClassAnnouncement::TClassAnnouncement(const std::string& className, uint16_t port)
    : state_(std::make_unique<TState>()) {
  state_->ClassName = className;
  state_->Port = port;
  state_->Name = avahi_strdup(ServiceName(className).c_str());
  state_->Poll = avahi_threaded_poll_new();
  if (state_->Poll == nullptr) {
    state_->Error = "не удалось начать объявление в сети";
    return;
  }
  int error = 0;
  // Without the daemon the client waits for it and announces once it appears.
  state_->Client = avahi_client_new(avahi_threaded_poll_get(state_->Poll), AVAHI_CLIENT_NO_FAIL,
                                    TState::ClientChanged, state_.get(), &error);
  if (state_->Client == nullptr) {
    state_->Error = AvahiError(error);
    return;
  }
  if (avahi_threaded_poll_start(state_->Poll) < 0) {
    state_->Error = "не удалось начать объявление в сети";
  }
}

TClassAnnouncement::~TClassAnnouncement() {
  // The thread stops first, so no callback can run while the client and Name are freed. The client
  // goes before the poll object it is registered with.
  if (state_->Poll != nullptr) avahi_threaded_poll_stop(state_->Poll);
  // Freeing the client withdraws the announcement and frees the group.
  if (state_->Client != nullptr) avahi_client_free(state_->Client);
  if (state_->Poll != nullptr) avahi_threaded_poll_free(state_->Poll);
  avahi_free(state_->Name);
}

std::string TClassAnnouncement::Error() const {
  std::lock_guard lock(state_->Mutex);
  return state_->Error;
}

bool TClassAnnouncement::WaitAnnounced(std::chrono::milliseconds wait) const {
  std::unique_lock lock(state_->Mutex);
  // Returns at once if already announced, and otherwise gives the flag as it stands when the wait
  // ends. A true answer is not lasting: losing the daemon clears the flag again.
  return state_->Changed.wait_for(lock, wait, [this] { return state_->Announced; });
}
