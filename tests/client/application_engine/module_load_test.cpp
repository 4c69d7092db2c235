// The loader's native half for script files and data classes: loadModule hands over the
// text of a script file below the applications root (deciphered when it was stored
// enciphered), downloadDataClass writes a data class's script module into its cache folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app_engine_fixture.h"
#include "client/binding/engine/v8_engine.h"
#include "client/marshalling/script_calls.h"
#include "client/records/classes/data_class.h"
#include "client/script_api/global/module_code_cache.h"
#include "client/script_api/global/velmoran_modules.h"
#include "common/base/base_error.h"
#include "common/base/var_utils.h"
#include "common/services/enciphered_text.h"
#include "common/services/environment.h"

using namespace velmoran;

namespace {

using velmoran::testing::AppEngineTest;

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

class TIconNames : public TInterfacedObject, public virtual IIconList {
public:
  explicit TIconNames(std::vector<std::string> names) : fNames(std::move(names)) {}
  RefPtr<IIcon> GetByName(const std::string&) override { return nullptr; }
  std::vector<std::string> Names() override { return fNames; }

private:
  std::vector<std::string> fNames;
};

class ModuleLoad : public AppEngineTest {
protected:
  void TearDown() override {
    session().developer = false;
    session().icons = nullptr;
    AppEngineTest::TearDown();
  }

  // A record as the loader passes it: every field "" (so that an untouched one shows).
  RefPtr<Tv8JsObject> Record() {
    RefPtr<Tv8JsObject> record = Tv8JsObject::New(context());
    for (const char* field : {"__format", "__source", "__dir", "__path", "__class", "__id", "__name", "__label",
                              "__desc"})
      record->Set<std::string>(field, "");
    return record;
  }
  static std::string Field(Tv8JsObject* record, const std::string& name) {
    return Tv8ObjectHelper::Get<std::string>(record, name);
  }
  // A new data class of one field (ID) in the session's list, its script name also its label;
  // the test takes it out of the list again.
  RefPtr<TDataClass> AppendClass(const std::string& name, const std::string& jsName, const std::string& id) {
    RefPtr<TDataClass> dataClass(New<TDataClass>(&session().RecordGateway(), session().RecordGateway().GetChickenEggDataClass(), nullptr));
    dataClass->GetDefinition()->SetName(name);
    dataClass->GetDefinition()->Fields()->Add("ID", "", "", TDataClassField::Kind::Data, dtFixString, Variant(), 32,
                                              0, false, false, -1, {}, "", false, "", false);
    dataClass->GetDefinition()->Fields()->CalcDefaultFieldAttributes();
    const std::pair<const char*, std::string> values[] = {
        {"NAME", name}, {"JSNAME", jsName}, {"LABEL", jsName}, {"ID", id}};
    for (const auto& [field, value] : values)
      dataClass->InternalSetValueByIndex(dataClass->IndexOfField(field), Variant(value), false);
    session().RecordGateway().GetDataClasses()->AppendClass(dataClass.get());
    return dataClass;
  }
};

TEST_F(ModuleLoad, LoadModuleHandsOverScriptFilesDecipheredOrAsTheyAre) {
  const std::string root = Environment().AppsRootDir() + "LoadCases/";
  const std::string text = "export const word = '\xC3\xA9t\xC3\xA9';\n";
  const std::string enciphered = EncipherText(text, kEncipheredModuleMarker);
  std::filesystem::create_directories(root + "folder.mjs");
  struct Case {
    const char* name;
    std::string file;      // below root; written unless content is empty
    std::string content;
    bool developer;
    bool loaded;           // the result; the record holds the text exactly then
  } cases[] = {
      {"enciphered module", "a.mjs", enciphered, false, true},
      {"enciphered script", "b.js", enciphered, false, true},
      // The extension in exact case only: the same content under another case is not taken.
      {"extension in upper case", "x.JS", enciphered, false, false},
      {"extension in mixed case", "x.Mjs", enciphered, false, false},
      {"extension in exact case", "x.js", enciphered, false, true},
      {"plain text unchanged", "c.mjs", text, false, true},
      {"developer mode", "d.mjs", enciphered, true, false},
      {"developer mode, plain", "e.js", text, true, false},
      {"missing file", "missing.mjs", "", false, false},
      {"a folder", "folder.mjs", "", false, false},
      {"not a script", "f.json", enciphered, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.content.empty()) WriteBytes(root + c.file, c.content);
    session().developer = c.developer;
    RefPtr<Tv8JsObject> result = Record();
    EXPECT_EQ(LoadModule(session().RecordGateway(), root + c.file, result.get()), c.loaded);
    EXPECT_EQ(Field(result.get(), "__format"), c.loaded ? "module" : "");
    EXPECT_EQ(Field(result.get(), "__source"), c.loaded ? text : "");
  }
  session().developer = false;
  // Without a record the answer is the same.
  EXPECT_TRUE(LoadModule(session().RecordGateway(), root + "a.mjs", nullptr));
}

TEST_F(ModuleLoad, LoadModuleOfADamagedFileRaisesAndHandsOverNothing) {
  const std::string root = Environment().AppsRootDir() + "LoadDamaged/";
  const std::string marker(kEncipheredModuleMarker);
  const std::string whole = EncipherText(std::string(200, 'q'), kEncipheredModuleMarker);
  for (const std::string& content : {marker + "@@ not base64 @@", whole.substr(0, marker.size() + 30), marker + "AAAA"}) {
    SCOPED_TRACE(content);
    const std::string path = root + "main.mjs";
    WriteBytes(path, content);
    RefPtr<Tv8JsObject> result = Record();
    try {
      LoadModule(session().RecordGateway(), path, result.get());
      ADD_FAILURE() << "no error";
    } catch (const EClientError& e) {
      EXPECT_NE(e.Message().find(path), std::string::npos) << e.Message();
    }
    EXPECT_EQ(Field(result.get(), "__source"), "");
    EXPECT_EQ(Field(result.get(), "__format"), "");
  }
}

TEST_F(ModuleLoad, DownloadDataClassWritesTheClassModuleAndFillsTheRequest) {
  TDataClass* appClass = session().AppClass();
  const std::string file = appClass->CacheDir() + "class.mjs";
  for (bool developer : {false, true}) {
    SCOPED_TRACE(developer);
    session().developer = developer;
    RefPtr<Tv8JsObject> request = Record();
    ASSERT_TRUE(DownloadDataClass(session().ScriptHost(), "Application", "/elsewhere/x.mjs", request.get()));
    const std::string bytes = ReadBytes(file);
    EXPECT_FALSE(bytes.starts_with("\xEF\xBB\xBF"));
    EXPECT_EQ(bytes.starts_with(kEncipheredModuleMarker), !developer);
    const std::string text = DecipherText(bytes, kEncipheredModuleMarker, file);
    EXPECT_NE(text.find("export class Application"), std::string::npos) << text.substr(0, 400);
    // What the loader then reads is that text.
    session().developer = false;
    RefPtr<Tv8JsObject> result = Record();
    EXPECT_TRUE(LoadModule(session().RecordGateway(), file, result.get()));
    EXPECT_EQ(Field(result.get(), "__source"), text);

    const std::pair<const char*, std::string> fields[] = {
        {"__path", file},         {"__dir", appClass->CacheDir()}, {"__class", "Application"},
        {"__id", appClass->GetID()}, {"__name", "SYS$APP"},        {"__label", "Application"},
        {"__desc", appClass->GetDescription()}};
    for (const auto& [name, value] : fields) EXPECT_EQ(Field(request.get(), name), value) << name;
  }
  EXPECT_TRUE(DownloadDataClass(session().ScriptHost(), "Application", "", nullptr));
}

// A second download of an unchanged class (a warm run) leaves its module file as it was,
// the same file with the same time; a changed text replaces it, and so does a switch of
// form (plain in developer mode, enciphered otherwise).
TEST_F(ModuleLoad, DownloadDataClassRewritesTheModuleOnlyWhenItsBytesChange) {
  const std::string file = session().AppClass()->CacheDir() + "class.mjs";
  const auto fileStatus = [&] {
    struct stat st {};
    EXPECT_EQ(stat(file.c_str(), &st), 0);
    return st;
  };
  const struct {
    const char* what;
    bool developer;
    bool damage;
    bool rewritten;
  } steps[] = {{"enciphered", false, false, true},     {"again", false, false, false},
               {"developer mode", true, false, true}, {"developer again", true, false, false},
               {"enciphered again", false, false, true}, {"damaged on disk", false, true, true}};
  session().developer = true;
  ASSERT_TRUE(DownloadDataClass(session().ScriptHost(), "Application", "", nullptr));
  // A time in the past, so that a rewrite within the same clock tick still shows.
  const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    session().developer = step.developer;
    if (step.damage) WriteBytes(file, ReadBytes(file) + " ");
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), old, 0), 0);
    const struct stat before = fileStatus();
    ASSERT_TRUE(DownloadDataClass(session().ScriptHost(), "Application", "", nullptr));
    const struct stat after = fileStatus();
    const bool same = after.st_ino == before.st_ino && after.st_mtim.tv_sec == before.st_mtim.tv_sec;
    EXPECT_EQ(!same, step.rewritten);
    const std::string bytes = ReadBytes(file);
    EXPECT_EQ(bytes.starts_with(kEncipheredModuleMarker), !step.developer);
    EXPECT_NE(DecipherText(bytes, kEncipheredModuleMarker, file).find("export class Application"), std::string::npos);
    EXPECT_EQ(after.st_mode & 0777, 0600u);
  }
}

// The loader takes the module a download has just written; once the file holds other bytes,
// it takes what the file holds, and a damaged file still raises.
TEST_F(ModuleLoad, LoadModuleAfterADownloadReadsWhatTheFileHoldsNow) {
  const std::string file = session().AppClass()->CacheDir() + "class.mjs";
  const std::string other = "export const other = '\xC3\xA9';\n";
  const struct {
    const char* what;
    std::string content;  // written after the download; empty: the downloaded module stays
    std::string source;   // what the loader hands over; empty: the generated module
    bool raises;
  } cases[] = {
      {"as downloaded", "", "", false},
      {"another enciphered module", EncipherText(other, kEncipheredModuleMarker), other, false},
      {"a plain module", other, other, false},
      {"one byte more", "", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(DownloadDataClass(session().ScriptHost(), "Application", "", nullptr));
    const std::string generated = DecipherText(ReadBytes(file), kEncipheredModuleMarker, file);
    ASSERT_NE(generated.find("export class Application"), std::string::npos);
    if (c.raises) WriteBytes(file, ReadBytes(file) + "!");
    if (!c.content.empty()) WriteBytes(file, c.content);
    RefPtr<Tv8JsObject> result = Record();
    if (c.raises) {
      EXPECT_THROW(LoadModule(session().RecordGateway(), file, result.get()), EClientError);
      EXPECT_EQ(Field(result.get(), "__source"), "");
      continue;
    }
    EXPECT_TRUE(LoadModule(session().RecordGateway(), file, result.get()));
    EXPECT_EQ(Field(result.get(), "__source"), c.source.empty() ? generated : c.source);
  }
}

TEST_F(ModuleLoad, DownloadDataClassOfAnUnknownClassRaises) {
  for (const std::string specifier : {"NoSuchClass", "application", "SYS$APP", ""}) {
    SCOPED_TRACE(specifier);
    RefPtr<Tv8JsObject> request = Record();
    try {
      DownloadDataClass(session().ScriptHost(), specifier, "", request.get());
      ADD_FAILURE() << "no error";
    } catch (const EClientError& e) {
      EXPECT_EQ(e.Message(), "Cannot import " + specifier + ". Data class " + specifier +
                                 " does not exist in the system");
    }
    EXPECT_EQ(Field(request.get(), "__path"), "");
  }
}

TEST_F(ModuleLoad, TheIconClassNamesEveryIconAsAStaticString) {
  RefPtr<TDataClass> iconClass = AppendClass("SYS$ICON", "Icon", "00000000000000000000000000000009");
  session().icons = RefPtr<IIconList>(New<TIconNames>(std::vector<std::string>{"Save", "a\"b", "prototype", "1st icon", "constructor", "x\\"}));

  const bool written = DownloadDataClass(session().ScriptHost(), "Icon", "", nullptr);
  session().RecordGateway().GetDataClasses()->RemoveClass(iconClass.get());
  ASSERT_TRUE(written);
  const std::string file = iconClass->CacheDir() + "class.mjs";
  const std::string text = DecipherText(ReadBytes(file), kEncipheredModuleMarker, file);
  const struct {
    const char* identifier;
    const char* name;
  } icons[] = {{"Save", "Save"}, {"a_b", "a\"b"}, {"_st_icon", "1st icon"}, {"x_", "x\\"}};
  for (const auto& icon : icons) {
    SCOPED_TRACE(icon.name);
    // The member's line, taken out of the text, is a class member whose value is the name.
    const std::string head = std::string("  static ") + icon.identifier + " = ";
    const size_t at = text.find(head);
    ASSERT_NE(at, std::string::npos) << text;
    const std::string line = text.substr(at, text.find('\n', at) - at);
    EXPECT_EQ(Eval<std::string>("(class {\n" + line + "\n})." + icon.identifier), icon.name);
  }
  // Names no class field may have are left out: the module still loads.
  EXPECT_EQ(text.find("static prototype"), std::string::npos);
  EXPECT_EQ(text.find("static constructor"), std::string::npos);
  // Another class has no such members.
  DownloadDataClass(session().ScriptHost(), "Application", "", nullptr);
  const std::string appFile = session().AppClass()->CacheDir() + "class.mjs";
  EXPECT_EQ(DecipherText(ReadBytes(appFile), kEncipheredModuleMarker, appFile).find("static a_b"), std::string::npos);
}

// The modules made ahead of a context's start-up: a class whose definition is in the class
// cache gets its module written ahead, and its download then takes that module instead of
// making it again (the file is not compared again either); once the start-up has ended, what
// it did not take is dropped and a download makes the module as before. A class whose
// definition is not in the class cache, or whose generator reports anything (the sample's
// application class names a lookup class the list lacks), is left to its download.
TEST_F(ModuleLoad, ADownloadTakesTheModuleMadeAheadOnceAndOnlyWithinTheStartup) {
  RefPtr<TDataClass> plainClass = AppendClass("SYS$PLAIN", "Plain", "0000000000000000000000000000000A");

  const std::string stranger = "export const stranger = 1;\n";
  const struct {
    const char* what;
    TDataClass* dataClass;
    bool definitionInPlace;
    bool startupEnded;  // PrepareDataClassModules(false) before the download
    bool madeAhead;     // the file was written ahead
    bool remade;        // the download wrote the file again over what was put there
  } cases[] = {{"definition in place", plainClass.get(), true, false, true, false},
               {"start-up ended", plainClass.get(), true, true, true, true},
               {"no definition file", plainClass.get(), false, false, false, true},
               {"the generator reports", session().AppClass(), true, false, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = c.dataClass->CacheDir() + "class.mjs";
    const std::string definition = c.dataClass->CacheDir() + "class.xml";
    const auto moduleText = [&] { return DecipherText(ReadBytes(file), kEncipheredModuleMarker, file); };
    std::filesystem::remove(file);
    std::filesystem::remove(definition);
    if (c.definitionInPlace) WriteBytes(definition, "<class/>");
    PrepareDataClassModules(session().CachesAndSettings(), true);
    EXPECT_EQ(std::filesystem::exists(file), c.madeAhead);
    const std::string generated = "export class " + c.dataClass->GetJSName();
    if (c.madeAhead) EXPECT_NE(moduleText().find(generated), std::string::npos);
    if (c.startupEnded) PrepareDataClassModules(session().CachesAndSettings(), false);
    WriteBytes(file, EncipherText(stranger, kEncipheredModuleMarker));
    RefPtr<Tv8JsObject> request = Record();
    ASSERT_TRUE(DownloadDataClass(session().ScriptHost(), c.dataClass->GetJSName(), "", request.get()));
    EXPECT_EQ(Field(request.get(), "__path"), file);
    EXPECT_EQ(Field(request.get(), "__name"), c.dataClass->GetName());
    EXPECT_EQ(moduleText() == stranger, !c.remade);
    // Taken once: the next download makes the module again.
    WriteBytes(file, EncipherText(stranger, kEncipheredModuleMarker));
    ASSERT_TRUE(DownloadDataClass(session().ScriptHost(), c.dataClass->GetJSName(), "", nullptr));
    EXPECT_NE(moduleText().find(generated), std::string::npos);
    std::filesystem::remove(definition);
  }
  PrepareDataClassModules(session().CachesAndSettings(), false);
  session().RecordGateway().GetDataClasses()->RemoveClass(plainClass.get());
}

// The code cache of a module made ahead is read ahead with it: the module's load takes that
// one (the cache file is not read again), once, and only for the text it was read for.
TEST_F(ModuleLoad, ALoadTakesTheCodeCacheReadAheadWithItsModule) {
  RefPtr<TDataClass> plainClass = AppendClass("SYS$PLAIN", "Plain", "0000000000000000000000000000000B");
  const std::string file = plainClass->CacheDir() + "class.mjs";
  const std::string definition = plainClass->CacheDir() + "class.xml";
  WriteBytes(definition, "<class/>");
  const auto load = [&] {
    EXPECT_TRUE(DownloadDataClass(session().ScriptHost(), "Plain", "", nullptr));
    RefPtr<Tv8JsObject> result = Record();
    EXPECT_TRUE(LoadModule(session().RecordGateway(), file, result.get()));
    const Variant cache = Tv8ObjectHelper::Get<Variant>(result.get(), "__cache");
    const std::vector<uint8_t> bytes = cache.IsEmpty() ? std::vector<uint8_t>() : TVarUtils::VariantArrayToBytes(cache);
    return std::make_pair(Field(result.get(), "__source"), std::string(bytes.begin(), bytes.end()));
  };
  const std::string text = load().first;
  ASSERT_FALSE(text.empty());
  const std::string kept = "the engine's cache of the Plain module";
  WriteModuleCodeCache(file, ModuleTextHash(text), Tv8Engine::Version(), kept);

  PrepareDataClassModules(session().CachesAndSettings(), true);
  std::filesystem::remove(ModuleCodeCachePath(file));
  EXPECT_EQ(load(), std::make_pair(text, kept));
  // Once: the next load reads the file, which is gone.
  EXPECT_EQ(load(), std::make_pair(text, std::string()));

  // A cache read ahead for another text is not handed over.
  WriteModuleCodeCache(file, ModuleTextHash(text), Tv8Engine::Version(), kept);
  PrepareDataClassModules(session().CachesAndSettings(), true);
  WriteBytes(file, EncipherText("export const other = 1;\n", kEncipheredModuleMarker));
  RefPtr<Tv8JsObject> other = Record();
  ASSERT_TRUE(LoadModule(session().RecordGateway(), file, other.get()));
  EXPECT_EQ(Field(other.get(), "__source"), "export const other = 1;\n");
  EXPECT_TRUE(Tv8ObjectHelper::Get<Variant>(other.get(), "__cache").IsEmpty());

  PrepareDataClassModules(session().CachesAndSettings(), false);
  std::filesystem::remove(definition);
  session().RecordGateway().GetDataClasses()->RemoveClass(plainClass.get());
}

}  // namespace
