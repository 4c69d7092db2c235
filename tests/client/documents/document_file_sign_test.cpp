// Signing a document file is refused, before anything is fetched, when no signing module
// serves the file's extension; the refusal names the extension as the file gives it (with
// its dot, in lower case).
#include "client/application/app/document_file_signing.h"

#include <gtest/gtest.h>

#include <string>

#include "client/documents/documents_fixture.h"
#include "support/class_model_helpers.h"

using namespace velmoran;
using namespace velmoran::test;

TEST(DocumentFileSign, WithoutASigningModuleTheRefusalNamesTheExtension) {
  DocumentsFixture f;
  TNewDocument doc(f);
  TDocumentFile* row = doc.files->Add("a.XYZ", "");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(ThrownMessage([&] { SignDocumentFile(f.Lists(), *row, nullptr, nullptr, nullptr); }),
            "Signing module .xyz does not exist in the system");
  EXPECT_FALSE(row->IsSigned());
}
