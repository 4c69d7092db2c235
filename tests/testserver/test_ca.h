// A certificate authority made at test time: an EC key and a self-signed CA certificate,
// written as PEM into a private temporary folder (CaFile) for clients to trust, and
// server certificates issued by it for the names a test asks for.
#pragma once

#include <openssl/ssl.h>

#include <string>
#include <vector>

namespace velmoran::testserver {

class TestCA {
public:
  TestCA();
  ~TestCA();
  TestCA(const TestCA&) = delete;
  TestCA& operator=(const TestCA&) = delete;

  // The PEM file holding the CA certificate.
  const std::string& CaFile() const { return fCaFile; }
  // A TLS server context (TLS 1.2 or newer) with a fresh key and a certificate issued by
  // this CA for `names` (DNS names, or IP addresses such as "127.0.0.1"). The caller frees it.
  SSL_CTX* NewServerContext(const std::vector<std::string>& names) const;

private:
  EVP_PKEY* fKey = nullptr;
  X509* fCert = nullptr;
  std::string fDir;
  std::string fCaFile;
};

}  // namespace velmoran::testserver
