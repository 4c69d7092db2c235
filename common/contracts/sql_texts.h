// TSQLs: the SQL texts the server produced for a query: one select statement and lists of
// insert, update and delete statements, each with its bound parameters.
#pragma once

#include <string>
#include <vector>

#include "common/base/base_interface.h"
#include "common/model/parameters.h"

namespace velmoran {

struct TSQL {
  std::string SQL;
  RefPtr<IParameters> Params;            // the statement's parameters; null when none
  RefPtr<IParameters> AdditionalParams;  // further parameters; null when none
};

struct TSQLs {
  TSQL Select;
  std::vector<TSQL> Insert;
  std::vector<TSQL> Update;
  std::vector<TSQL> Delete;

  std::string SelectSQL() const { return Select.SQL; }
  // Sets the select text and clears both parameter references of Select.
  void SelectSQL(const std::string& text);

  std::vector<std::string> InsertSQLs() const { return Texts(Insert); }
  std::vector<std::string> UpdateSQLs() const { return Texts(Update); }
  std::vector<std::string> DeleteSQLs() const { return Texts(Delete); }
  // Replace the list by one TSQL per text, in order, without parameters.
  void InsertSQLs(const std::vector<std::string>& texts) { Insert = FromTexts(texts); }
  void UpdateSQLs(const std::vector<std::string>& texts) { Update = FromTexts(texts); }
  void DeleteSQLs(const std::vector<std::string>& texts) { Delete = FromTexts(texts); }

private:
  static std::vector<std::string> Texts(const std::vector<TSQL>& list);
  static std::vector<TSQL> FromTexts(const std::vector<std::string>& texts);
};

}  // namespace velmoran
