// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// What makes a class server the same server from one start to the next, kept in the
// teacher's configuration: its TLS certificate and key (pupils' machines pin the
// certificate), the class code pupils join with, and the secret that keys their tokens.
struct TServerIdentity {
  std::string CertificatePem;
  std::string KeyPem;
  std::string Code;         // six digits
  std::string Secret;       // hex
  std::string Fingerprint;  // of the certificate: SHA-256, "AB:CD:..."
};

// The teacher's configuration directory of the class server: $XDG_CONFIG_HOME/quizkit/
// quizclass, else ~/.config/quizkit/quizclass. Empty when neither can be told.
std::filesystem::path ServerConfigDirectory();

// Reads the identity kept in the directory; at the first start (nothing kept yet) makes
// a self-signed certificate, a key, a class code and a secret and keeps them there, in
// a directory only the teacher may read. A file that is there but unreadable or broken is
// never replaced: false, with the reason in error. A certificate made names the server's
// addresses and host names (subjectNames: "127.0.0.1", "::1", "teacher-pc") as its
// subject alternative names; one kept is never made again for a new address, since
// pupils' machines pin it.
bool LoadOrMakeIdentity(const std::filesystem::path& directory, TServerIdentity* identity,
                        std::string* error, const std::vector<std::string>& subjectNames = {});

// The SHA-256 fingerprint of a PEM certificate, "AB:CD:..."; empty when it is not one.
std::string CertificateFingerprint(const std::string& pem);
