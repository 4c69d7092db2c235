// TServerSettings: the named settings the server keeps for the whole system. The table is
// read on first use ("/settings/read": the identifier in column 0, the stored text in
// column 1) and kept until the next change, which drops it. Identifiers compare without
// regard to case; the first row of an identifier decides.
//
// A value is stored as text: a text as it is, a Boolean as "#B:True"/"#B:False", an integer
// as "#N:<digits>", another number as "#F:<number>" ("." decimals), a date as
// "#D:d.M.yyyy h:mm:ss.z" (the time left out at midnight), anything else as "". Reading
// turns the text back into its type; a text that does not convert gives the default in
// that type.
//
// Threads: one thread at a time.
#pragma once

#include <string>
#include <vector>

#include "client/session/roles/login_state.h"
#include "common/base/interfaced_object.h"
#include "common/base/variant.h"
#include "common/model/data_interface.h"
#include "common/services/settings_storage.h"

namespace velmoran {

class ISession;

class TServerSettings : public TInterfacedObject, public ISettingsStorage {
public:
  // The communication session stores the settings (not counted: it outlives the object).
  explicit TServerSettings(ISession* op) : fOp(op) {}

  Variant GetValue(const std::string& ident) override { return ValueDefault(ident, Variant()); }
  Variant ValueDefault(const std::string& ident, const Variant& defaultValue) override;
  bool ValueExists(const std::string& ident) override;
  std::vector<std::string> Identifiers() override;
  void SetValue(const std::string& ident, const Variant& value) override;
  void DeleteValue(const std::string& ident) override;
  // Always refused: the server's settings are not cleared from a client.
  void Clear() override;

  // The stored text of a value, and the value of a stored text (the default's type when it
  // does not convert).
  static std::string Encode(const Variant& value);
  static Variant Decode(const std::string& text, const Variant& defaultValue);

  template <class Session>
  static RefPtr<TServerSettings> MakeSessionList(Session& session) {
    return session.LoginState().IsLoggedIn() ? RefPtr<TServerSettings>(New<TServerSettings>(session.LoginState().op()))
                                             : nullptr;
  }

private:
  IData* Table();

  ISession* fOp;
  RefPtr<IData> fData;
};

}  // namespace velmoran
