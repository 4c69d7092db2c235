// The server's sequence generators (records of "SYS$GENERATOR") as the rest of the system
// sees them: IGenerator, one generator, and IGenerators, a list of them. The session keeps
// one list for the whole session (client/session/lists/system_generators.h); the generator
// script of the start-up scripts is made from it. The script object of a generator, an
// instance of the generator's script class under the global `generators`, is made by the
// first record that draws and then shared by every record.
#pragma once

#include <cstdint>
#include <string>

#include "common/base/base_interface.h"
#include "common/base/variant.h"

namespace velmoran {

class Tv8JsObject;

// {6E2B9A41-3C57-4D0E-8F19-7A2C5B0D9E63}
inline constexpr const char* IID_IGenerator = "{6E2B9A41-3C57-4D0E-8F19-7A2C5B0D9E63}";

class IGenerator : public virtual IBaseInterface {
public:
  virtual std::string GetID() = 0;
  // The generator's NAME, its key on the server.
  virtual std::string GetName() = 0;
  virtual void SetName(const std::string& value) = 0;
  // The generator's script code; may be empty.
  virtual std::string GetCode() = 0;
  virtual void SetCode(const std::string& value) = 0;
  virtual int32_t GetStart() = 0;
  virtual void SetStart(int32_t value) = 0;
  virtual int32_t GetIncrement() = 0;
  virtual void SetIncrement(int32_t value) = 0;
  // The server's next value of the sequence.
  virtual Variant NextValue() = 0;
  // The script object kept for the generator; null until set.
  virtual RefPtr<Tv8JsObject> GetJsObject() = 0;
  // Lets go of the previous object, keeps the new one and makes it strong.
  virtual void SetJsObject(Tv8JsObject* object) = 0;
};

// A list of generators, by index from 0.
class IGenerators : public virtual IBaseInterface {
public:
  virtual int32_t Count() const = 0;
  virtual RefPtr<IGenerator> Get(int32_t index) const = 0;
  // The first generator of exactly that ID, or NAME; null when there is none.
  virtual RefPtr<IGenerator> GetByID(const std::string& id) const = 0;
  virtual RefPtr<IGenerator> GetByName(const std::string& name) const = 0;
};

}  // namespace velmoran
