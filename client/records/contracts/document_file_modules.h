// How document files reach the signing and converting modules of their session
// (TDocumentFile::GetSigner, CanSign, Sign, GetConvereters, CanConvert, Convert): the
// application layer's signers and converters (client/application/app/signers.h) provide
// them (client/application/app/document_file_modules.h), the session hands them to its
// records (TRecordSessionOptions). Without them a file has neither signer nor converter.
//
// The signer and converter records are named here only by their classes; the document
// layer passes them back to these operations and never looks inside.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "client/binding/engine/v8_engine.h"

namespace velmoran {

class TConverter;
class TDataRecord;
class TRecordSession;
class TSigner;

// A refusal found after the converters' modules were asked (no converter lists the format, a
// module's `formats` of the wrong kind), with its message.
using TRefusalCallback = std::function<void(const std::string& message)>;

struct TDocumentFileModules {
  // The session's signer for the file type (leading "." and case ignored); null when there
  // is none.
  TSigner* (*Signer)(TRecordSession& session, const std::string& fileType) = nullptr;
  // Has the signer's module sign the input into the output with the certificate: onSuccess
  // when its promise is fulfilled, onError when it is rejected or the call fails. Errors
  // before the module is called (no main script, the evaluation) are raised.
  void (*Sign)(TSigner& signer, const std::string& input, const std::string& output, TDataRecord* certificate,
               TSuccessCallbackNoValue onSuccess, TErrorCallback onError) = nullptr;
  // The session's converters whose input format is the format, in list order.
  std::vector<TConverter*> (*Converters)(TRecordSession& session, const std::string& format) = nullptr;
  // The converter's output formats, read once and kept while not empty, waiting for the
  // module (never inside script work that the module's loading waits for).
  std::vector<std::string> (*OutFormats)(TConverter& converter) = nullptr;
  // The same read without waiting: onLoaded with the formats; a `formats` of the wrong kind
  // reaches onRefused, a failing module onError.
  void (*LoadOutFormats)(TConverter& converter, std::function<void(const std::vector<std::string>&)> onLoaded,
                         TRefusalCallback onRefused, TErrorCallback onError) = nullptr;
  // Has the converter's module convert the input into the output in the format (without its
  // leading "."); the callbacks and errors as for Sign.
  void (*Convert)(TConverter& converter, const std::string& input, const std::string& output,
                  const std::string& format, TSuccessCallbackNoValue onSuccess, TErrorCallback onError) = nullptr;
};

}  // namespace velmoran
