// Signers and converters: application records kept under fixed parents whose modules sign
// or convert document files.
//
// TSigner: a signer application (record form); its file type is its application class name
// (NAME after its last "."), so "signers.pdf" signs pdf files. Sign evaluates a function
// beside the module's main script that imports the module and awaits its class's static
// `sign(fin, fout, cert)`, then calls it asynchronously: success runs when the returned
// promise is fulfilled, error when it is rejected or the call fails.
//
// TConverter: a converter application; its input format is its application class name.
// OutFormats reads the class's static `formats` (objects with "format" and "label") once
// and keeps them while they are not empty; Convert awaits its static
// `convert(fin, fout, format)` the same way as signing.
//
// NAME and the class name enter the generated script text only escaped (NAME inside a
// string literal) or checked (the class name must be a script identifier).
//
// TSigners and TConverters: the session's lists of them (the applications below
// "00000000000000000000000000100035" and "...100036"), opened on first use, their cache
// folders kept from the cache cleaner. Formats and file types compare without their
// leading "." and without regard to case.
//
// Threads: the engine's thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "client/application/app/application.h"
#include "client/application/app/applications.h"
#include "client/documents/file_formats.h"

namespace velmoran {

class TDataRecord;
class TSessionTypedLists;

inline constexpr const char* kSignersParentID = "00000000000000000000000000100035";
inline constexpr const char* kConvertersParentID = "00000000000000000000000000100036";

class TSigner : public TApplication {
public:
  using TApplication::TApplication;
  RefPtr<TRecord> CreateRecord() override;
  std::string FileType() { return GetAppClassName(); }
  // The signing function's text, filled in for this record.
  std::string SignFunctionText();
  void Sign(const std::string& input, const std::string& output, TDataRecord* certificate,
            TSuccessCallbackNoValue onSuccess, TErrorCallback onError);
};

class TSigners : public TApplications {
public:
  using TApplications::TApplications;
  RefPtr<TRecord> CreateRecord() override;
  RefPtr<TRecords> CreateRecords() override;
  TSigner* Get(int32_t index) const { return dynamic_cast<TSigner*>(TApplications::Get(index)); }
  // The first signer whose file type is the type; null when none.
  TSigner* GetByFileType(const std::string& fileType) const;

  // The session's list (TSessionTypedLists::List<TSigners>()).
  static RefPtr<TSigners> MakeSessionList(TSessionTypedLists& session);
  // Opens the list once it stands as the session's (a failed opening keeps it).
  static void CompleteSessionList(TSessionTypedLists& session, TSigners& list);
};

class TConverter : public TApplication {
public:
  struct TFormat {
    std::string Format;
    std::string Label;
  };

  using TApplication::TApplication;
  RefPtr<TRecord> CreateRecord() override;
  std::string InFormat() { return GetAppClassName(); }
  const std::vector<TFormat>& OutFormats();
  // Reads the formats, waiting for the module (the caller must not be inside script work
  // that the module's loading waits for: scripts use LoadFormatsAsync).
  void LoadFormats();
  // Reads the formats when none are kept, then calls onLoaded; a `formats` of the wrong
  // kind reaches onRefused with its message, a failing module onError.
  void LoadFormatsAsync(std::function<void()> onLoaded, std::function<void(const std::string&)> onRefused,
                        TErrorCallback onError);
  // The formats kept (empty until loaded).
  const std::vector<TFormat>& LoadedFormats() const noexcept { return fOutFormats; }
  // Keeps the formats of the script value (see the top of this file).
  void StoreFormats(const Variant& formats);
  std::string FormatsFunctionText();
  std::string ConvertFunctionText();
  void Convert(const std::string& input, const std::string& output, const std::string& format,
               TSuccessCallbackNoValue onSuccess, TErrorCallback onError);

private:
  RefPtr<Tv8Callable> FormatsFunction();
  std::vector<TFormat> fOutFormats;
};

class TConverters : public TApplications {
public:
  using TApplications::TApplications;
  RefPtr<TRecord> CreateRecord() override;
  RefPtr<TRecords> CreateRecords() override;
  TConverter* Get(int32_t index) const { return dynamic_cast<TConverter*>(TApplications::Get(index)); }
  // Every converter whose input format is the format, in list order.
  std::vector<TConverter*> GetByInFormat(const std::string& format) const;
  // For each converter in list order and each format in order, the converter when its input
  // format is that format (a converter matching two formats comes twice).
  std::vector<TConverter*> GetByInFormats(const std::vector<std::string>& formats) const;

  static RefPtr<TConverters> MakeSessionList(TSessionTypedLists& session);
  static void CompleteSessionList(TSessionTypedLists& session, TConverters& list);
};

// The session's lists of signers and of converters (List<TSigners>(), List<TConverters>()). A
// free function of this layer taking the session, not a session member: the session lies in a
// lower layer than these lists.
RefPtr<TSigners> GetSigners(TSessionTypedLists& session);
RefPtr<TConverters> GetConverters(TSessionTypedLists& session);

}  // namespace velmoran
