// Signing and converting a document file through the session's signing and converting
// modules (TDocumentFileModules of the record options).
#include <memory>
#include <utility>

#include "client/documents/document_file.h"
#include "client/documents/file_formats.h"
#include "client/records/contracts/client_messages.h"
#include "client/records/contracts/record_session.h"
#include "client/session/roles/login_state.h"
#include "common/base/base_error.h"
#include "common/base/format.h"
#include "platform/ascii_text.h"

namespace velmoran {

namespace {

[[noreturn]] void RaiseSign(const TDocumentFile& file, const std::string& text) {
  throw EClientError(file.ClassName(), "Sign", -1, esError, text);
}

// One conversion: the file's converters are asked for their formats one after the other.
// Between two asks the converters are taken from the session's list anew (only the one
// being asked is held, by its module's read), so that a list read again meanwhile leaves
// nothing dangling.
struct TConverterSearch {
  RefPtr<TDocumentFile> file;
  TDocumentFileModules modules;
  std::string format, output;
  // An index, because the converter list is fetched again for each ask. It moves on before the ask
  // is made, so a callback that comes back here goes to the following converter.
  size_t next = 0;
  TSuccessCallbackNoValue onSuccess;
  TErrorCallback onError;
  TRefusalCallback onRefused;
};

// Asks one converter and leaves the rest to its answer, which converts, refuses or calls this
// function again. If the second of three converters offers the format, next is 2 when Convert
// starts and the third is not asked. An empty list is refused at once.
void NextConverter(const std::shared_ptr<TConverterSearch>& search) {
  const std::vector<TConverter*> converters = search->file->GetConvereters();
  if (search->next >= converters.size()) {
    search->onRefused(Format(SNoMatchingConverter, {Variant(WithoutLeadingDots(search->file->GetExt())),
                                                    Variant(WithoutLeadingDots(search->format))}));
    return;
  }
  TConverter* converter = converters[search->next++];
  // The callback's shared pointer keeps the search, and through it the file and the caller's
  // callbacks, alive until the formats arrive.
  search->modules.LoadOutFormats(
      *converter,
      [search, converter](const std::vector<std::string>& formats) {
        // The answer may arrive after Convert has returned, so a failed fetch or start is passed
        // to onRefused instead of being thrown.
        try {
          for (const std::string& out : formats)
            if (SameFormat(out, search->format)) {
              // The content is fetched only once a converter matches, and before Path() is handed
              // over as the source.
              search->file->Retrieve(false, {});
              search->modules.Convert(*converter, search->file->Path(), search->output,
                                      WithoutLeadingDots(search->format), search->onSuccess, search->onError);
              return;
            }
        } catch (const std::exception& e) {
          search->onRefused(e.what());
          return;
        }
        NextConverter(search);
      },
      search->onRefused, search->onError);
}

}  // namespace

const TDocumentFileModules& TDocumentFile::Modules() const {
  return FileSession().RecordGateway().RecordOptions().DocumentFileModules;
}

// Null stands both for a session without a signer function and for an extension that function has
// no signer for; CanSign answers false then and Sign raises.
TSigner* TDocumentFile::GetSigner() {
  const TDocumentFileModules& modules = Modules();
  return modules.Signer ? modules.Signer(FileSession().RecordGateway(), GetExt()) : nullptr;
}

bool TDocumentFile::CanSign() { return !ReadOnly() && !IsLink() && GetSigner() != nullptr; }

// Broken preconditions are thrown to the caller before the module starts; onError is handed to the
// module for the signing itself.
void TDocumentFile::Sign(TDataRecord* certificate, TSuccessCallbackNoValue onSuccess, TErrorCallback onError) {
  if (IsLink()) RaiseSign(*this, "Cannot sign link to a file!");
  if (!fOwner) RaiseSign(*this, Format("The file %s belongs to no document.", {Variant(GetName())}));
  if (!IsDocumentNew() && !IsDocumentCheckedOutByMe()) RaiseSign(*this, "Check out the document before signing!");
  TSigner* signer = GetSigner();
  if (!signer) RaiseSign(*this, Format("Signing module %s does not exist in the system", {Variant(GetExt())}));
  Retrieve(false, {});
  const std::string path = Path();
  // Holds the row until the module is done, since the success callback still changes it.
  RefPtr<TDocumentFile> self(this);
  Modules().Sign(
      *signer, path, path, certificate,
      [self, onSuccess = std::move(onSuccess)] {
        // Flag, date and modified mark are set only on success, so a failed signing leaves them as
        // they were.
        TDocumentFileFlags flags = self->GetFlags();
        flags.Include(ffSigned);
        self->SetFlags(flags);
        // Read after signing, so that SDAT carries the write time of the signed copy; it is 0 if
        // no local copy is found.
        self->SetValueByName("SDAT", Variant::FromDate(self->PathLastWriteTime()));
        self->SetModified(true);
        if (onSuccess) onSuccess();
      },
      std::move(onError));
}

std::vector<TConverter*> TDocumentFile::GetConvereters() {
  const TDocumentFileModules& modules = Modules();
  return modules.Converters ? modules.Converters(FileSession().RecordGateway(), GetExt())
                            : std::vector<TConverter*>();
}

// Takes the formats as a direct answer and stops at the first match, where Convert receives them
// through a callback. Without converters the answer is false.
bool TDocumentFile::CanConvert(const std::string& format) {
  const TDocumentFileModules& modules = Modules();
  for (TConverter* converter : GetConvereters())
    for (const std::string& out : modules.OutFormats(*converter))
      if (SameFormat(out, format)) return true;
  return false;
}

void TDocumentFile::Convert(const std::string& format, const std::string& outputPath,
                            TSuccessCallbackNoValue onSuccess, TErrorCallback onError, TRefusalCallback onRefused) {
  // A file that already has the format needs no converter: it is copied, or left alone when the
  // output is its own path in whatever ASCII case. Fetch and copy errors are thrown here and do
  // not go through the callbacks.
  if (SameFormat(GetExt(), format)) {
    if (!AsciiSameText(outputPath, Path())) {
      Retrieve(false, {});
      PathCopy(Path(), outputPath);
    }
    if (onSuccess) onSuccess();
    return;
  }
  // The formats are read without waiting: a read that waited inside script work which the
  // module's loading waits for would never end.
  auto search = std::make_shared<TConverterSearch>();
  search->file = RefPtr<TDocumentFile>(this);
  search->modules = Modules();
  search->format = format;
  search->output = outputPath;
  search->onSuccess = std::move(onSuccess);
  search->onError = std::move(onError);
  search->onRefused = std::move(onRefused);
  NextConverter(search);
}

}  // namespace velmoran
