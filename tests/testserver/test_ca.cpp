/*
 * Builds an OpenSSL certificate authority in memory, writes its certificate to a temporary folder
 * and issues server certificates signed with its key. Both kinds of certificate start in
 * NewCertificate, which leaves them unsigned; the callers add the extensions and sign last, since
 * the signature covers everything before it. The folder and its file last as long as the TestCA
 * object.
 */
#include "testserver/test_ca.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace velmoran::testserver {

namespace {

// ERR_get_error takes the oldest entry of the thread's OpenSSL error queue, which is usually the
// root cause.
void Check(bool ok, const char* what) {
  if (ok) return;
  char buf[256] = "";
  ERR_error_string_n(ERR_get_error(), buf, sizeof buf);
  throw std::runtime_error(std::string("test CA: ") + what + ": " + buf);
}

EVP_PKEY* NewKey() {
  EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
  Check(key != nullptr, "key generation");
  return key;
}

void AddExtension(X509* cert, X509V3_CTX* ctx, int nid, const std::string& value) {
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, ctx, nid, value.c_str());
  Check(ext != nullptr, "extension");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// Without an issuer the certificate names itself as issuer. The caller owns the result and must
// still sign it.
X509* NewCertificate(EVP_PKEY* key, const std::string& commonName, X509* issuer) {
  X509* cert = X509_new();
  // The field counts from zero, so 2 means X.509 version 3, the version that allows extensions.
  X509_set_version(cert, 2);
  unsigned char serial[8];
  RAND_bytes(serial, sizeof serial);
  // Clearing the top bit keeps the encoded serial within eight bytes; a first byte of 0x80 or more
  // would need a zero byte in front to stay positive.
  serial[0] &= 0x7F;
  BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
  BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert));
  BN_free(bn);
  // Starting an hour back tolerates a peer whose clock runs slightly behind.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 7L * 24 * 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("Velmoran tests"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
  // The name is copied, so a self-signed certificate needs its subject complete by now.
  X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
  return cert;
}

bool IsAddress(const std::string& host) {
  unsigned char buf[16];
  return inet_pton(AF_INET, host.c_str(), buf) == 1 || inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

}  // namespace

TestCA::TestCA() {
  fKey = NewKey();
  fCert = NewCertificate(fKey, "Velmoran Test CA", nullptr);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, fCert, fCert, nullptr, nullptr, 0);
  AddExtension(fCert, &ctx, NID_basic_constraints, "critical,CA:TRUE");
  AddExtension(fCert, &ctx, NID_key_usage, "critical,keyCertSign,cRLSign");
  // "hash" derives the identifier from the public key set in NewCertificate; server certificates
  // refer to it by "keyid".
  AddExtension(fCert, &ctx, NID_subject_key_identifier, "hash");
  Check(X509_sign(fCert, fKey, EVP_sha256()) > 0, "signing the CA");

  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/velmoran-testca-XXXXXX";
  // mkdtemp replaces the six X characters in place, so pattern holds the real path afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("test CA: no temporary folder");
  fDir = pattern;
  fCaFile = fDir + "/ca.pem";
  FILE* f = std::fopen(fCaFile.c_str(), "w");
  if (!f) throw std::runtime_error("test CA: cannot write " + fCaFile);
  PEM_write_X509(f, fCert);
  std::fclose(f);
}

TestCA::~TestCA() {
  // The file goes first, because rmdir removes only an empty folder.
  if (!fCaFile.empty()) ::unlink(fCaFile.c_str());
  if (!fDir.empty()) ::rmdir(fDir.c_str());
  X509_free(fCert);
  EVP_PKEY_free(fKey);
}

SSL_CTX* TestCA::NewServerContext(const std::vector<std::string>& names) const {
  EVP_PKEY* key = NewKey();
  X509* cert = NewCertificate(key, names.empty() ? "server" : names.front(), fCert);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, fCert, cert, nullptr, nullptr, 0);
  AddExtension(cert, &ctx, NID_basic_constraints, "critical,CA:FALSE");
  AddExtension(cert, &ctx, NID_key_usage, "critical,digitalSignature");
  AddExtension(cert, &ctx, NID_ext_key_usage, "serverAuth");
  AddExtension(cert, &ctx, NID_authority_key_identifier, "keyid");
  std::string alt;
  for (const std::string& n : names) {
    if (!alt.empty()) alt += ",";
    alt += (IsAddress(n) ? "IP:" : "DNS:") + n;
  }
  if (!alt.empty()) AddExtension(cert, &ctx, NID_subject_alt_name, alt);
  Check(X509_sign(cert, fKey, EVP_sha256()) > 0, "signing the server certificate");

  SSL_CTX* server = SSL_CTX_new(TLS_server_method());
  Check(server != nullptr, "server context");
  SSL_CTX_set_min_proto_version(server, TLS1_2_VERSION);
  Check(SSL_CTX_use_certificate(server, cert) == 1, "server certificate");
  Check(SSL_CTX_use_PrivateKey(server, key) == 1, "server key");
  // The context holds its own references to the certificate and key, so the local ones are
  // released here.
  X509_free(cert);
  EVP_PKEY_free(key);
  return server;
}

}  // namespace velmoran::testserver
