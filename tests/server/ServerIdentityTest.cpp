// SPDX-License-Identifier: GPL-3.0-or-later
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <set>
#include <string>

#include "server/ServerIdentity.h"
#include "tests/common/ScratchDir.h"

namespace {

// The subject alternative names of a PEM certificate, as "IP:..." and "DNS:...".
std::set<std::string> AltNames(const std::string& pem) {
  std::set<std::string> names;
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  // Null when the text holds no readable certificate; the caller then sees an empty set. The
  // certificate is an object of its own, so the BIO can be freed before it is used.
  X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  if (!cert) return names;
  // Decodes the extension into a new list that is freed below. It is null when the certificate has
  // no such extension, hence the check in the loop; GENERAL_NAMES_free takes null.
  auto* general =
      static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr));
  for (int k = 0; general && k < sk_GENERAL_NAME_num(general); ++k) {
    const GENERAL_NAME* name = sk_GENERAL_NAME_value(general, k);
    if (name->type == GEN_DNS) {
      const ASN1_IA5STRING* text = name->d.dNSName;
      names.insert("DNS:" + std::string(reinterpret_cast<const char*>(text->data),
                                        static_cast<size_t>(text->length)));
    } else if (name->type == GEN_IPADD) {
      const ASN1_OCTET_STRING* bytes = name->d.iPAddress;
      char text[INET6_ADDRSTRLEN] = {};
      // The address is raw bytes in network order, four for IPv4 and sixteen for IPv6. The sixteen
      // bytes of ::1 come out as "::1", which makes the entry "IP:::1".
      inet_ntop(bytes->length == 4 ? AF_INET : AF_INET6, bytes->data, text, sizeof text);
      names.insert(std::string("IP:") + text);
    }
  }
  GENERAL_NAMES_free(general);
  X509_free(cert);
  return names;
}

TEST(ServerIdentityTest, AMadeCertificateNamesTheServersAddressesAndKeptOneIsNotRemade) {
  TScratchDir dir;
  TServerIdentity made;
  std::string error;
  ASSERT_TRUE(LoadOrMakeIdentity(dir.Path(), &made, &error,
                                 {"127.0.0.1", "::1", "teacher-pc", "not a name!", ""}))
      << error;
  // The two entries that are neither an address nor a host name, "not a name!" and the empty one,
  // are left out without failing the call.
  EXPECT_EQ(AltNames(made.CertificatePem),
            (std::set<std::string>{"IP:127.0.0.1", "IP:::1", "DNS:teacher-pc"}));
  // Pupils pin the certificate: a server started again at other addresses keeps it.
  TServerIdentity kept;
  ASSERT_TRUE(LoadOrMakeIdentity(dir.Path(), &kept, &error, {"127.0.0.7"})) << error;
  EXPECT_EQ(kept.Fingerprint, made.Fingerprint);
}

}  // namespace
