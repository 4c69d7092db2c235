// Signing and converting document files through the session's signer and converter
// modules (client/application/app/signers.h).
//
// Signing: a link is refused, the document must be new or checked out by the logged user,
// a signer must exist for the file's extension; the file is fetched and the signer signs
// the local copy in place. When the module reports success the row gains ffSigned, SDAT
// becomes the local copy's last-write time and the row is marked modified; then the
// caller's success callback runs. The client itself signs nothing.
//
// Converting: to the file's own format the local copy is copied (nothing when the output
// is the local copy itself); otherwise the first converter of the file's extension that
// lists the format converts the fetched local copy to the output path.
//
// Errors found before a module is called are raised to the caller; later ones reach the
// error callback.
//
// Threads: the engine's thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "client/binding/engine/v8_engine.h"

namespace velmoran {

class TConverter;
class TDataRecord;
class TDocumentFile;
class TSessionTypedLists;
class TSigner;

// The extension of the file's name (after the last "." of its last part).
std::string DocumentFileExtension(TDocumentFile& file);

TSigner* DocumentFileSigner(TSessionTypedLists& session, TDocumentFile& file);
bool DocumentFileCanSign(TSessionTypedLists& session, TDocumentFile& file);
void SignDocumentFile(TSessionTypedLists& session, TDocumentFile& file, TDataRecord* certificate,
                      TSuccessCallbackNoValue onSuccess, TErrorCallback onError);

std::vector<TConverter*> DocumentFileConverters(TSessionTypedLists& session, TDocumentFile& file);
bool DocumentFileCanConvert(TSessionTypedLists& session, TDocumentFile& file, const std::string& format);
// A refusal found after the modules were asked (no converter lists the format, a module's
// `formats` of the wrong kind), with its message.
using TRefusalCallback = std::function<void(const std::string& message)>;
void ConvertDocumentFile(TSessionTypedLists& session, TDocumentFile& file, const std::string& format,
                         const std::string& outputPath, TSuccessCallbackNoValue onSuccess, TErrorCallback onError,
                         TRefusalCallback onRefused);

}  // namespace velmoran
