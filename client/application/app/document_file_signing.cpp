/*
 * Signs a document file in place and converts one into another format with the session's modules.
 * Signing checks the file and its document first, runs the signer on the local copy and marks the
 * row only on success. Converting copies the file when the format is already right; otherwise it
 * asks the matching converters one by one. Modules may answer after the call has returned, so the
 * callbacks hold references to the file and the search state.
 */
#include "client/application/app/document_file_signing.h"
#include "client/records/contracts/client_messages.h"

#include <filesystem>
#include <memory>

#include "client/application/app/signers.h"
#include "client/documents/document_file.h"
#include "client/documents/local_copy.h"
#include "client/session/roles/typed_lists.h"
#include "common/base/base_error.h"
#include "common/base/format.h"
#include "platform/ascii_text.h"

namespace velmoran {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void RaiseSign(TDocumentFile& file, const std::string& text) {
  throw EClientError(file.ClassName(), "Sign", -1, esError, text);
}

// True for a document not yet saved or one checked out by the current user. A file without an
// owner gives false.
bool IsDocumentNewOrMine(TDocumentFile& file) {
  TDataRecord* owner = file.Owner();
  if (!owner) return false;
  return owner->IsNew() || (owner->IsCheckedOut() && !owner->IsCheckedOutByAnother());
}

// What the row records once its module has signed the local copy.
void MarkSigned(TDocumentFile& file) {
  TDocumentFileFlags flags = file.GetFlags();
  flags.Include(ffSigned);
  file.SetFlags(flags);
  int64_t milliseconds = 0;
  // If the time of the local copy cannot be read, SDAT keeps its former value and the row is still
  // marked as signed.
  if (LocalCopyTime(file.Path(), milliseconds)) {
    // Turns milliseconds since the Unix epoch into days: 129,600,000 ms is 1.5 days, so noon on 2
    // January 1970. Dividing as doubles keeps the time of day, which an integer division would
    // drop.
    const TDateTime time = UnixDateDelta + static_cast<double>(milliseconds) / static_cast<double>(MSecsPerDay);
    file.SetValueByName("SDAT", Variant::FromDate(time));
  }
  file.SetModified(true);
}

// What one search carries from step to step. It is shared because ConvertDocumentFile can return
// while a converter is still loading; the references keep the file and the converters alive until
// then.
struct TConverterSearch {
  RefPtr<TDocumentFile> file;
  std::string format, output, extension;
  std::vector<RefPtr<TConverter>> converters;
  size_t next = 0;
  TSuccessCallbackNoValue onSuccess;
  TErrorCallback onError;
  TRefusalCallback onRefused;
};

// One step of the search: takes the next converter, loads its formats, then converts or calls
// itself again. Running out of converters is a refusal, not an error. A failed load ends the
// search too, as its callbacks go straight to the caller's.
void NextConverter(const std::shared_ptr<TConverterSearch>& search) {
  if (search->next >= search->converters.size()) {
    search->onRefused(Format(SNoMatchingConverter,
                             {WithoutLeadingDots(search->extension), WithoutLeadingDots(search->format)}));
    return;
  }
  // The index moves on before the load starts, so the callback can simply call NextConverter again
  // without asking the same converter twice.
  RefPtr<TConverter> converter = search->converters[search->next++];
  converter->LoadFormatsAsync(
      [search, converter] {
        try {
          for (const TConverter::TFormat& out : converter->LoadedFormats())
            if (SameFormat(out.Format, search->format)) {
              // The file is retrieved only once a converter lists the format, so a search without
              // a match fetches nothing.
              search->file->Retrieve(false, {});
              converter->Convert(search->file->Path(), search->output, WithoutLeadingDots(search->format),
                                 search->onSuccess, search->onError);
              return;
            }
        } catch (const std::exception& e) {
          // An exception from reading the formats, retrieving the file or starting the conversion
          // ends the search as a refusal.
          search->onRefused(e.what());
          return;
        }
        // Stands outside the try, so this handler does not turn an exception of the next step into
        // a refusal.
        NextConverter(search);
      },
      search->onRefused, search->onError);
}

}  // namespace

// The text after the last dot: "offer.final.pdf" gives "pdf", and a name without a dot or ending
// in one gives an empty string.
std::string DocumentFileExtension(TDocumentFile& file) {
  const std::string name = file.GetShortName();
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

TSigner* DocumentFileSigner(TSessionTypedLists& session, TDocumentFile& file) {
  RefPtr<TSigners> signers = session.List<TSigners>();
  return signers ? signers->GetByFileType(DocumentFileExtension(file)) : nullptr;
}

// The cheap tests come first, so the signer list is not asked for a read-only file or a link. True
// does not promise that signing goes through: only SignDocumentFile looks at the check-out state.
bool DocumentFileCanSign(TSessionTypedLists& session, TDocumentFile& file) {
  return !file.ReadOnly() && !file.IsLink() && DocumentFileSigner(session, file) != nullptr;
}

// Refusals before the signer starts are thrown to the caller and do not reach onError. The owner
// is tested on its own first, because IsDocumentNewOrMine would also answer false without one and
// the message would speak of checking out.
void SignDocumentFile(TSessionTypedLists& session, TDocumentFile& file, TDataRecord* certificate,
                      TSuccessCallbackNoValue onSuccess, TErrorCallback onError) {
  if (file.IsLink()) RaiseSign(file, "Cannot sign link to a file!");
  if (!file.Owner()) RaiseSign(file, Format("The file %s belongs to no document.", {file.GetName()}));
  if (!IsDocumentNewOrMine(file)) RaiseSign(file, "Check out the document before signing!");
  TSigner* signer = DocumentFileSigner(session, file);
  if (!signer) RaiseSign(file, Format("Signing module %s does not exist in the system", {file.GetExt()}));
  file.Retrieve(false, {});
  const std::string path = file.Path();
  // Keeps the file object alive until the signer reports success, which may be after this function
  // has returned.
  RefPtr<TDocumentFile> row(&file);
  // Input and output are the same path, so MarkSigned later reads the time of the signed copy. On
  // failure only onError runs and the row's flags and date stay as they were.
  signer->Sign(
      path, path, certificate,
      [row, onSuccess = std::move(onSuccess)] {
        MarkSigned(*row);
        if (onSuccess) onSuccess();
      },
      std::move(onError));
}

std::vector<TConverter*> DocumentFileConverters(TSessionTypedLists& session, TDocumentFile& file) {
  RefPtr<TConverters> converters = session.List<TConverters>();
  return converters ? converters->GetByInFormat(DocumentFileExtension(file)) : std::vector<TConverter*>();
}

// Uses the formats each converter gives at once, while ConvertDocumentFile loads them
// asynchronously.
bool DocumentFileCanConvert(TSessionTypedLists& session, TDocumentFile& file, const std::string& format) {
  for (TConverter* converter : DocumentFileConverters(session, file))
    for (const TConverter::TFormat& out : converter->OutFormats())
      if (SameFormat(out.Format, format)) return true;
  return false;
}

void ConvertDocumentFile(TSessionTypedLists& session, TDocumentFile& file, const std::string& format,
                         const std::string& outputPath, TSuccessCallbackNoValue onSuccess, TErrorCallback onError,
                         TRefusalCallback onRefused) {
  const std::string extension = DocumentFileExtension(file);
  if (SameFormat(extension, format)) {
    // When the output is the file itself nothing is copied; the removal below would otherwise
    // delete the source. The paths are compared without regard to ASCII case.
    if (!AsciiSameText(outputPath, file.Path())) {
      file.Retrieve(false, {});
      std::error_code error;
      fs::remove(outputPath, error);
      // The copy overwrites the error code left by the removal, so a target that did not exist is
      // no failure and only the copy's result counts.
      fs::copy_file(file.Path(), outputPath, fs::copy_options::overwrite_existing, error);
      if (error)
        throw EInOutError(Format("Cannot copy \"%s\" to \"%s\": %s", {file.Path(), outputPath, error.message()}));
    }
    if (onSuccess) onSuccess();
    return;
  }
  // The converters are asked for their formats one after the other, each module loaded
  // asynchronously; the first that lists the format converts.
  auto search = std::make_shared<TConverterSearch>();
  search->file = RefPtr<TDocumentFile>(&file);
  search->format = format;
  search->output = outputPath;
  search->extension = extension;
  // The order of this list decides which converter is used when several offer the format.
  for (TConverter* converter : DocumentFileConverters(session, file)) search->converters.emplace_back(converter);
  search->onSuccess = std::move(onSuccess);
  search->onError = std::move(onError);
  search->onRefused = std::move(onRefused);
  NextConverter(search);
}

}  // namespace velmoran
