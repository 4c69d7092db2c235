// What a data class hands out beside its records: its OCR templates (kept with the class),
// its icon, the field behind a script field object, its script saved alone, and what a save
// of a stored class reads anew.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/binding/engine/type_helper.h"
#include "client/records/classes/ocr_templates.h"
#include "client/records/contracts/class_field_object.h"
#include "client/records/contracts/document_files_interface.h"
#include "client/records/contracts/document_files_update.h"
#include "common/model/data.h"
#include "data_class_fixture.h"
#include "support/test_icons.h"
#include "platform/ascii_text.h"

namespace velmoran::test {
namespace {

// The icons "class" and "Star", found without case; counts the look-ups.
class TIcons : public TInterfacedObject, public virtual IIconList {
public:
  RefPtr<IIcon> GetByName(const std::string& name) override {
    ++Asked;
    for (const char* known : {"class", "Star"})
      if (AsciiSameText(name, known)) return RefPtr<IIcon>(New<TTestIcon>(known));
    return nullptr;
  }
  std::vector<std::string> Names() override { return {"class", "Star"}; }
  int Asked = 0;
};

// The recording session with icons and a count of the dependency reads.
class TObjectsSession : public TFakeRecordSession {
public:
  RefPtr<TIcons> Icons;
  int DependencyReads = 0;
  RefPtr<IIconList> GetIcons() override { return RefPtr<IIconList>(Icons.get()); }
  RefPtr<IData> DataClassDependencysRead(IDataClass*, TDataClassTypes::DependencyRelation) override {
    ++DependencyReads;
    return nullptr;
  }
};

// Rows of "SYS$OCR": ID, NAME, DCLS.
RefPtr<IData> TemplateRows(const std::vector<std::string>& names, const std::string& dcls) {
  RefPtr<TData> data = New<TData>();
  for (const char* f : {"ID", "NAME", "DCLS"}) data->GetFields()->Add(f);
  data->SetRecordsCount(static_cast<int32_t>(names.size()));
  for (size_t r = 0; r < names.size(); ++r) {
    data->SetValue(static_cast<int32_t>(r), 0, Variant("t" + std::to_string(r)));
    data->SetValue(static_cast<int32_t>(r), 1, Variant(names[r]));
    data->SetValue(static_cast<int32_t>(r), 2, Variant(dcls));
  }
  return data;
}

struct ObjectsFixture {
  ObjectsFixture() {
    session.DataClasses = classes.get();
    session.User->SetAdministrator(true);
    ocr = NewTestClass(session, "SYS$OCR", 0);
    for (const char* f : {"ID", "NAME", "DCLS"}) AddDataField(*ocr->GetDefinition()->Fields(), f);
    ocr->GetDefinition()->Fields()->CalcDefaultFieldAttributes();
    ocr->ReloadNormalizedFields();
    classes->AppendClass(ocr.get());
    note = NewTestClass(session, "NOTE", 0);
    StoreClassValues(*note, kClassID, "NOTE", 0, {});
  }
  size_t Reads(const std::string& className) const {
    size_t n = 0;
    for (const std::string& line : session.Log())
      if (line.rfind("/record/read ", 0) == 0 && line.find(" CLS=" + className + " ") != std::string::npos) ++n;
    return n;
  }
  velmoran::testing::ScopedCacheRoot cacheRoot;
  TObjectsSession session;
  RefPtr<TTestDataClasses> classes = New<TTestDataClasses>(&session, true);
  RefPtr<TDataClass> ocr, note;
};

TEST(DataClassObjects, TheOCRTemplatesAreReadOnceAndLiveWithTheClass) {
  ObjectsFixture f;
  f.session.ReadResults.push_back({TemplateRows({"Invoice"}, kClassID)});
  RefPtr<TOCRTemplates> templates = f.note->GetOCRTemplates();
  ASSERT_EQ(templates->Count(), 1);
  EXPECT_EQ(f.Reads("SYS$OCR"), 1u);
  // A template added stays with the class, belonging to it; nothing is read again.
  RefPtr<TRecord> added = templates->Add();
  EXPECT_EQ(V2Str(added->GetValueByName("DCLS")), kClassID);
  templates = nullptr;
  EXPECT_EQ(f.note->GetOCRTemplates()->Count(), 2);
  EXPECT_EQ(f.Reads("SYS$OCR"), 1u);

  // A copy of the class takes a list of its own with the same templates; a source without
  // one takes the copy's away.
  RefPtr<TDataClass> copy = NewTestClass(f.session, "NOTE", 0);
  copy->Assign(f.note.get());
  RefPtr<TOCRTemplates> copied = copy->GetOCRTemplates();
  EXPECT_NE(copied, f.note->GetOCRTemplates());
  EXPECT_EQ(copied->Count(), 2);
  EXPECT_EQ(f.Reads("SYS$OCR"), 1u);
  RefPtr<TDataClass> bare = NewTestClass(f.session, "NOTE", 0);
  copy->Assign(bare.get());
  f.session.ReadResults.push_back({TemplateRows({}, kClassID)});
  EXPECT_EQ(copy->GetOCRTemplates()->Count(), 0) << "made anew";
}

TEST(DataClassObjects, TheIconIsTheClassesOwnElseTheClassIconAndIsKept) {
  ObjectsFixture f;
  EXPECT_EQ(f.note->GetIcon(), nullptr) << "no icon list";
  f.session.Icons = New<TIcons>();
  ASSERT_NE(f.note->GetIcon(), nullptr);
  EXPECT_EQ(f.note->GetIcon()->Name(), "class") << "ICON is empty";
  const int asked = f.session.Icons->Asked;
  f.note->GetIcon();
  EXPECT_EQ(f.session.Icons->Asked, asked) << "kept";
  f.note->Edit();
  f.note->SetIconName("star");
  EXPECT_EQ(f.note->GetIcon()->Name(), "Star") << "another ICON forgets the kept one";
  // The model reaches it through the class's interface.
  IDataClass* model = f.note.get();
  EXPECT_EQ(model->GetIcon(), f.note->GetIcon());
}

// A script field object standing for a class field.
class TFieldObject : public Tv8Object, public IClassFieldObject {
public:
  explicit TFieldObject(TClassField* field) : fField(field) {}
  TClassField* Field() const override { return fField; }
  std::string FieldName() const override { return fField ? fField->GetName() : std::string(); }

private:
  TClassField* fField;
};

TEST(DataClassObjects, AScriptFieldObjectHandsOutItsField) {
  ObjectsFixture f;
  TClassField* name = f.ocr->GetNormalizedFields()->ByName("NAME");
  RefPtr<TFieldObject> object = New<TFieldObject>(name);
  TClassField* found = nullptr;
  EXPECT_TRUE(TDataClass::IsDataClassFieldObject(TTypeHelper::ObjectAsVariant(object.get()), found));
  EXPECT_EQ(found, name);
  // Anything else is no field object, and the out value stays as it was.
  EXPECT_FALSE(TDataClass::IsDataClassFieldObject(TTypeHelper::ObjectAsVariant(f.note.get()), found));
  EXPECT_FALSE(TDataClass::IsDataClassFieldObject(Variant("NAME"), found));
  EXPECT_EQ(found, name);
}

TEST(DataClassObjects, TheScriptIsSavedAloneForAStoredClassOnly) {
  ObjectsFixture f;
  RefPtr<TDataClass> fresh = f.classes->AddClass();
  fresh->SetScript("export const a = 1;");
  f.session.ClearLog();
  fresh->SaveScript();
  EXPECT_TRUE(f.session.Log().empty()) << "a new class is not on the server";
  f.note->SetScript("export const b = 2;");
  f.note->SaveScript();
  EXPECT_EQ(f.session.Log(),
            (std::vector<std::string>{"/dataclass/savescript tid=0 ID=" + kClassID + " SCRIPT='export const b = 2;'"}));
}

TEST(DataClassObjects, SavingAStoredClassReadsTheClassesItDependsOnAnew) {
  ObjectsFixture f;
  f.note->GetIDependOnClasses();
  EXPECT_EQ(f.session.DependencyReads, 1);
  f.note->Save();
  EXPECT_EQ(f.session.DependencyReads, 2) << "closed and opened again";
  // A class whose list was never made reads nothing.
  RefPtr<TDataClass> other = NewTestClass(f.session, "OTHER", 0);
  StoreClassValues(*other, "7" + std::string(31, '0'), "OTHER", 0, {});
  other->Save();
  EXPECT_EQ(f.session.DependencyReads, 2);
}

// The files of a class record: the names marked changed, in order.
class TMarkedFiles : public TInterfacedObject, public virtual IDocumentFiles, public virtual IDocumentFilesUpdate {
public:
  int32_t Count() override { return 0; }
  RefPtr<IDocumentFile> FileAt(int32_t) override { return nullptr; }
  RefPtr<IFileTransfer> BeginFilesUpdate() override { return nullptr; }
  void EndFilesUpdate(IFileTransfer*) override {}
  void SettleCheckedInFiles() override {}
  void MarkFileChanged(const std::string& name) override { Marked.push_back(name); }
  std::vector<std::string> Marked;
};

TEST(DataClassObjects, AClassCheckedOutByTheUserMarksItsFilesAsTheyAreWritten) {
  ObjectsFixture f;
  RefPtr<TMarkedFiles> files = New<TMarkedFiles>();
  f.session.Options().DocumentFiles = [&](TDataRecord*) { return RefPtr<IDocumentFiles>(files.get()); };
  const auto set = [&](const char* field, const Variant& value) {
    const int32_t index = f.note->IndexOfField(field);
    ASSERT_GE(index, 0) << field;
    f.note->InternalSetValueByIndex(index, value, false);
  };
  set("MDAT", Variant::FromDate(EncodeDateTime(2024, 3, 5, 10, 20, 30, 0)));
  f.note->SaveClassMeta();
  EXPECT_TRUE(files->Marked.empty()) << "not checked out";
  // Checked out by the logged user: each file written is marked; one already as new as the
  // class is not written and not marked.
  set("STATUS", Variant(int32_t{1}));
  set("WVERC", Variant(f.session.User->GetID()));
  set("MDAT", Variant::FromDate(EncodeDateTime(2024, 3, 6, 10, 20, 30, 0)));
  f.note->SaveClassMeta();
  EXPECT_EQ(files->Marked, (std::vector<std::string>{"class.xml", "layout.js", "script.js"}));
  files->Marked.clear();
  f.note->SaveClassMeta();
  EXPECT_TRUE(files->Marked.empty());
}

}  // namespace
}  // namespace velmoran::test
