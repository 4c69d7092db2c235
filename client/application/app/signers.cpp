/*
 * Runs signer and converter modules written in script on behalf of native callers. A record's
 * method fills a short function text with the record's names, evaluates it beside the module's
 * main file, then calls the resulting function with paths and one further argument. The two
 * session lists are built in two steps, first the condition and then the opening, and searched by
 * format to find the record for a file. Converters also keep the output formats their module
 * reported, and the blocking and the callback way of loading share that one store.
 */
#include "client/application/app/signers.h"

#include <filesystem>

#include "client/binding/engine/type_helper.h"
#include "client/marshalling/script_calls.h"
#include "client/session/roles/caches_and_settings.h"
#include "client/session/roles/script_host.h"
#include "client/session/roles/script_host_objects.h"
#include "client/session/roles/typed_lists.h"
#include "common/base/format.h"
#include "common/services/cache.h"
#include "common/services/path_helper.h"
#include "platform/ascii_text.h"

namespace velmoran {

namespace {

// The doubled braces are not an escape: the inner pair marks the placeholder, the outer pair is
// the script's own destructuring. For a record named "signers.pdf" the import line becomes `const
// {pdf} = await import("velmoran:signers.pdf");`, so the module must export its class under
// exactly that name.
constexpr const char* kSignFunction =
    "async(fin, fout, cert)=> {\n"
    "  const {{APPCLASS}} = await import(\"velmoran:{APP}\");\n"
    "  return await {APPCLASS}.sign(fin, fout, cert);\n"
    "}";
// Unlike the other two texts this one takes no arguments and reads `formats` as a property instead
// of calling it. It is still async because the import has to be awaited.
constexpr const char* kFormatsFunction =
    "async ()=>{ const {{APPCLASS}} = await import(\"velmoran:{APP}\"); return {APPCLASS}.formats; }";
constexpr const char* kConvertFunction =
    "async(fin, fout, format)=>{\n"
    "  const {{APPCLASS}} = await import(\"velmoran:{APP}\");\n"
    "  return await {APPCLASS}.convert(fin, fout, format);\n"
    "}";
constexpr const char* kNoSignerMain =
    "Signer %s either does not have index.mjs file, or user has insufficient rights to access it.";
constexpr const char* kNoConverterMain =
    "Converter %s either does not have index.mjs file, or user has insufficient rights to access it.";
constexpr const char* kBadFormats = "formats handler must return array of { name: <text>, ext: <text> } objects.";

// The function of the text evaluated beside the main script under the script name; null
// when the evaluation gives none.
RefPtr<Tv8Callable> FunctionBeside(TSessionScriptHost& session, IDocumentFile& mainFile, const char* scriptName,
                                   const std::string& text) {
  const std::string folder = std::filesystem::path(mainFile.LocalPath()).parent_path().string();
  const Variant value = session.JSEval<Variant>(TPathHelper::SmartCombine(folder, scriptName), text);
  return RefPtr<Tv8Callable>(TTypeHelper::VariantAsObject<Tv8Callable>(value));
}

// Calls the function with the three arguments; the success callback runs when its promise
// is fulfilled (its value is not used).
void CallModuleFunction(Tv8Callable& function, const std::string& input, const std::string& output,
                        const Variant& third, TSuccessCallbackNoValue onSuccess, TErrorCallback onError) {
  // The wrapper is handed over even when onSuccess is empty, so the test for an empty callback has
  // to be made inside it.
  TSuccessCallback<Variant> done = [onSuccess = std::move(onSuccess)](const Variant&) {
    if (onSuccess) onSuccess();
  };
  function.CallAsFunction<Variant, std::string, std::string, Variant>(nullptr, input, output, third, std::move(done),
                                                                     std::move(onError));
}

void ExcludeCacheFolder(TDataRecords& list) { Cache().Exclude(list.CacheDir()); }

}  // namespace

// ---- Signers --------------------------------------------------------------------------------

RefPtr<TRecord> TSigner::CreateRecord() {
  return New<TSigner>(Session(), AsDataClassInterface(DataClass()), Records());
}

std::string TSigner::SignFunctionText() { return LaunchSnippet(kSignFunction); }

void TSigner::Sign(const std::string& input, const std::string& output, TDataRecord* certificate,
                   TSuccessCallbackNoValue onSuccess, TErrorCallback onError) {
  // A missing main file is raised straight to the caller; onError is not used for it, since no
  // script call has begun yet.
  RefPtr<IDocumentFile> mainFile = Main();
  if (!mainFile) throw Exception(Format(kNoSignerMain, {Variant(GetName())}));
  RefPtr<Tv8Callable> function = FunctionBeside(Session()->ScriptHost(), *mainFile, "__sign.js", SignFunctionText());
  if (!function) return;
  // The certificate goes in the shared third argument, the slot in which Convert passes its format
  // text.
  CallModuleFunction(*function, input, output, TTypeHelper::ObjectAsVariant(certificate), std::move(onSuccess),
                     std::move(onError));
}

// Get casts each row to TSigner, so rows have to be made with that type here. A row of the plain
// application type would come back null and GetByFileType would pass over it.
RefPtr<TRecord> TSigners::CreateRecord() { return New<TSigner>(Session(), AsDataClassInterface(DataClass()), this); }

RefPtr<TRecords> TSigners::CreateRecords() {
  return New<TSigners>(Session(), AsDataClassInterface(DataClass()), false);
}

// Scans in list order and stops at the first match, so of two signers for one type the later one
// is not reached. With signers "docx" and "pdf", asking for ".PDF" gives the second. The pointer
// returned holds no reference.
TSigner* TSigners::GetByFileType(const std::string& fileType) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (TSigner* signer = Get(i); signer && SameFormat(signer->FileType(), fileType)) return signer;
  return nullptr;
}

RefPtr<TSigners> TSigners::MakeSessionList(TSessionTypedLists& session) {
  if (!session.CachesAndSettings().GetAppDataClass()) return nullptr;
  RefPtr<TSigners> list(New<TSigners>(&session.CachesAndSettings(), nullptr, false));
  // The condition must be in place before CompleteSessionList opens the list, because it is what
  // limits the rows to applications under the signers' parent.
  list->GetCondition()->Where("PARENT", TConditionOperator::coEqual, Variant(std::string(kSignersParentID)));
  return list;
}

void TSigners::CompleteSessionList(TSessionTypedLists&, TSigners& list) {
  // When Open throws, the cache folder is not excluded.
  list.Open();
  ExcludeCacheFolder(list);
}

// ---- Converters -----------------------------------------------------------------------------

RefPtr<TRecord> TConverter::CreateRecord() {
  return New<TConverter>(Session(), AsDataClassInterface(DataClass()), Records());
}

std::string TConverter::FormatsFunctionText() { return LaunchSnippet(kFormatsFunction); }
std::string TConverter::ConvertFunctionText() { return LaunchSnippet(kConvertFunction); }

// An empty result is not remembered as an answer: a converter without formats asks its module
// again on each call. The reference points at the member itself, so a later load changes what the
// caller sees.
const std::vector<TConverter::TFormat>& TConverter::OutFormats() {
  if (fOutFormats.empty()) LoadFormats();
  return fOutFormats;
}

// A missing main file gives null here, where Convert throws, so such a converter simply counts as
// having no formats.
RefPtr<Tv8Callable> TConverter::FormatsFunction() {
  RefPtr<IDocumentFile> mainFile = Main();
  if (!mainFile) return nullptr;
  return FunctionBeside(Session()->ScriptHost(), *mainFile, "__converter.formats.js", FormatsFunctionText());
}

void TConverter::LoadFormats() {
  // Cleared before the module is asked, so a failed load leaves no formats from an earlier one.
  fOutFormats.clear();
  RefPtr<Tv8Callable> function = FormatsFunction();
  if (!function) return;
  // A synchronous call awaits the promise of the async function.
  StoreFormats(function->CallAsFunction<Variant>(nullptr, nullptr, nullptr));
}

void TConverter::LoadFormatsAsync(std::function<void()> onLoaded, std::function<void(const std::string&)> onRefused,
                                  TErrorCallback onError) {
  // With formats already kept, onLoaded runs before this method returns; callers must be ready for
  // it both during the call and after it.
  if (!fOutFormats.empty()) {
    onLoaded();
    return;
  }
  RefPtr<Tv8Callable> function = FormatsFunction();
  if (!function) {
    onLoaded();
    return;
  }
  // The callback may run after the caller has dropped its reference, so it holds one of its own to
  // keep the converter alive.
  RefPtr<TConverter> self(this);
  function->CallAsFunction<Variant>(
      nullptr,
      [self, onLoaded = std::move(onLoaded), onRefused = std::move(onRefused)](const Variant& formats) {
        // Only the storing is guarded: an exception thrown by onLoaded must not be reported as a
        // refusal, and a refusal must not be followed by onLoaded.
        try {
          self->StoreFormats(formats);
        } catch (const std::exception& e) {
          onRefused(e.what());
          return;
        }
        onLoaded();
      },
      std::move(onError));
}

// Accepts either a script array or a native Variant array. No value means no formats and is not an
// error, while any other kind throws with the list already emptied.
void TConverter::StoreFormats(const Variant& formats) {
  fOutFormats.clear();
  if (!VarHasValue(formats)) return;
  auto* array = TTypeHelper::VariantAsObject<TV8Array>(formats);
  if (!array && !formats.IsArray()) throw Exception(kBadFormats);
  const int32_t count = array ? static_cast<int32_t>(array->Count()) : static_cast<int32_t>(formats.ArrayCount());
  for (int32_t i = 0; i < count; ++i) {
    const Variant item = array ? array->Get<Variant>(i) : formats.Element(static_cast<size_t>(i));
    TFormat format;
    // An item that is not an object still adds an entry with both texts empty, so entries keep the
    // positions of the array. For [{format: "txt", label: "Plain text"}, 5] the result is ("txt",
    // "Plain text") and ("", "").
    if (auto* object = TTypeHelper::VariantAsObject<Tv8JsObject>(item)) {
      format.Format = V2Str(Tv8ObjectHelper::Get<Variant>(object, "format"));
      format.Label = V2Str(Tv8ObjectHelper::Get<Variant>(object, "label"));
    }
    fOutFormats.push_back(std::move(format));
  }
}

// The format reaches the module as given, without a look at the kept formats; choosing a converter
// that lists it is up to the caller.
void TConverter::Convert(const std::string& input, const std::string& output, const std::string& format,
                         TSuccessCallbackNoValue onSuccess, TErrorCallback onError) {
  RefPtr<IDocumentFile> mainFile = Main();
  if (!mainFile) throw Exception(Format(kNoConverterMain, {Variant(GetName())}));
  RefPtr<Tv8Callable> function =
      FunctionBeside(Session()->ScriptHost(), *mainFile, "__convert.js", ConvertFunctionText());
  if (!function) return;
  CallModuleFunction(*function, input, output, Variant(format), std::move(onSuccess), std::move(onError));
}

RefPtr<TRecord> TConverters::CreateRecord() {
  return New<TConverter>(Session(), AsDataClassInterface(DataClass()), this);
}

RefPtr<TRecords> TConverters::CreateRecords() {
  return New<TConverters>(Session(), AsDataClassInterface(DataClass()), false);
}

std::vector<TConverter*> TConverters::GetByInFormat(const std::string& format) const {
  std::vector<TConverter*> found;
  for (int32_t i = 0; i < Count(); ++i)
    if (TConverter* converter = Get(i); converter && SameFormat(converter->InFormat(), format))
      found.push_back(converter);
  return found;
}

// The converters form the outer loop, so the list's order decides and not that of the formats.
// With converters "pdf", "docx" and formats {"docx", "pdf"}, the "pdf" converter comes first.
std::vector<TConverter*> TConverters::GetByInFormats(const std::vector<std::string>& formats) const {
  std::vector<TConverter*> found;
  for (int32_t i = 0; i < Count(); ++i)
    if (TConverter* converter = Get(i))
      for (const std::string& format : formats)
        if (SameFormat(converter->InFormat(), format)) found.push_back(converter);
  return found;
}

RefPtr<TConverters> TConverters::MakeSessionList(TSessionTypedLists& session) {
  if (!session.CachesAndSettings().GetAppDataClass()) return nullptr;
  RefPtr<TConverters> list(New<TConverters>(&session.CachesAndSettings(), nullptr, false));
  list->GetCondition()->Where("PARENT", TConditionOperator::coEqual, Variant(std::string(kConvertersParentID)));
  // The signers' list sets neither of these two; here both are set before CompleteSessionList
  // opens the list.
  list->SetDisableSecurity(true);
  list->SetReadOnly(true);
  return list;
}

void TConverters::CompleteSessionList(TSessionTypedLists&, TConverters& list) {
  list.Open();
  ExcludeCacheFolder(list);
}

RefPtr<TSigners> GetSigners(TSessionTypedLists& session) { return session.List<TSigners>(); }
RefPtr<TConverters> GetConverters(TSessionTypedLists& session) { return session.List<TConverters>(); }

}  // namespace velmoran
