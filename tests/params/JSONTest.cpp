/*
 * Checks the JSON text that IParam::GetJSON writes, byte for byte. Each case holds an initialiser,
 * an index and the expected text; one parameterised test runs the initialiser on a fresh IParam,
 * asks for its JSON and compares the strings. Key order, spacing and number format are therefore
 * part of the contract, and a change to them fails here.
 */
#include <IParam.h>
#include <ShapeExp.h>
#include <ShapePowCurve.h>

#include "CaseName.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace
{
struct JSONCase
{
  const char* what;
  friend void PrintTo(const JSONCase& c, std::ostream* os) { *os << c.what; }
  std::function<void(IParam&)> init;
  // Handed to GetJSON and expected back as the id, since the initialisers do not tell the
  // parameter its index.
  int index;
  const char* json;
};

class JSONDescription : public testing::TestWithParam<JSONCase>
{
};

TEST_P(JSONDescription, IsByteExact)
{
  const JSONCase& c = GetParam();
  SCOPED_TRACE(c.what);
  IParam param;
  c.init(param);
  // The buffer already holds a bracket, so the comparison also proves that GetJSON appends and
  // does not overwrite.
  TextBuffer json("[");
  param.GetJSON(json, c.index);
  EXPECT_EQ(json.Str(), std::string("[") + c.json);
}

// The parameter that was never initialised has no type key, unlike the others. The default is
// written as given: Drive passes -0.25 for a range of 0 to 1 and still shows -0.250000.
INSTANTIATE_TEST_SUITE_P(
    Parameters, JSONDescription,
    testing::Values(
        JSONCase{"volume", [](IParam& p) { p.InitDouble("Volume", 100, 0, 100, 0.1, "%"); }, 4,
                 R"({"id":4, "name":"Volume", "type":"float", "min":0.000000, "max":100.000000, )"
                 R"("default":100.000000, "display_type":0, "rate":"control"})"},
        JSONCase{"never initialised", [](IParam&) {}, 0,
                 R"({"id":0, "name":"", "min":0.000000, "max":1.000000, "default":0.000000, )"
                 R"("display_type":0, "rate":"control"})"},
        JSONCase{"bool", [](IParam& p) { p.InitBool("Bypass", true); }, 12,
                 R"({"id":12, "name":"Bypass", "type":"bool", "min":0.000000, "max":1.000000, )"
                 R"("default":1.000000, "display_type":0, "rate":"control"})"},
        JSONCase{"int", [](IParam& p) { p.InitInt("Voices", 4, -2, 8); }, 1,
                 R"({"id":1, "name":"Voices", "type":"int", "min":-2.000000, "max":8.000000, )"
                 R"("default":4.000000, "display_type":0, "rate":"control"})"},
        JSONCase{"enum",
                 [](IParam& p) {
                   // Three texts give the values 0 to 2, hence the maximum of 2.000000.
                   p.InitEnum("Mode", 1, {"a", "b", "c"});
                 },
                 2,
                 R"({"id":2, "name":"Mode", "type":"enum", "min":0.000000, "max":2.000000, )"
                 R"("default":1.000000, "display_type":0, "rate":"control"})"},
        JSONCase{
            "frequency", [](IParam& p) { p.InitFrequency("Cutoff", 1000.5, 20, 20000, 0.5); }, 3,
            R"({"id":3, "name":"Cutoff", "type":"float", "min":20.000000, )"
            R"("max":20000.000000, "default":1000.500000, "display_type":1, "rate":"control"})"},
        JSONCase{"power curve and unclamped default",
                 [](IParam& p)
                 { p.InitDouble("Drive", -0.25, 0, 1, 0.01, "", 0, "", ShapePowCurve{3}); },
                 7,
                 R"({"id":7, "name":"Drive", "type":"float", "min":0.000000, "max":1.000000, )"
                 R"("default":-0.250000, "display_type":6, "rate":"control"})"}),
    CaseName<JSONCase>);
} // namespace
