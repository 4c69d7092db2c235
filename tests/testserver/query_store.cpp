/*
 * Answers the two query requests by computing the result in memory from the record store's rows.
 * Answer has the record store check the request's transaction, then hands over to Select or
 * RunSQL. Select joins the tables into maps keyed by "name.field", then filters, sorts, picks the
 * columns, drops duplicates and cuts the page, in that order; the helpers above it read the
 * query's JSON and test one joined row. Values stay compact JSON from store to encoder, so a
 * leading quote is what tells a text from a number. Nothing is kept between requests.
 */
#include "testserver/query_store.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testserver/json_values.h"  // RapidJSON with its hook
#include "testserver/record_store.h"
#include "testserver/request_params.h"
#include "testserver/store_list.h"
#include "testserver/test_server.h"

namespace velmoran::testserver {

namespace {

// One row of the joined tables: "<table or alias>.<field>" -> value as compact JSON.
using JoinedRow = std::map<std::string, std::string>;

// Thrown by Condition from deep inside the row filter and caught at the end of Select, which turns
// it into an error answer. It arises while a row is tested, so a query whose joins leave no rows
// does not raise it.
struct Refusal {
  std::string message;
};

// The cast to unsigned char matters: tolower is undefined for the negative values a plain char can
// hold.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A missing member, one that is not a string and an empty string all come back as "", so callers
// treat them alike.
std::string Member(const rapidjson::Value& object, const char* name) {
  if (!object.IsObject()) return {};
  const auto it = object.FindMember(name);
  return it != object.MemberEnd() && it->value.IsString() ? std::string(it->value.GetString()) : std::string();
}

// The pointer leads into the parsed document and is valid only while that document lives; null
// stands for missing or not an array.
const rapidjson::Value* Array(const rapidjson::Value& object, const char* name) {
  if (!object.IsObject()) return nullptr;
  const auto it = object.FindMember(name);
  return it != object.MemberEnd() && it->value.IsArray() ? &it->value : nullptr;
}

// The value of a column reference: "T.F" exactly; ".F" or "F" in any table.
std::optional<std::string> Column(const JoinedRow& row, const std::string& ref) {
  const size_t dot = ref.find('.');
  if (dot != std::string::npos && dot > 0) {
    const auto it = row.find(ref);
    if (it != row.end()) return it->second;
    return std::nullopt;
  }
  // Without a table the first key in map order wins, which is the alphabetical order of the table
  // names, not the order of "from": with "A.ID" and "B.ID" in the row, "ID" gives the value of
  // "A.ID".
  const std::string field = dot == std::string::npos ? ref : ref.substr(dot + 1);
  for (const auto& [key, value] : row) {
    const size_t at = key.find('.');
    if (at != std::string::npos && key.substr(at + 1) == field) return value;
  }
  return std::nullopt;
}

// A text value without its quotes; other values as they are.
std::string Text(const std::string& json) { return json.size() >= 2 && json.front() == '"' ? JsonText(json) : json; }

// An empty text, stored as two quotes, is a value here, unlike in the "null" items of the record
// store's own conditions.
bool IsNull(const std::optional<std::string>& value) { return !value || value->empty() || *value == "null"; }

// Two unquoted values compare as numbers, anything else as text byte by byte: 10 is greater than
// 9, but the text "10" sorts before "9". A number against a text compares as text, so 5 equals
// "5".
int Compare(const std::string& a, const std::string& b) {
  const bool numbers = !a.empty() && !b.empty() && a.front() != '"' && b.front() != '"';
  if (numbers) {
    const double x = std::strtod(a.c_str(), nullptr), y = std::strtod(b.c_str(), nullptr);
    return x < y ? -1 : x > y ? 1 : 0;
  }
  const std::string x = Text(a), y = Text(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

// memo[t][p] tells whether the text from t on matches the pattern from p on. Both loops run
// backwards because a cell needs its neighbours at t + 1 and p + 1. For "abc" and "a%", the "%"
// column becomes true for every t, then "a" matches at 0 and memo[0][0] is true. The table bounds
// the work to text length times pattern length, however many "%" there are.
bool LikeMatch(const std::string& text, const std::string& like) {
  std::vector<std::vector<bool>> memo(text.size() + 1, std::vector<bool>(like.size() + 1, false));
  memo[text.size()][like.size()] = true;
  for (size_t p = like.size(); p-- > 0;)
    for (size_t t = text.size() + 1; t-- > 0;) {
      if (like[p] == '%')
        memo[t][p] = memo[t][p + 1] || (t < text.size() && memo[t + 1][p]);
      else
        memo[t][p] = t < text.size() && (like[p] == '_' || like[p] == text[t]) && memo[t + 1][p + 1];
    }
  return memo[0][0];
}

// The operator keyword of a condition: a keyword, an enumeration name ("coEqual") or an ordinal.
std::string OperatorOf(const rapidjson::Value& item) {
  // The position in this list is the ordinal a client may send, so the order must not change. "in"
  // and "between" are here to keep the numbering and to name them in the refusal; Condition does
  // not evaluate them.
  static const char* const kKeywords[] = {"equal", "not equal", "greater than", "less than", "greater than or equal",
                                          "less than or equal", "null", "not null", "in", "between", "containing",
                                          "like", "starts with", "ends with"};
  const auto it = item.FindMember("condition");
  if (it == item.MemberEnd()) return "equal";
  if (it->value.IsInt()) {
    const int ordinal = it->value.GetInt();
    // An ordinal outside the list becomes a text such as "#14", which matches no operator and so
    // ends in Condition's refusal, as does "?" below.
    return ordinal >= 0 && ordinal < 14 ? kKeywords[ordinal] : "#" + std::to_string(ordinal);
  }
  if (!it->value.IsString()) return "?";
  std::string text = it->value.GetString();
  // The upper-case test keeps the plain keyword "containing", which also starts with "co", from
  // being cut. "coGreaterThan" becomes "greater than": a blank goes before each capital except the
  // first.
  if (text.size() > 2 && text.compare(0, 2, "co") == 0 && std::isupper(static_cast<unsigned char>(text[2]))) {
    std::string words;
    for (size_t i = 2; i < text.size(); ++i) {
      if (std::isupper(static_cast<unsigned char>(text[i])) && i > 2) words += ' ';
      words += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    }
    text = words;
    if (text == "is null") text = "null";
    if (text == "is not null") text = "not null";
  }
  return Lower(text);
}

bool Condition(const JoinedRow& row, const rapidjson::Value& item) {
  if (item.HasMember("hasExists") && item["hasExists"].IsTrue()) throw Refusal{"sub-queries are not evaluated"};
  const std::string table = Member(item, "table"), field = Member(item, "field");
  const std::string op = OperatorOf(item);
  if (op == "(" || op == ")" || Array(item, "where") || Array(item, "items"))
    throw Refusal{"brackets are not evaluated"};
  const std::optional<std::string> left = Column(row, table.empty() ? field : table + "." + field);
  const auto valueIt = item.FindMember("value");
  std::string right = valueIt != item.MemberEnd() ? CompactJson(valueIt->value) : std::string("null");
  const auto flags = item.FindMember("flags");
  // The flags are searched as JSON text, so a single string and an array of names both work.
  const bool byField = flags != item.MemberEnd() && CompactJson(flags->value).find("Field") != std::string::npos;
  const bool caseIns =
      flags != item.MemberEnd() && CompactJson(flags->value).find("CaseInsensitive") != std::string::npos;
  // With the flag, "value" holds a column reference; a column that the row lacks counts as null.
  if (byField) right = Column(row, Text(right)).value_or("null");
  if (op == "null") return IsNull(left);
  if (op == "not null") return !IsNull(left);
  // The null tests must come before this line. A left side without a value fails every remaining
  // operator, "not equal" included.
  if (IsNull(left)) return false;
  std::string l = Text(*left), r = Text(right);
  if (caseIns) {
    l = Lower(l);
    r = Lower(r);
  }
  // Ignoring case means comparing as text, so 1 and 1.0 are equal without the flag but differ with
  // it.
  if (op == "equal") return caseIns ? l == r : Compare(*left, right) == 0;
  if (op == "not equal") return caseIns ? l != r : Compare(*left, right) != 0;
  if (op == "greater than") return Compare(*left, right) > 0;
  if (op == "less than") return Compare(*left, right) < 0;
  if (op == "greater than or equal") return Compare(*left, right) >= 0;
  if (op == "less than or equal") return Compare(*left, right) <= 0;
  if (op == "containing") return l.find(r) != std::string::npos;
  if (op == "starts with") return l.rfind(r, 0) == 0;
  // The size test has to come first: with a longer right side the unsigned subtraction would wrap
  // and compare would throw.
  if (op == "ends with") return l.size() >= r.size() && l.compare(l.size() - r.size(), r.size(), r) == 0;
  if (op == "like") return LikeMatch(l, r);
  throw Refusal{"the condition \"" + op + "\" is not evaluated"};
}

// Binds apply strictly from left to right without precedence: "a or b and c" means "(a or b) and
// c". The first item's bind counts only when it is "not", and an unknown bind counts as "and".
bool Where(const JoinedRow& row, const rapidjson::Value* items) {
  if (!items) return true;
  bool result = true;
  bool first = true;
  for (const auto& item : items->GetArray()) {
    const std::string bind = Lower(Member(item, "bind"));
    // Evaluated before the bind is looked at, so an unsupported item is refused even when the
    // result is already settled.
    const bool value = Condition(row, item);
    if (first) {
      result = bind == "not" ? !value : value;
      first = false;
    } else if (bind == "or") {
      result = result || value;
    } else if (bind == "or not") {
      result = result || !value;
    } else if (bind == "and not" || bind == "not") {
      result = result && !value;
    } else {
      result = result && value;
    }
  }
  return result;
}

// The predicates of a join: each "left" = "right" (a column or a quoted literal), all "and".
bool JoinMatches(const JoinedRow& row, const rapidjson::Value* predicates, const std::set<std::string>& known) {
  if (!predicates) return true;
  for (const auto& p : predicates->GetArray()) {
    const std::string left = Member(p, "left"), right = Member(p, "right");
    auto tableOf = [](const std::string& ref) { return ref.substr(0, ref.find('.')); };
    const bool literal = !right.empty() && right.front() == '\'';
    // A predicate on a table that has not been joined counts as met, which is how tables outside
    // the store drop out of a join. A reference without a dot is taken whole as the table name.
    if (!known.count(tableOf(left)) || (!literal && !known.count(tableOf(right)))) continue;
    const auto l = Column(row, left);
    std::optional<std::string> r;
    if (literal)
      r = TestServer::Quote(right.substr(1, right.size() - 2));
    else
      r = Column(row, right);
    // Two missing values do not match each other, as in SQL.
    if (IsNull(l) || IsNull(r) || Compare(*l, *r) != 0) return false;
  }
  return true;
}

JoinedRow Prefixed(const std::string& name, const StoredRow& row) {
  JoinedRow joined;
  for (const auto& [field, value] : row) joined[name + "." + field] = value;
  return joined;
}

StoreAnswer Select(const RequestRecord& request, RecordStore& records) {
  const std::string* text = Param(request, "select");
  if (!text) return StoreError("The query is missing");
  rapidjson::Document query;
  query.Parse(text->data(), text->size());
  if (query.HasParseError() || !query.IsObject()) return StoreError("The query is not a JSON object");
  if (Array(query, "group") && !query["group"].Empty()) return StoreError("Grouped queries are not evaluated");
  const rapidjson::Value* froms = Array(query, "from");
  if (!froms || froms->Empty()) return StoreError("The query names no table");
  try {
    // Starts with one empty row so that the first table has something to join to; an empty list
    // would keep the result empty throughout.
    std::vector<JoinedRow> rows = {JoinedRow{}};
    std::set<std::string> known;
    // Stored rows may differ in their fields, so the columns of "*" are the union over the table's
    // rows, in order of first appearance.
    std::map<std::string, std::vector<std::string>> tableFields;  // by name: every field seen, in order
    for (const auto& from : froms->GetArray()) {
      const std::string table = Member(from, "table"), alias = Member(from, "alias");
      const std::vector<StoredRow> stored = records.Rows(table);
      // A skipped table stays out of `known`, so predicates naming it count as met and the rows so
      // far are kept. The first table is not skipped: without rows it normally leaves an empty
      // result.
      if (stored.empty() && froms->GetArray().Begin() != &from) continue;  // not a class of the store
      const std::string name = alias.empty() ? table : alias;
      known.insert(name);
      for (const StoredRow& row : stored)
        for (const auto& [field, value] : row) {
          auto& fields = tableFields[name];
          if (std::find(fields.begin(), fields.end(), field) == fields.end()) fields.push_back(field);
        }
      const bool leftOuter = Lower(Member(from, "joinType")).find("left") != std::string::npos;
      std::vector<JoinedRow> next;
      for (const JoinedRow& row : rows) {
        bool matched = false;
        for (const StoredRow& candidate : stored) {
          JoinedRow joined = row;
          for (auto& [key, value] : Prefixed(name, candidate)) joined[key] = value;
          if (!JoinMatches(joined, Array(from, "joinOn"), known)) continue;
          matched = true;
          next.push_back(std::move(joined));
        }
        // The kept row has no keys for this table, so its columns read as null later on.
        if (!matched && leftOuter) next.push_back(row);
      }
      rows = std::move(next);
    }
    // Filtering waits until all tables are joined, so a condition can name any of them and also
    // sees the unmatched rows of a left outer join.
    std::erase_if(rows, [&](const JoinedRow& row) { return !Where(row, Array(query, "where")); });
    if (const rapidjson::Value* order = Array(query, "order")) {
      std::vector<std::pair<std::string, bool>> keys;
      for (const auto& item : order->GetArray())
        keys.emplace_back(Member(item, "field"), Lower(Member(item, "sort")) == "desc");
      // The stable sort leaves rows with equal keys in join order, which follows the record IDs of
      // the tables in "from" order.
      std::stable_sort(rows.begin(), rows.end(), [&](const JoinedRow& a, const JoinedRow& b) {
        for (const auto& [field, desc] : keys) {
          const int c = Compare(Column(a, field).value_or("null"), Column(b, field).value_or("null"));
          if (c != 0) return desc ? c > 0 : c < 0;
        }
        return false;
      });
    }
    // The columns of the answer.
    std::vector<std::pair<std::string, std::string>> columns;  // output name, column reference
    if (const rapidjson::Value* fields = Array(query, "fields")) {
      for (const auto& f : fields->GetArray()) {
        if (!Member(f, "aggr").empty()) return StoreError("Aggregates are not evaluated");
        const std::string table = Member(f, "table"), name = Member(f, "name"), alias = Member(f, "alias");
        if (name == "*") {
          // The table must be given by its alias if it has one. An unknown or empty name finds no
          // fields and adds no columns.
          for (const std::string& field : tableFields[table]) columns.emplace_back(field, table + "." + field);
          continue;
        }
        columns.emplace_back(alias.empty() ? name : alias, table.empty() ? name : table + "." + name);
      }
    }
    // Without columns the answer has all fields of the first table; a lone "*" with no table ends
    // up here too.
    if (columns.empty()) {
      const std::string root = Member((*froms)[0], "alias").empty() ? Member((*froms)[0], "table")
                                                                      : Member((*froms)[0], "alias");
      for (const std::string& field : tableFields[root]) columns.emplace_back(field, root + "." + field);
    }
    std::vector<StoredRow> answer;
    for (const JoinedRow& row : rows) {
      StoredRow out;
      for (const auto& [name, ref] : columns) out.emplace_back(name, Column(row, ref).value_or("null"));
      // Compares whole output rows and keeps the first, so the sort order survives. It runs before
      // the cut below, so "offset" and "limit" count distinct rows.
      if (query.HasMember("distinct") && query["distinct"].IsTrue() &&
          std::find(answer.begin(), answer.end(), out) != answer.end())
        continue;
      answer.push_back(std::move(out));
    }
    const int offset = query.HasMember("offset") && query["offset"].IsInt() ? query["offset"].GetInt() : 0;
    const int limit = query.HasMember("limit") && query["limit"].IsInt() ? query["limit"].GetInt() : 0;
    // The offset goes first: of 5 rows, offset 1 and limit 2 leave the second and third. The min
    // lets an offset past the end empty the answer; zero or negative numbers change nothing.
    if (offset > 0) answer.erase(answer.begin(), answer.begin() + std::min<size_t>(answer.size(), offset));
    if (limit > 0 && answer.size() > static_cast<size_t>(limit)) answer.resize(static_cast<size_t>(limit));
    StoreAnswer reply;
    reply.frames.push_back(records.Encode(answer));
    return reply;
  } catch (const Refusal& refusal) {
    return StoreError("The test server cannot evaluate the query: " + refusal.message);
  }
}

// "select <columns or *> from <class>", words without regard to case.
StoreAnswer RunSQL(const RequestRecord& request, RecordStore& records) {
  std::istringstream words(TextParam(request, "sql"));
  std::string word;
  std::vector<std::string> parts;
  while (words >> word) parts.push_back(word);
  const auto from = std::find_if(parts.begin(), parts.end(), [](const std::string& w) { return Lower(w) == "from"; });
  // The test for a missing "from" must precede the one that steps two past it. Exactly one word
  // may follow "from", so a "where" is refused.
  if (parts.size() < 4 || Lower(parts[0]) != "select" || from == parts.end() || from + 2 != parts.end())
    return StoreError("The test server runs only \"select <columns> from <class>\"");
  std::string list;
  // Joining the words drops the blanks around commas: "ID , NAME" becomes "ID,NAME".
  for (auto it = parts.begin() + 1; it != from; ++it) list += *it;
  std::vector<std::string> names;
  // For "ID,NAME" the comma is at 2, then the end at 7 stands in for one, and start becomes 8,
  // which stops the loop. Empty names between commas are skipped.
  for (size_t start = 0; start <= list.size();) {
    const size_t comma = std::min(list.find(',', start), list.size());
    if (comma > start) names.push_back(list.substr(start, comma - start));
    start = comma + 1;
  }
  std::vector<StoredRow> answer;
  // The keywords ignore case, but class and column names must match exactly; an unknown class
  // gives an empty answer.
  for (const StoredRow& row : records.Rows(*(from + 1))) {
    if (names.size() == 1 && names[0] == "*") {
      // "*" passes rows on as stored, so they may differ in their fields, while named columns are
      // filled up with null.
      answer.push_back(row);
      continue;
    }
    StoredRow out;
    for (const std::string& name : names) {
      const std::string value = RowField(row, name);
      out.emplace_back(name, value.empty() ? std::string("null") : value);
    }
    answer.push_back(std::move(out));
  }
  StoreAnswer reply;
  reply.frames.push_back(records.Encode(answer));
  return reply;
}

}  // namespace

bool QueryStore::Serves(const RequestRecord& request) const {
  return request.path == "/record/query/select" || request.path == "/record/query/runsql";
}

StoreAnswer QueryStore::Answer(const RequestRecord& request, const StoreContext& context) {
  RecordStore& records = context.stores.Get<RecordStore>();
  // Checked before the query is read, so a refused transaction is reported even if the query is
  // malformed too.
  if (auto refused = records.CheckTransaction(request.tid)) return *refused;
  return request.path == "/record/query/select" ? Select(request, records) : RunSQL(request, records);
}

}  // namespace velmoran::testserver
