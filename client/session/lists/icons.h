// The icons of the system: the records of "SYS$ICON" (NAME, EXT the image format, DATA the
// image bytes), the session's list of them sorted by NAME. Look-ups by name ignore ASCII
// letter case; a look-up that finds nothing answers null.
//
// Ownership: counted; the session holds its list.
//
// Threads: one thread at a time.
#pragma once

#include <string>
#include <vector>

#include "client/records/core/data_record.h"
#include "client/records/list/data_records.h"
#include "client/session/lists/icon_interface.h"
#include "platform/stream.h"

namespace velmoran {

inline constexpr const char* kIconClass = "SYS$ICON";

class TIcon : public TDataRecord, public virtual IIcon {
public:
  TIcon(TRecordSession* session, IDataClass* dataClass, IRecordList* records);

  RefPtr<TRecord> CreateRecord() override;
  std::string Name() override;
  std::string Format() override;
  // Writes the format without change marks or events.
  void SetFormat(const std::string& ext);
  // DATA, the image bytes, as a byte array. A text in DATA (rows read from the server are not
  // converted to the fields' types) is read as a stream's text is read into the field: for a
  // byte field its hexadecimal digits.
  Variant IconData() override;
  // Writes the image bytes (IconData) into the stream at its position and rewinds the stream.
  void SaveToStream(TStream* stream);
  // Set by the user interface model; -1 until then.
  int32_t IconIndex() override { return fIconIndex; }
  void SetIconIndex(int32_t value) noexcept { fIconIndex = value; }

private:
  int32_t fIconIndex = -1;
};

class TIcons : public TDataRecords, public virtual IIconList {
public:
  // Over the session's "SYS$ICON" (EClientError when it has none).
  explicit TIcons(TRecordSession* session);
  TIcons(TRecordSession* session, IDataClass* dataClass);

  RefPtr<TRecord> CreateRecord() override;
  RefPtr<TRecords> CreateRecords() override;

  // The icon at the index, typed (hides the base's Get; EListError outside the list).
  TIcon* Get(int32_t index) const { return TRecords::Get<TIcon>(index); }
  // Each opens the list first.
  TIcon* GetByIconID(const std::string& id);
  RefPtr<IIcon> GetByName(const std::string& name) override;
  TIcon* GetByIconIndex(int32_t index);
  std::vector<std::string> Names() override;
};

}  // namespace velmoran
