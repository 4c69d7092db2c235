// The files of a certificate record: "cert" and "key" are added, replaced in place and found
// again by their names.
#include "client/application/app/certificates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/documents/document_file.h"
#include "client/documents/document_files.h"
#include "client/documents/documents_fixture.h"

using namespace velmoran;
using namespace velmoran::test;

namespace {

// Gives the row names in list order. If the cast fails the result is empty, so the caller's
// comparison fails instead of a null list being read. The RefPtr holds the list while the raw
// pointer walks it.
std::vector<std::string> Names(TCertificate& certificate) {
  RefPtr<IDocumentFiles> files = certificate.Files();
  auto* list = dynamic_cast<TDocumentFiles*>(files.get());
  std::vector<std::string> names;
  for (int32_t i = 0; list && i < list->Count(); ++i) names.push_back(list->Get(i)->GetName());
  return names;
}

}  // namespace

TEST(CertificateFiles, SettingTheCertificateAndItsKeyAddsThenReplacesTheirFiles) {
  DocumentsFixture f;
  RefPtr<TCertificate> certificate = New<TCertificate>(&f.Records(), AsDataClassInterface(f.appClass.get()), nullptr);
  certificate->SetDisableSecurity(true);
  // The ID is 32 characters long: "C" and 31 zeros.
  certificate->InternalSetValueByIndex(certificate->IndexOfField("ID"), Variant("C" + std::string(31, '0')), false);
  certificate->InternalSetValueByIndex(certificate->IndexOfField("NAME"), Variant("Signing"), false);
  velmoran::testing::TempDir source;
  // Each source file holds its own name as text, so the content read back later tells which source
  // a row was filled from.
  for (const char* name : {"signing.pem", "signing.key", "renewed.crt"})
    velmoran::testing::WriteFileText(source.path() + "/" + name, name);

  // These two checks must come before the setters: with no file set yet, each getter throws its
  // own message, quoting the NAME given above.
  EXPECT_EQ(ThrownMessage([&] { certificate->GetCert(); }), "Certificate Signing does not exist in the system!");
  EXPECT_EQ(ThrownMessage([&] { certificate->GetCertKey(); }),
            "Certificate file Signing does not exist in the system!");
  certificate->SetCert(source.path() + "/signing.pem");
  certificate->SetCertKey(source.path() + "/signing.key");
  EXPECT_EQ(Names(*certificate), (std::vector<std::string>{"cert", "key"}));
  EXPECT_EQ(velmoran::testing::ReadFileText(certificate->GetCert()), "signing.pem");
  EXPECT_EQ(velmoran::testing::ReadFileText(certificate->GetCertKey()), "signing.key");

  // The new source has another extension, yet the row must stay "cert": a second row or a name
  // like "cert.crt" would fail the comparison.
  certificate->SetCert(source.path() + "/renewed.crt");
  EXPECT_EQ(Names(*certificate), (std::vector<std::string>{"cert", "key"})) << "replaced in place, name kept";
  EXPECT_EQ(velmoran::testing::ReadFileText(certificate->GetCert()), "renewed.crt");
}
