// TServerMessage: a message the server pushes to its clients (or a client posts to the
// server): a JSON object with a numeric type "_type", a text "_message" and the named
// values "_params". What the type numbers mean belongs to the session's handler.
//
// Threads: one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/base/interfaced_object.h"
#include "common/model/parameters.h"
#include "common/serialization/published_properties.h"

namespace velmoran {

class IServerMessage : public virtual IBaseInterface {
public:
  virtual uint32_t Type() = 0;
  virtual std::string Message() = 0;
  virtual RefPtr<IParameters> Params() = 0;
  // Reads the JSON text with the options 33 (prefer text, JSON).
  virtual void FromString(std::string_view text) = 0;
  // The JSON text with the options 39: an empty text and an empty list are left out.
  virtual std::string ToString() = 0;
};

class TServerMessage : public TInterfacedObject, public virtual IServerMessage, public virtual IPublished {
public:
  VELMORAN_PUBLISHED_PROPERTIES

  TServerMessage();
  TServerMessage(uint32_t type, std::string message);

  uint32_t Type() override { return fType; }
  std::string Message() override { return fMessage; }
  RefPtr<IParameters> Params() override { return RefPtr<IParameters>(fParams.get()); }
  void FromString(std::string_view text) override;
  std::string ToString() override;

private:
  uint32_t fType = 0;
  std::string fMessage;
  RefPtr<TParameters> fParams;  // created with the message
};

}  // namespace velmoran
