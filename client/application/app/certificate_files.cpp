// Setting the two document files of a certificate record: "cert" and "key".
#include "client/application/app/certificates.h"
#include "client/documents/document_file.h"
#include "client/documents/document_files.h"
#include "common/base/base_error.h"
#include "common/base/format.h"

namespace velmoran {

namespace {

constexpr const char* kNoFiles = "The files of certificate %s cannot be accessed!";

// Replaces the content of the top-level file of that exact name, or adds the file.
void SetCertificateFile(TCertificate& certificate, const char* fileName, const char* method,
                        const std::string& path) {
  RefPtr<IDocumentFiles> files = certificate.Files();
  auto* list = files ? dynamic_cast<TDocumentFiles*>(files->_obj()) : nullptr;
  if (!list) throw EClientError(certificate.ClassName(), method, -1, esError, Format(kNoFiles, {certificate.GetName()}));
  TDocumentFile* file = list->GetByName(fileName, false);
  if (!file) {
    list->Add(fileName, path);
    return;
  }
  file->ReplaceFile(path);
  // A replacement takes the source's extension; the certificate finds its files by name.
  if (file->GetName() != fileName) file->SetName(fileName);
}

}  // namespace

void TCertificate::SetCert(const std::string& path) { SetCertificateFile(*this, "cert", "SetCert", path); }

void TCertificate::SetCertKey(const std::string& path) { SetCertificateFile(*this, "key", "SetCertKey", path); }

}  // namespace velmoran
