// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/ServerIdentity.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <system_error>

#include "platform/HexText.h"
#include "platform/OutsideFile.h"
#include "platform/ReplaceFile.h"

namespace {

// Gives the server a lasting identity: a key with a self-signed certificate, a six-digit code and
// a random secret, kept as four files in one directory. LoadOrMakeIdentity has MakeIdentity create
// them when the certificate file is absent, then in either case loads them through ReadIdentity,
// so a first start passes the same checks as a later one. The fingerprint is not stored but worked
// out from the certificate at each load. ServerConfigDirectory may return an empty path, which
// LoadOrMakeIdentity refuses.
constexpr char kCertificateFile[] = "certificate.pem";
constexpr char kKeyFile[] = "key.pem";
constexpr char kCodeFile[] = "code.txt";
constexpr char kSecretFile[] = "secret.txt";
constexpr std::uint64_t kMaxIdentityFileBytes = 64 * 1024;
// The certificate stays good for as long as a kit is used; pupils pin it, so a new one
// means every machine must forget the old.
constexpr long kValidSeconds = 20L * 365 * 24 * 3600;

// Makes an OpenSSL free function into a deleter type. The function must return void, which is why
// TBio uses BIO_free_all: BIO_free returns an int and would not match.
template <class T, void (*Free)(T*)>
struct TFree {
  void operator()(T* p) const { Free(p); }
};
using TKey = std::unique_ptr<EVP_PKEY, TFree<EVP_PKEY, EVP_PKEY_free>>;
using TCert = std::unique_ptr<X509, TFree<X509, X509_free>>;
using TBio = std::unique_ptr<BIO, TFree<BIO, BIO_free_all>>;

// The data still belongs to the BIO, so it is copied out here before the BIO is freed.
std::string BioText(BIO* bio) {
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  return size > 0 ? std::string(data, static_cast<size_t>(size)) : std::string();
}

// The subjectAltName value for the names: "IP:" for an address, "DNS:" for a host name;
// names that are neither are left out.
std::string SubjectAltNames(const std::vector<std::string>& names) {
  std::string value;
  for (const std::string& name : names) {
    unsigned char address[sizeof(in6_addr)];
    // Only the result of inet_pton matters; address is scratch space, large enough for IPv6.
    const bool ip = inet_pton(AF_INET, name.c_str(), address) == 1 ||
                    inet_pton(AF_INET6, name.c_str(), address) == 1;
    // An IPv4 address passes this test too, so ip alone picks the prefix below. The allowed
    // characters leave out the comma and the colon, which have a meaning of their own in the
    // extension's value, so one name cannot turn into several entries.
    const bool host = !name.empty() && name.size() < 254 &&
                      name.find_first_not_of(
                          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                          "0123456789-.") == std::string::npos;
    if (!ip && !host) continue;
    if (!value.empty()) value += ',';
    value += (ip ? "IP:" : "DNS:") + name;
  }
  return value;
}

bool AddSubjectAltNames(X509* cert, const std::vector<std::string>& names) {
  const std::string value = SubjectAltNames(names);
  // With no usable name the certificate simply goes without the extension; that is no failure.
  if (value.empty()) return true;
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  // The certificate is given as both issuer and subject, as it signs itself.
  X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* extension =
      X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, value.c_str());
  if (!extension) return false;
  const bool added = X509_add_ext(cert, extension, -1) == 1;
  // X509_add_ext stores a copy, so this one is freed whether or not it was added.
  X509_EXTENSION_free(extension);
  return added;
}

// The two output strings are set only when everything has succeeded.
bool MakeCertificate(std::string* certificatePem, std::string* keyPem,
                     const std::vector<std::string>& names) {
  TKey key(EVP_EC_gen("P-256"));
  TCert cert(X509_new());
  if (!key || !cert) return false;
  unsigned char serial[8];
  if (RAND_bytes(serial, sizeof serial) != 1) return false;
  // With the top bit clear the serial fits in eight bytes; DER would otherwise put a zero byte in
  // front to keep it positive.
  serial[0] &= 0x7f;
  BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
  // Version 2 means X.509 v3, as versions count from zero, and extensions need v3. The order
  // matters: the issuer is copied from the subject once that has its CN, and the signature comes
  // last because it covers all the fields set before it. The start lies an hour back, so a machine
  // whose clock is up to an hour slow still finds the certificate valid.
  const bool ok = X509_set_version(cert.get(), 2) == 1 && number &&
                  BN_to_ASN1_INTEGER(number, X509_get_serialNumber(cert.get())) &&
                  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600) &&
                  X509_gmtime_adj(X509_getm_notAfter(cert.get()), kValidSeconds) &&
                  X509_NAME_add_entry_by_txt(X509_get_subject_name(cert.get()), "CN", MBSTRING_ASC,
                                             reinterpret_cast<const unsigned char*>("quizclass"),
                                             -1, -1, 0) == 1 &&
                  X509_set_issuer_name(cert.get(), X509_get_subject_name(cert.get())) == 1 &&
                  X509_set_pubkey(cert.get(), key.get()) == 1 &&
                  AddSubjectAltNames(cert.get(), names) &&
                  X509_sign(cert.get(), key.get(), EVP_sha256()) > 0;
  // Freed on both paths, since the certificate took its own copy of the value; BN_free accepts
  // null.
  BN_free(number);
  if (!ok) return false;
  TBio certBio(BIO_new(BIO_s_mem()));
  TBio keyBio(BIO_new(BIO_s_mem()));
  // The null cipher writes the key without a passphrase, so the file modes set in MakeIdentity and
  // LoadOrMakeIdentity are what limit who can read it.
  if (!certBio || !keyBio || PEM_write_bio_X509(certBio.get(), cert.get()) != 1 ||
      PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) !=
          1) {
    return false;
  }
  *certificatePem = BioText(certBio.get());
  *keyPem = BioText(keyBio.get());
  return true;
}

bool RandomHex(size_t bytes, std::string* out) {
  unsigned char buffer[64];
  // A request for more than the buffer's 64 bytes fails rather than being cut short.
  if (bytes > sizeof buffer || RAND_bytes(buffer, static_cast<int>(bytes)) != 1) return false;
  *out = HexText(buffer, bytes);
  return true;
}

bool RandomCode(std::string* code) {
  unsigned char buffer[4];
  if (RAND_bytes(buffer, sizeof buffer) != 1) return false;
  // Reads the four bytes as one number, highest first, and keeps its last six decimal digits.
  // Bytes 0, 0, 0, 42 give 42, which the format below pads to "000042", so a code may begin with
  // zeros and must stay text.
  const uint32_t n = (uint32_t{buffer[0]} << 24 | uint32_t{buffer[1]} << 16 |
                      uint32_t{buffer[2]} << 8 | buffer[3]) %
                     1000000;
  char text[8];
  std::snprintf(text, sizeof text, "%06u", n);
  *code = text;
  return true;
}

// Removes the line feed MakeIdentity puts after the code and the secret, along with carriage
// returns and spaces at the end. Spaces in front stay.
std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

}  // namespace

std::filesystem::path ServerConfigDirectory() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // A relative path is passed over, here and for HOME, as it would depend on the folder the server
  // was started from.
  if (config && config[0] == '/') return std::filesystem::path(config) / "quizkit" / "quizclass";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') {
    return std::filesystem::path(home) / ".config" / "quizkit" / "quizclass";
  }
  return {};
}

// The digest is taken over the certificate's binary form, not the PEM text, so different line ends
// in the file do not change it. Any failure gives an empty string, which ReadIdentity treats as a
// broken certificate.
std::string CertificateFingerprint(const std::string& pem) {
  TBio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!bio) return {};
  TCert cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
  if (!cert) return {};
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (X509_digest(cert.get(), EVP_sha256(), digest, &length) != 1) return {};
  return HexText(digest, length, THexStyle::UpperWithColons);
}

namespace {

// The identity of a first start, kept in the directory. The certificate goes last: its
// presence says the rest is there.
bool MakeIdentity(const std::filesystem::path& directory, const std::vector<std::string>& names,
                  std::string* error) {
  TServerIdentity made;
  if (!MakeCertificate(&made.CertificatePem, &made.KeyPem, names) || !RandomCode(&made.Code) ||
      !RandomHex(32, &made.Secret)) {
    *error = "OpenSSL не смог создать сертификат";
    return false;
  }
  // If writing stops partway on a first start, there is no certificate yet, so the next start
  // makes all four again and the key still matches its certificate.
  const std::pair<const char*, std::string> files[] = {{kKeyFile, made.KeyPem},
                                                       {kCodeFile, made.Code + "\n"},
                                                       {kSecretFile, made.Secret + "\n"},
                                                       {kCertificateFile, made.CertificatePem}};
  for (const auto& [name, bytes] : files) {
    // Whole or not at all, and for the teacher's eyes only whatever the umask.
    if (!WriteFileReplacing(directory / name, directory / ("." + std::string(name) + ".tmp"), bytes,
                            0600, error)) {
      *error = (directory / name).string() + ": " + *error;
      return false;
    }
  }
  return true;
}

// The identity kept in the directory; false with the reason when a file is missing,
// unreadable or broken.
bool ReadIdentity(const std::filesystem::path& directory, TServerIdentity* identity,
                  std::string* error) {
  // Filled apart and moved out at the end, so the caller's identity is untouched on failure.
  TServerIdentity read;
  const std::pair<const char*, std::string*> files[] = {{kCertificateFile, &read.CertificatePem},
                                                        {kKeyFile, &read.KeyPem},
                                                        {kCodeFile, &read.Code},
                                                        {kSecretFile, &read.Secret}};
  for (const auto& [name, out] : files) {
    TFileRead file = ReadOutsideFile(directory / name, kMaxIdentityFileBytes);
    if (!file.Ok()) {
      *error = (directory / name).string() + ": " + FileErrorWords(file.Error);
      return false;
    }
    *out = std::move(file.Bytes);
  }
  read.Code = Trimmed(read.Code);
  read.Secret = Trimmed(read.Secret);
  read.Fingerprint = CertificateFingerprint(read.CertificatePem);
  // Tested after trimming, so a code or secret file with nothing but spaces and line ends counts
  // as broken.
  if (read.Fingerprint.empty() || read.Code.empty() || read.Secret.empty()) {
    *error = directory.string() + ": сертификат, код или секрет испорчен";
    return false;
  }
  *identity = std::move(read);
  return true;
}

}  // namespace

// subjectNames count only when the identity is made; later starts keep the certificate with the
// names it was given then.
bool LoadOrMakeIdentity(const std::filesystem::path& directory, TServerIdentity* identity,
                        std::string* error, const std::vector<std::string>& subjectNames) {
  std::error_code code;
  if (directory.empty()) {
    *error = "не найден домашний каталог";
    return false;
  }
  std::filesystem::create_directories(directory, code);
  if (code) {
    *error = directory.string() + ": " + code.message();
    return false;
  }
  // Only the teacher reads the key and the secret.
  chmod(directory.c_str(), 0700);
  // Only the certificate is looked for. If it is there and another file is not, ReadIdentity
  // reports that file instead of a new certificate replacing the one pupils have pinned.
  if (!std::filesystem::exists(directory / kCertificateFile, code) &&
      !MakeIdentity(directory, subjectNames, error)) {
    return false;
  }
  return ReadIdentity(directory, identity, error);
}
