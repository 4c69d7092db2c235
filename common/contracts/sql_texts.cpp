/*
 * Converts between statements with parameters and bare texts, keeping order and count; a trip to
 * texts and back loses the parameters.
 */
#include "common/contracts/sql_texts.h"

namespace velmoran {

void TSQLs::SelectSQL(const std::string& text) {
  Select.SQL = text;
  // The old references went with the replaced text.
  Select.Params.reset();
  Select.AdditionalParams.reset();
}

std::vector<std::string> TSQLs::Texts(const std::vector<TSQL>& list) {
  std::vector<std::string> result;
  result.reserve(list.size());
  for (const TSQL& s : list) result.push_back(s.SQL);
  return result;
}

std::vector<TSQL> TSQLs::FromTexts(const std::vector<std::string>& texts) {
  std::vector<TSQL> result;
  result.reserve(texts.size());
  for (const std::string& t : texts) result.push_back(TSQL{t, nullptr, nullptr});
  return result;
}

}  // namespace velmoran
