/*
 * Connects document files to the signers and converters of the session through functions stored in
 * the options, so the document layer need not know those classes. Two functions look a module up
 * in the session's typed lists, and the others forward to the module found. Callbacks are moved on
 * to the module, which then reports the outcome.
 */
#include "client/application/app/document_file_modules.h"

#include <utility>

#include "client/application/app/signers.h"
#include "client/records/contracts/record_session.h"
#include "client/session/roles/typed_lists.h"

namespace velmoran {

namespace {

// Null for a record session that has no typed lists; the lookups below then answer with nothing
// instead of failing.
TSessionTypedLists* ListsOf(TRecordSession& session) { return dynamic_cast<TSessionTypedLists*>(&session); }

// Keeps only the format names, in the converter's order, since the options pass plain strings.
std::vector<std::string> FormatNames(const std::vector<TConverter::TFormat>& formats) {
  std::vector<std::string> names;
  names.reserve(formats.size());
  for (const TConverter::TFormat& format : formats) names.push_back(format.Format);
  return names;
}

}  // namespace

void AddDocumentFileModules(TRecordSessionOptions& options) {
  TDocumentFileModules& modules = options.DocumentFileModules;
  // The result is null without typed lists, without a signer list or without a signer for the
  // type. The pointer is not owned by the caller.
  modules.Signer = [](TRecordSession& session, const std::string& fileType) -> TSigner* {
    TSessionTypedLists* lists = ListsOf(session);
    RefPtr<TSigners> signers = lists ? lists->List<TSigners>() : nullptr;
    return signers ? signers->GetByFileType(fileType) : nullptr;
  };
  modules.Sign = [](TSigner& signer, const std::string& input, const std::string& output, TDataRecord* certificate,
                    TSuccessCallbackNoValue onSuccess, TErrorCallback onError) {
    signer.Sign(input, output, certificate, std::move(onSuccess), std::move(onError));
  };
  modules.Converters = [](TRecordSession& session, const std::string& format) {
    TSessionTypedLists* lists = ListsOf(session);
    RefPtr<TConverters> converters = lists ? lists->List<TConverters>() : nullptr;
    return converters ? converters->GetByInFormat(format) : std::vector<TConverter*>();
  };
  // Answers at once from OutFormats, whereas LoadOutFormats below delivers the names through a
  // callback after loading.
  modules.OutFormats = [](TConverter& converter) { return FormatNames(converter.OutFormats()); };
  modules.LoadOutFormats = [](TConverter& converter, std::function<void(const std::vector<std::string>&)> onLoaded,
                              TRefusalCallback onRefused, TErrorCallback onError) {
    // The callback reads the formats later, so it holds a reference that keeps the converter alive
    // until then.
    RefPtr<TConverter> held(&converter);
    converter.LoadFormatsAsync([held, onLoaded = std::move(onLoaded)] { onLoaded(FormatNames(held->LoadedFormats())); },
                               std::move(onRefused), std::move(onError));
  };
  modules.Convert = [](TConverter& converter, const std::string& input, const std::string& output,
                       const std::string& format, TSuccessCallbackNoValue onSuccess, TErrorCallback onError) {
    converter.Convert(input, output, format, std::move(onSuccess), std::move(onError));
  };
}

}  // namespace velmoran
