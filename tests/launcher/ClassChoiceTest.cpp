// SPDX-License-Identifier: GPL-3.0-or-later
// What the launcher does with the classes a search of the network found.
#include <gtest/gtest.h>

#include "launcher/ClassChoice.h"

namespace {

// Which fields are filled depends on the kind: a single class gives only Address, several give
// Labels and Addresses, and none gives only Message.
TEST(ClassChoice, NoneOneOrSeveral) {
  const TFoundClass a{"7Б", "teacher.local", "127.0.0.5", 47815};
  const TFoundClass b{"9А", "room12.local", "127.0.0.7", 47815};
  // An IPv6 address has colons of its own, so the joined form needs brackets to set the port
  // apart.
  const TFoundClass v6{"10В", "lab.local", "fe80::1%eth0", 8443};
  // A label is the class and its host; the port is added only when both are the same, as with
  // 47815 and 8001 on teacher.local. An escape byte and a reordering mark become visible codes,
  // but the line break in a host name becomes a space. The name of 200 letters is cut to 59 and an
  // ellipsis, 60 characters in all.
  const struct {
    const char* Name;
    TBrowseResult Found;
    TClassChoiceKind Kind;
    std::string Address;
    std::vector<std::string> Labels;
    std::vector<std::string> Addresses;
  } cases[] = {
      {"nothing found", {}, TClassChoiceKind::NoneFound, "", {}, {}},
      {"one class is joined at once",
       {{a}, ""},
       TClassChoiceKind::JoinOnly,
       "127.0.0.5:47815",
       {},
       {}},
      {"one on IPv6", {{v6}, ""}, TClassChoiceKind::JoinOnly, "[fe80::1%eth0]:8443", {}, {}},
      {"several: the pupil chooses, in the search's order",
       {{a, b}, ""},
       TClassChoiceKind::PupilChooses,
       "",
       {"7Б — teacher.local", "9А — room12.local"},
       {"127.0.0.5:47815", "127.0.0.7:47815"}},
      {"one class on two hosts: told apart by the host",
       {{a, {"7Б", "room12.local", "127.0.0.7", 47815}}, ""},
       TClassChoiceKind::PupilChooses,
       "",
       {"7Б — teacher.local", "7Б — room12.local"},
       {"127.0.0.5:47815", "127.0.0.7:47815"}},
      {"one class twice on one host: told apart by the port",
       {{a, {"7Б", "teacher.local", "127.0.0.5", 8001}}, ""},
       TClassChoiceKind::PupilChooses,
       "",
       {"7Б — teacher.local:47815", "7Б — teacher.local:8001"},
       {"127.0.0.5:47815", "127.0.0.5:8001"}},
      // Anyone on the network may announce a class: what it sends is shown, never acted on.
      {"controls and reordering marks are written out",
       {{a,
         {"9\x1b[2J\xE2\x80\xAE"
          "A",
          "x\ny.local", "127.0.1.1", 1}},
        ""},
       TClassChoiceKind::PupilChooses,
       "",
       {"7Б — teacher.local", "9\\x1b[2J\\u202eA — x y.local"},
       {"127.0.0.5:47815", "127.0.1.1:1"}},
      {"a long name is cut",
       {{a, {std::string(200, 'z'), "h.local", "127.0.1.2", 2}}, ""},
       TClassChoiceKind::PupilChooses,
       "",
       {"7Б — teacher.local", std::string(59, 'z') + "… — h.local"},
       {"127.0.0.5:47815", "127.0.1.2:2"}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.Name);
    const TClassChoice choice = ChooseClass(row.Found);
    EXPECT_EQ(choice.Kind, row.Kind);
    EXPECT_EQ(choice.Address, row.Address);
    EXPECT_EQ(choice.Labels, row.Labels);
    // Addresses run parallel to Labels, so the row a pupil picks gives the address to join.
    EXPECT_EQ(choice.Addresses, row.Addresses);
    // A message belongs to NoneFound alone; the other kinds must leave it empty.
    EXPECT_EQ(choice.Message.empty(), row.Kind != TClassChoiceKind::NoneFound);
  }
}

// Only key phrases are looked for, so the wording around them may change. The message must name
// the «Запуск» button.
TEST(ClassChoice, NoneFoundSaysWhatToDoAndWhy) {
  const TClassChoice quiet = ChooseClass({});
  EXPECT_NE(quiet.Message.find("Класс в сети не найден"), std::string::npos) << quiet.Message;
  EXPECT_NE(quiet.Message.find("«Запуск»"), std::string::npos) << quiet.Message;
  // The second field is the reason the search itself gives for finding nothing, and it must reach
  // the pupil in parentheses.
  const TClassChoice noDaemon = ChooseClass({{}, "служба avahi-daemon не запущена"});
  EXPECT_NE(noDaemon.Message.find("(служба avahi-daemon не запущена)"), std::string::npos)
      << noDaemon.Message;
}

}  // namespace
