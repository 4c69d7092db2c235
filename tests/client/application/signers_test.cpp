// Signers and converters: lookups by file type and input format (leading "." and letter
// case ignored, list order deciding), and the function texts that reach the engine: NAME
// escaped inside the module specifier, the class name accepted only as a script identifier.
#include <gtest/gtest.h>

#include <string>

#include "app_fixture.h"
#include "client/application/app/signers.h"
#include "common/base/base_error.h"

namespace velmoran::test {
namespace {

template <class List, class Item>
RefPtr<List> ListOf(AppFixture& f, std::initializer_list<const char*> names) {
  RefPtr<List> list(New<List>(&f.session->CachesAndSettings(), f.appClass.get(), false));
  int n = 0;
  for (const char* name : names) {
    RefPtr<TRecord> made = list->CreateRecord();
    list->Append(made.get(), false, true, true);
    auto* item = dynamic_cast<Item*>(made.get());
    item->InternalSetValueByIndex(item->IndexOfField("ID"), Variant(kOrdinaryID + std::to_string(n++)), false);
    item->InternalSetValueByIndex(item->IndexOfField("NAME"), Variant(std::string(name)), false);
  }
  return list;
}

TEST(Signers, FoundByFileTypeFirstInListOrder) {
  AppFixture f;
  RefPtr<TSigners> signers = ListOf<TSigners, TSigner>(f, {"signers.pdf", "other.PDF", "signers.docx"});
  for (const char* type : {"pdf", ".pdf", "PDF", "..Pdf"}) {
    TSigner* found = signers->GetByFileType(type);
    ASSERT_NE(found, nullptr) << type;
    EXPECT_EQ(found->GetName(), "signers.pdf") << type;
  }
  EXPECT_EQ(signers->GetByFileType("txt"), nullptr);
  EXPECT_EQ(signers->GetByFileType("docx")->FileType(), "docx");
}

TEST(Converters, FoundByInputFormats) {
  AppFixture f;
  RefPtr<TConverters> converters = ListOf<TConverters, TConverter>(f, {"a.docx", "b.DOCX", "c.pdf"});
  const std::vector<TConverter*> docx = converters->GetByInFormat(".docx");
  ASSERT_EQ(docx.size(), 2u);
  EXPECT_EQ(docx[0]->GetName(), "a.docx");
  EXPECT_EQ(docx[1]->GetName(), "b.DOCX");
  // A converter that matches two formats comes twice.
  const std::vector<TConverter*> both = converters->GetByInFormats({"pdf", ".PDF", "txt"});
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0], both[1]);
}

// NAME enters the specifier as an escaped string, the class name only as an identifier.
TEST(Signers, FunctionTextsEscapeTheNameAndCheckTheClass) {
  AppFixture f;
  const struct {
    const char* name;
    const char* specifier;  // what stands between the quotes of the import; "" for a refusal
  } cases[] = {
      {"signers.pdf", "velmoran:signers.pdf"},
      {"a\"b.pdf", "velmoran:a\\\"b.pdf"},
      {"a\\\nb.pdf", "velmoran:a\\\\\\nb.pdf"},
      {"signers.p-df", ""},
      {"x.pdf;alert(1)", ""},
      {"signers.", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RefPtr<TSigners> signers = ListOf<TSigners, TSigner>(f, {c.name});
    RefPtr<TConverters> converters = ListOf<TConverters, TConverter>(f, {c.name});
    if (!*c.specifier) {
      EXPECT_THROW(signers->Get(0)->SignFunctionText(), EClientError);
      EXPECT_THROW(converters->Get(0)->ConvertFunctionText(), EClientError);
      EXPECT_THROW(converters->Get(0)->FormatsFunctionText(), EClientError);
      continue;
    }
    const std::string cls = signers->Get(0)->GetAppClassName();
    const std::string import = "await import(\"" + std::string(c.specifier) + "\")";
    EXPECT_EQ(signers->Get(0)->SignFunctionText(), "async(fin, fout, cert)=> {\n  const {" + cls + "} = " + import +
                                                       ";\n  return await " + cls + ".sign(fin, fout, cert);\n}");
    EXPECT_EQ(converters->Get(0)->ConvertFunctionText(), "async(fin, fout, format)=>{\n  const {" + cls + "} = " +
                                                             import + ";\n  return await " + cls +
                                                             ".convert(fin, fout, format);\n}");
    EXPECT_NE(converters->Get(0)->FormatsFunctionText().find(import + "; return " + cls + ".formats;"),
              std::string::npos);
  }
}

TEST(Signers, FormatsCompareWithoutLeadingDotsAndCase) {
  EXPECT_TRUE(SameFormat("pdf", "..PDF"));
  EXPECT_FALSE(SameFormat("pdf", "pdfx"));
  EXPECT_EQ(WithoutLeadingDots("...x.y"), "x.y");
  EXPECT_EQ(WithoutLeadingDots("..."), "");
}

}  // namespace
}  // namespace velmoran::test
