// Signing and converting a document file as the file's own operations: the refusals found
// before any module is called, and the conversion to the file's own format, which needs no
// converter. The modules themselves run in the script engine (tests/end_to_end/demo_docs).
#include "client/documents/document_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/documents/local_copy.h"
#include "client/documents/stored_document_fixture.h"
#include "support/class_model_helpers.h"

using namespace velmoran;
using namespace velmoran::test;

namespace {

constexpr const char kTermsID[] = "F5000000000000000000000000000001";

// What one conversion reported.
struct TReported {
  int successes = 0;
  std::vector<std::string> refusals;
};

// Any error callback fails the test at once, since no module may run here. The counts add up in
// the reported object, so a caller that expects exactly one success passes a new one for each
// conversion.
void Convert(TDocumentFile& file, const std::string& format, const std::string& output, TReported& reported) {
  file.Convert(
      format, output, [&] { ++reported.successes; }, [](TErrorData*) { ADD_FAILURE() << "no module ran"; },
      [&](const std::string& message) { reported.refusals.push_back(message); });
}

}  // namespace

TEST(DocumentFileSign, RefusalsComeBeforeAnythingIsFetched) {
  // Each case leaves only one reason to refuse: the link belongs to a checked-out document, so a
  // missing check-out cannot be the cause, and the last case is neither a link nor checked in, so
  // it gets as far as the module lookup, where "terms.XYZ" yields ".xyz".
  struct Case {
    const char* what;
    std::string name;
    bool link;
    bool checkedOut;
    std::string message;
  } cases[] = {
      {"a link", "terms.txt", true, true, "Cannot sign link to a file!"},
      {"a document not checked out", "terms.txt", false, false, "Check out the document before signing!"},
      // The extension as the file gives it: with its dot, in lower case.
      {"no signing module", "terms.XYZ", false, true, "Signing module .xyz does not exist in the system"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StoredDocumentFixture fx;
    TStoredFile stored{kTermsID, c.name, "Terms", 0, std::nullopt, kLwt, true};
    testserver::StoredRow row = fx.StoredFileRow(stored, DocumentsFixture::kVersion);
    if (c.link) {
      row.emplace_back("LINKC", testserver::TestServer::Quote("SYS$APP"));
      row.emplace_back("LINKD", testserver::TestServer::Quote("5000000000000000000000000000D0C2"));
    }
    // The row has to be on the server before Files() is called, because the record reads its list
    // once and keeps it.
    fx.served.server.PutRecord(testserver::kFileClass, row);
    if (c.checkedOut) fx.document->CheckOut();
    TDocumentFile* file = fx.Files() ? fx.Files()->GetByName(c.name, false) : nullptr;
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(file->CanSign());
    // Sign refuses by throwing, unlike Convert, which hands its refusal to a callback.
    EXPECT_EQ(ThrownMessage([&] { file->Sign(nullptr, nullptr, nullptr); }), c.message);
    EXPECT_FALSE(file->IsSigned());
    EXPECT_FALSE(file->IsModified());
    EXPECT_FALSE(LocalCopyExists(file->Path())) << "nothing fetched";
  }
}

TEST(DocumentFileConvert, ToItsOwnFormatTheLocalCopyIsCopied) {
  StoredDocumentFixture fx;
  fx.Put(kTermsID, "terms.txt", "Terms");
  TDocumentFile* file = fx.Files() ? fx.Files()->GetByName("terms.txt", false) : nullptr;
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(file->GetConvereters().empty()) << "the session has no converters";
  // A false answer here does not mean that Convert refuses: the calls below with the same format
  // succeed.
  EXPECT_FALSE(file->CanConvert("txt")) << "the file's own format does not count";

  const std::string output = fx.cacheRoot.dir / "out.txt";
  // The old text makes the first conversion prove that an existing output is replaced.
  velmoran::testing::WriteFileText(output, "old");
  // A leading dot and the letter case make no difference to the format: all three spellings match
  // "terms.txt".
  for (const char* format : {"txt", ".txt", "TXT"}) {
    SCOPED_TRACE(format);
    TReported reported;
    Convert(*file, format, output, reported);
    EXPECT_EQ(reported.successes, 1);
    EXPECT_TRUE(reported.refusals.empty());
    EXPECT_EQ(velmoran::testing::ReadFileText(output), "Terms");
  }
  // To its own local copy: nothing to copy, only the success.
  TReported reported;
  // Source and target are the same path here, so the text is read again afterwards to show that
  // the local copy was not emptied.
  Convert(*file, "txt", file->Path(), reported);
  EXPECT_EQ(reported.successes, 1);
  EXPECT_EQ(velmoran::testing::ReadFileText(file->Path()), "Terms");
}

TEST(DocumentFileConvert, WithoutAConverterForTheFormatTheRefusalIsReported) {
  StoredDocumentFixture fx;
  // The upper-case extension and the dotted ".pdf" below both appear in the refusal in lower case
  // without a dot, as "txt to pdf".
  fx.Put(kTermsID, "terms.TXT", "Terms");
  TDocumentFile* file = fx.Files() ? fx.Files()->GetByName("terms.TXT", false) : nullptr;
  ASSERT_NE(file, nullptr);
  const std::string output = fx.cacheRoot.dir / "out.pdf";
  TReported reported;
  Convert(*file, ".pdf", output, reported);
  EXPECT_EQ(reported.successes, 0);
  EXPECT_EQ(reported.refusals, std::vector<std::string>{"No matching converter found to convert txt to pdf."});
  EXPECT_FALSE(LocalCopyExists(output));
  EXPECT_FALSE(LocalCopyExists(file->Path())) << "nothing fetched";
}
