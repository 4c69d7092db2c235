/*
 * Checks how secret values are found and hidden in JSON texts: one function judges a parameter by
 * its name, the other replaces the values of such parameters by "***" and leaves the rest of the
 * text as it was. Both tests run through a table of cases and print the case's name on a failure.
 */
#include "communication/secret_parameters.h"

#include <gtest/gtest.h>

#include <string>

using namespace velmoran;

namespace {

// Letter case does not count, and words such as password or token are found inside longer names.
// "sid" counts only as the whole name: "sidebar" and "inside" contain it and stay readable.
TEST(SecretParametersTest, NamesThatCarrySecrets) {
  struct Case {
    const char* name;
    bool secret;
  };
  const Case cases[] = {
      {"PWD", true},        {"password", true}, {"newPassWord", true}, {"sessionToken", true},
      {"clientSecret", true}, {"sid", true},    {"SID", true},         {"NAME", false},
      {"sidebar", false},   {"inside", false},  {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSecretParameterName(c.name), c.secret) << c.name;
}

TEST(SecretParametersTest, MasksTheValuesOfSecretParametersAtAnyDepth) {
  struct Case {
    const char* name;
    std::string json, masked;
  };
  // Masking goes by an object's "name" and "value" pair, in either order, so a plain "sid":1001
  // member stays. Numbers must keep their spelling: 18446744073709551615 would be rounded if it
  // passed through a double. Input that cannot be parsed, cut off or nested 600 deep, gives the
  // empty text instead of coming back unmasked.
  const Case cases[] = {
      {"a request's password",
       R"({"cid":5,"request":"/login","params":[{"name":"NAME","value":"root"},{"name":"PWD","value":"s3cret"}]})",
       R"({"cid":5,"request":"/login","params":[{"name":"NAME","value":"root"},{"name":"PWD","value":"***"}]})"},
      {"value before name, any value type",
       R"({"results":[{"value":{"a":[1,2]},"kind":"x","name":"token"},{"value":12,"name":"sid"}]})",
       R"({"results":[{"value":"***","kind":"x","name":"token"},{"value":"***","name":"sid"}]})"},
      {"a parameter list inside a value",
       R"({"params":[{"name":"user","value":{"params":[{"name":"password","value":"p"}]}}]})",
       R"({"params":[{"name":"user","value":{"params":[{"name":"password","value":"***"}]}}]})"},
      {"the connection ids and numbers stay as written",
       R"({"time":46000.25,"sid":1001,"big":18446744073709551615,"e":1E20})",
       R"({"time":46000.25,"sid":1001,"big":18446744073709551615,"e":1E20})"},
      {"a name that is not text masks nothing", R"([{"name":5,"value":"x"},{"name":null,"value":"y"}])",
       R"([{"name":5,"value":"x"},{"name":null,"value":"y"}])"},
      {"not JSON gives nothing", R"({"params":[{"name":"PWD","value":"s3cret")", ""},
      {"too deep gives nothing", std::string(600, '[') + std::string(600, ']'), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(MaskSecretParameters(c.json), c.masked) << c.name;
}

}  // namespace
