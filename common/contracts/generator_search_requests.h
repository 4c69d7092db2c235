// IGeneratorSearchRequests: the session's requests of sequence generators and saved searches (a
// group of ISession, common/contracts/session_contract.h).
//
// Every request follows the conventions of the session contract: an argument named
// transaction may be null (no transaction); messages arguments are optional; a request
// without a result raises the server's structured error on failure; rows are an empty set
// when the server sends none. Threads: any (the session serialises each request).
#pragma once

#include <cstdint>
#include <string>

#include "common/base/base_interface.h"
#include "common/base/smart_pointer.h"
#include "common/base/variant.h"
#include "common/contracts/interfaces_ahead.h"

namespace velmoran {

class IParameters;
class TStream;

class IGeneratorSearchRequests : public virtual IBaseInterface {
public:
  virtual RefPtr<IData> GeneratorsRead() = 0;
  virtual void GeneratorAdd(const std::string& id, const std::string& name, const std::string& code, int32_t start,
                            int32_t increment) = 0;
  virtual void GeneratorEdit(const std::string& id, const std::string& name, const std::string& code, int32_t start,
                             int32_t increment, bool forceUpdate) = 0;
  virtual void GeneratorDelete(const std::string& id, const std::string& name) = 0;
  virtual Variant GeneratorNextValue(const std::string& name) = 0;
  virtual RefPtr<IData> SearchesRead(const std::string& granteeID) = 0;
  virtual void SearchAdd(const std::string& searchID, IParameters* attributes, TStream* definition) = 0;
  virtual void SearchEdit(const std::string& searchID, IParameters* attributes, TStream* definition) = 0;
  virtual void SearchDelete(const std::string& searchID) = 0;
  // Writes the definition into the stream.
  virtual void SearchGetDefinition(const std::string& searchID, TStream* definition) = 0;
  virtual void SearchSetDefinition(const std::string& searchID, TStream* definition) = 0;
};

}  // namespace velmoran
