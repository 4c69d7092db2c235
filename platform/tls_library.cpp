#include "platform/tls_library.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

namespace velmoran {

void InitialiseTlsLibrary() noexcept {
  // The options of the library's own set-up in SSL_CTX_new; the default configuration comes
  // with them.
  OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
  ERR_clear_error();
}

}  // namespace velmoran
