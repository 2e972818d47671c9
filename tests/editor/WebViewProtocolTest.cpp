/*
 * Checks the text protocol between the web page and the editor delegate in both directions.
 * Incoming JSON goes through OnMessageFromWebView and ends in overridden hooks that write a log;
 * outgoing calls end as script texts collected by a recording web view. Further tests cover what a
 * page load sends, independence from the process locale, key conversion, and exceptions thrown by
 * the plug-in or platform side. Texts are compared exactly, so a change in spacing, precision or
 * key order of a message fails here.
 */
#include "Base64.h"
#include "KeyConversion.h"
#include "RecordingWebView.h"
#include "WebViewEditorDelegate.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <clocale>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
// Records what the incoming messages turn into; each call is one line of the log.
class ProtocolDelegate : public WebViewEditorDelegate
{
public:
  explicit ProtocolDelegate(int nParams) : WebViewEditorDelegate(nParams)
  {
    for (int i = 0; i < nParams; ++i)
      GetParam(i)->InitDouble("Level", 50.0, 0.0, 100.0, 0.1, "%");
    // The recording view writes into this delegate's scripts, so outgoing calls can be read back
    // without a real browser view.
    SetWebViewImpl(std::make_unique<RecordingWebView>(scripts, RecordingWebView::Record::kScripts));
  }

  void BeginInformHostOfParamChangeFromUI(int paramIdx) override
  {
    log.push_back("begin " + std::to_string(paramIdx));
  }
  void EndInformHostOfParamChangeFromUI(int paramIdx) override
  {
    log.push_back("end " + std::to_string(paramIdx));
  }
  // Logs without calling the base class, so an incoming edit leaves the parameter itself
  // unchanged.
  void SendParameterValueFromUI(int paramIdx, double value) override
  {
    TextBuffer line;
    // %g drops trailing zeros, so 0.25 is logged as "0.25". TextBuffer keeps the decimal point
    // under a comma locale, which the locale test relies on.
    line.SetFormatted(64, "value %i %g", paramIdx, value);
    log.push_back(line.Str());
  }
  void SendArbitraryMsgFromUI(int msgTag, int ctrlTag, int dataSize, const void* data) override
  {
    std::string line = "arbitrary " + std::to_string(msgTag) + " " + std::to_string(ctrlTag) + " " +
                       std::to_string(dataSize) + " ";
    // A null pointer is logged as a word, so that no data can be told from data of length zero.
    if (data)
      line.append(static_cast<const char*>(data), static_cast<size_t>(dataSize));
    else
      line += "null";
    log.push_back(line);
  }
  void SendMidiMsgFromUI(const IMidiMsg& msg) override
  {
    log.push_back("midi " + std::to_string(msg.mOffset) + " " + std::to_string(msg.mStatus) + " " +
                  std::to_string(msg.mData1) + " " + std::to_string(msg.mData2));
  }
  bool OnKeyDown(const IKeyPress& key) override
  {
    log.push_back(KeyLine("down", key));
    return true;
  }
  bool OnKeyUp(const IKeyPress& key) override
  {
    log.push_back(KeyLine("up", key));
    return true;
  }

  std::vector<std::string> log;
  std::vector<std::string> scripts;

private:
  // The three last places stand for S, C and A in that order, with "-" for a flag that is off: S
  // and A together give "S-A".
  static std::string KeyLine(const char* kind, const IKeyPress& key)
  {
    return std::string(kind) + " " + std::to_string(key.VK) + " '" + key.utf8 + "' " +
           (key.S ? "S" : "-") + (key.C ? "C" : "-") + (key.A ? "A" : "-");
  }
};

// One incoming text and the complete log it must produce; an empty list means that the message is
// ignored.
struct IncomingCase
{
  const char* text;
  std::vector<std::string> expected;
};

// The cases run with three parameters, so indexes 0 to 2 are valid. Numbers used as an index are
// truncated (2.9 becomes 2) and true counts as 1, but a value must be a real number. A status byte
// keeps its low eight bits: 400 - 256 = 144. Missing or mistyped required fields drop the message,
// whereas unusable "data" still delivers it with null and size 0. Message names are
// case-sensitive, and trailing commas, comments or a missing brace make the whole text invalid.
const IncomingCase kIncoming[] = {
    {R"({"msg":"SPVFUI","paramIdx":2,"value":0.25})", {"value 2 0.25"}},
    {R"({"msg":"SPVFUI","paramIdx":2.9,"value":0.25})", {"value 2 0.25"}},
    {R"({"msg":"SPVFUI","paramIdx":true,"value":1})", {"value 1 1"}},
    {R"({"msg":"SPVFUI","paramIdx":2,"value":true})", {}},
    {R"({"msg":"SPVFUI","paramIdx":2})", {}},
    {R"({"msg":"SPVFUI","paramIdx":3,"value":0.5})", {}},
    {R"({"msg":"SPVFUI","paramIdx":-1,"value":0.5})", {}},
    {R"({"msg":"SPVFUI","paramIdx":1e300,"value":0.5})", {}},
    {R"({"msg":"SPVFUI","paramIdx":"1","value":0.5})", {}},
    {"{\"msg\":\"BPCFUI\",\n \"paramIdx\":0}", {"begin 0"}},
    {R"({"msg":"EPCFUI","paramIdx":1})", {"end 1"}},
    {R"({"msg":"EPCFUI","paramIdx":null})", {}},
    {R"({"msg":"SAMFUI","msgTag":1,"ctrlTag":-1})", {"arbitrary 1 -1 0 null"}},
    {R"({"msg":"SAMFUI","msgTag":1,"ctrlTag":-1,"data":"YWJj"})", {"arbitrary 1 -1 3 abc"}},
    {R"({"msg":"SAMFUI","msgTag":1,"ctrlTag":-1,"data":"YQ=="})", {"arbitrary 1 -1 1 a"}},
    {R"({"msg":"SAMFUI","msgTag":1,"ctrlTag":-1,"data":"="})", {"arbitrary 1 -1 0 null"}},
    {R"({"msg":"SAMFUI","msgTag":1,"ctrlTag":-1,"data":5})", {"arbitrary 1 -1 0 null"}},
    {R"({"msg":"SAMFUI","msgTag":1})", {}},
    {R"({"msg":"SMMFUI","statusByte":144,"dataByte1":60,"dataByte2":100})", {"midi 0 144 60 100"}},
    {R"({"msg":"SMMFUI","statusByte":400,"dataByte1":60,"dataByte2":100})", {"midi 0 144 60 100"}},
    {R"({"msg":"SMMFUI","statusByte":144,"dataByte1":60})", {}},
    {R"({"msg":"SKPFUI","keyCode":101,"utf8":"5","S":false,"C":false,"A":false,"isUp":false})",
     {"down 53 '5' ---"}},
    {R"({"msg":"SKPFUI","keyCode":106,"utf8":"*","S":true,"C":false,"A":true,"isUp":true})",
     {"up 0 '*' S-A"}},
    {R"({"msg":"SKPFUI","keyCode":37,"utf8":"ArrowLeft","S":false,"C":true,"A":false,"isUp":false})",
     {"down 37 '' -C-"}},
    {R"({"msg":"SKPFUI","keyCode":65,"utf8":"a","S":0,"C":false,"A":false,"isUp":false})", {}},
    {R"({"msg":"spvfui","paramIdx":0,"value":0.5})", {}},
    {R"({"paramIdx":0,"value":0.5})", {}},
    {"{}", {}},
    {"[1,2]", {}},
    {"x", {}},
    {"", {}},
    {R"({"msg":"BPCFUI","paramIdx":0,})", {}},
    {R"({"msg":"BPCFUI","paramIdx":0} // comment)", {}},
    {R"({"msg":"BPCFUI","paramIdx":0)", {}},
};

// Adds nothing to the base class; TEST_P needs a fixture type that carries the parameter type.
class IncomingMessage : public testing::TestWithParam<IncomingCase>
{
};
} // namespace

TEST_P(IncomingMessage, BecomesExactlyTheExpectedCalls)
{
  ProtocolDelegate delegate(3);
  // GetParam here is the test's own parameter, not the delegate's method of the same name.
  delegate.OnMessageFromWebView(GetParam().text);
  EXPECT_EQ(delegate.log, GetParam().expected) << GetParam().text;
  // Handling a message must not send anything back to the page.
  EXPECT_TRUE(delegate.scripts.empty());
}

INSTANTIATE_TEST_SUITE_P(WebViewProtocol, IncomingMessage, testing::ValuesIn(kIncoming));

TEST(WebViewProtocol, NullMessageIsIgnored)
{
  ProtocolDelegate delegate(1);
  delegate.OnMessageFromWebView(nullptr);
  EXPECT_TRUE(delegate.log.empty());
}

TEST(WebViewProtocol, OutgoingTextsAreExact)
{
  ProtocolDelegate delegate(5);
  IMidiMsg noteOn;
  noteOn.mStatus = 144;
  noteOn.mData1 = 60;
  // Above the MIDI data range of 0 to 127, to show that the byte is written unsigned and unmasked.
  noteOn.mData2 = 255;

  // The size written by SAMFD is the Base64 length plus one: "abc" becomes the four characters
  // YWJj, hence 5. Without data it is 0. SCMFD writes the raw byte count instead, hence 3 for the
  // same data.
  delegate.SendArbitraryMsgFromDelegate(3, 3, "abc");
  delegate.SendArbitraryMsgFromDelegate(3, 0, nullptr);
  delegate.SendControlMsgFromDelegate(7, 2, 3, "abc");
  delegate.SendControlMsgFromDelegate(7, 2, 0, nullptr);
  // A plain value is normalised before it is sent: 50 in the range 0 to 100 becomes 0.500000.
  delegate.SendParameterValueFromDelegate(4, 50.0, false);
  delegate.SendParameterValueFromDelegate(4, 0.123456789, true);
  // Index 5 is just past the five parameters and yields no script, so nine calls leave eight
  // texts.
  delegate.SendParameterValueFromDelegate(5, 0.5, true);
  delegate.SendControlValueFromDelegate(9, 0.25);
  delegate.SendMidiMsgFromDelegate(noteOn);

  EXPECT_EQ(
      delegate.scripts,
      (std::vector<std::string>{"SAMFD(3, 5, 'YWJj')", "SAMFD(3, 0, '')", "SCMFD(7, 2, 3, 'YWJj')",
                                "SCMFD(7, 2, 0, '')", "SPVFD(4, 0.500000)", "SPVFD(4, 0.123457)",
                                "SCVFD(9, 0.250000)", "SMMFD(144, 60, 255)"}));
}

TEST(WebViewProtocol, OutgoingNumbersIgnoreTheProcessLocale)
{
  const char* previous = std::setlocale(LC_ALL, nullptr);
  // Copied, because the next setlocale call may overwrite the returned string.
  const std::string saved = previous ? previous : "C";
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
  {
    // Where the variable is set, a missing locale counts as a failure, so the test cannot be
    // skipped unnoticed.
    if (std::getenv("BRACKLE_REQUIRE_LOCALE")) FAIL() << "de_DE.UTF-8 is not installed";
    GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  }
  ProtocolDelegate delegate(1);
  delegate.SendParameterValueFromDelegate(0, 25.0, false);
  // The reading direction is tested under the same locale: a parser that expected a comma would
  // stop at the point in 0.75.
  delegate.OnMessageFromWebView(R"({"msg":"SPVFUI","paramIdx":0,"value":0.75})");
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(delegate.scripts, (std::vector<std::string>{"SPVFD(0, 0.250000)"}));
  EXPECT_EQ(delegate.log, (std::vector<std::string>{"value 0 0.75"}));
}

TEST(WebViewProtocol, ScriptsAreCutAtTheLimit)
{
  ProtocolDelegate delegate(0);
  // The product's longest reply fits: 2052 bytes give 2754 characters.
  const std::vector<char> trace(2052, 'x');
  delegate.SendArbitraryMsgFromDelegate(2, 2052, trace.data());
  ASSERT_EQ(delegate.scripts.size(), 1u);
  // 2052 bytes are 684 groups of three, so 2736 Base64 characters; 16 characters before them and 2
  // after make 2754. The size field is 2736 + 1 = 2737.
  EXPECT_EQ(delegate.scripts[0].size(), 2754u);
  EXPECT_EQ(delegate.scripts[0].rfind("SAMFD(2, 2737, '", 0), 0u);

  const std::vector<char> large(7000, 'y');
  // 7000 bytes would need 9336 Base64 characters. The script is still sent, but cut to exactly the
  // maximum length.
  delegate.SendArbitraryMsgFromDelegate(2, 7000, large.data());
  ASSERT_EQ(delegate.scripts.size(), 2u);
  EXPECT_EQ(delegate.scripts[1].size(), static_cast<size_t>(delegate.GetMaxScriptLength()));
}

TEST(WebViewProtocol, PageLoadSendsTheDescriptionsThenEveryValue)
{
  ProtocolDelegate delegate(2);
  delegate.GetParam(1)->Set(25.0);
  delegate.OnWebContentLoaded();
  // One script for the parameter document and one for each of the two values.
  ASSERT_EQ(delegate.scripts.size(), 3u);

  // nlohmann's default object type sorts its keys, so the document has one fixed text and can be
  // compared as a whole.
  const std::string expectedDocument =
      R"({"id":"params","params":[)"
      R"({"default":50.0,"display_type":0,"id":0,"max":100.0,"min":0.0,"name":"Level","rate":"control","type":"float"},)"
      R"({"default":50.0,"display_type":0,"id":1,"max":100.0,"min":0.0,"name":"Level","rate":"control","type":"float"}]})";
  TextBuffer base64;
  Base64Encode(reinterpret_cast<const uint8_t*>(expectedDocument.data()),
               static_cast<int>(expectedDocument.size()), base64);
  EXPECT_EQ(delegate.scripts[0],
            "SAMFD(-1, " + std::to_string(base64.GetLength() + 1) + ", '" + base64.Str() + "')");
  EXPECT_EQ(delegate.scripts[1], "SPVFD(0, 0.500000)");
  // The value set before the load is sent, not the default: 25 of 100 is 0.250000.
  EXPECT_EQ(delegate.scripts[2], "SPVFD(1, 0.250000)");
}

// The page about to load gets, as one script, exactly what its load will send: the
// parameter document and every current value; nothing when that would not fit one script.
TEST(WebViewProtocol, PageStartScriptIsWhatTheLoadSendsInOne)
{
  ProtocolDelegate delegate(2);
  delegate.GetParam(1)->Set(25.0);
  TextBuffer start;
  delegate.GetPageStartScript(start);
  delegate.OnWebContentLoaded();
  ASSERT_EQ(delegate.scripts.size(), 3u);
  // The separator stands between the scripts but not after the last one.
  EXPECT_EQ(start.Str(),
            delegate.scripts[0] + ";\n" + delegate.scripts[1] + ";\n" + delegate.scripts[2]);

  ProtocolDelegate many(200);
  // The buffer still holds the script of the first delegate, so length 0 also shows that it is
  // cleared when the content does not fit.
  many.GetPageStartScript(start);
  EXPECT_EQ(start.GetLength(), 0);
  many.OnWebContentLoaded();
  // One document script plus 200 values.
  EXPECT_EQ(many.scripts.size(), 201u) << "the load still sends everything";
}

TEST(WebViewProtocol, DocumentThatIsNotUTF8IsNotSent)
{
  ProtocolDelegate delegate(0);
  nlohmann::json document;
  // The bytes 0xff and 0xfe occur nowhere in valid UTF-8, and by default nlohmann's dump throws on
  // such a string. The exception must not reach the caller.
  document["name"] = std::string("\xff\xfe");
  delegate.SendJSONFromDelegate(document);
  EXPECT_TRUE(delegate.scripts.empty());
}

TEST(KeyConversion, DOMKeyCodesMapToVirtualKeys)
{
  struct Case
  {
    unsigned code;
    int vk;
  };
  // The codes sit at the edges of the accepted ranges and just outside them. Digits, letters and
  // function keys map to themselves, while the keypad digits 96 to 105 are lowered by 48 to the
  // plain digits 48 to 57. Codes without a counterpart give 0, up to the largest unsigned value.
  const Case cases[] = {{0, 0},   {7, 0},   {8, 8},     {9, 9},     {10, 0},  {13, 13},
                        {16, 16}, {20, 20}, {21, 0},    {27, 27},   {32, 32}, {40, 40},
                        {41, 0},  {45, 45}, {46, 46},   {47, 0},    {48, 48}, {57, 57},
                        {64, 0},  {65, 65}, {90, 90},   {91, 0},    {96, 48}, {105, 57},
                        {106, 0}, {111, 0}, {112, 112}, {123, 123}, {124, 0}, {4294967295u, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(DOMKeyToVirtualKey(c.code), c.vk) << c.code;
}

TEST(KeyConversion, TextIsKeptOnlyWhenItIsOneCharacter)
{
  struct Case
  {
    const char* utf8;
    const char* kept;
  };
  // One character may take one to four bytes: the four-byte symbol is kept, but two of them are
  // rejected, as is the key name "Enter". A lone lead byte such as 0xc3 is incomplete and is
  // rejected too.
  const Case cases[] = {{"a", "a"},
                        {"", ""},
                        {"Enter", ""},
                        {"\xc3\xa4", "\xc3\xa4"},
                        {"\xe2\x82\xac", "\xe2\x82\xac"},
                        {"\xf0\x9f\x8e\xb9", "\xf0\x9f\x8e\xb9"},
                        {"\xf0\x9f\x8e\xb9\xf0\x9f\x8e\xb9", ""},
                        {"\xc3", ""}};
  for (const Case& c : cases)
  {
    // C differs from its neighbours S and A, so flags passed on in a shifted order would show.
    const IKeyPress key = ConvertToIKeyPress(65, c.utf8, true, false, true);
    EXPECT_STREQ(key.utf8, c.kept) << c.utf8;
    EXPECT_EQ(key.VK, 65);
    EXPECT_TRUE(key.S);
    EXPECT_FALSE(key.C);
    EXPECT_TRUE(key.A);
  }
}

namespace
{
// Every host- and page-facing entry of the delegate, with the plug-in side failing.
class FailingDelegate : public WebViewEditorDelegate
{
public:
  FailingDelegate() : WebViewEditorDelegate(1)
  {
    GetParam(0)->InitDouble("Level", 50.0, 0.0, 100.0, 0.1, "%");
    mEditorInit = [this]
    {
      // Counted before the throw, so failed attempts are included.
      ++initRuns;
      if (initFails) throw std::runtime_error("editor init fails");
    };
  }
  void BeginInformHostOfParamChangeFromUI(int) override { throw std::bad_alloc(); }
  // An int does not derive from std::exception, so a handler for that type alone would let it
  // through.
  void EndInformHostOfParamChangeFromUI(int) override { throw 1; }
  void SendParameterValueFromUI(int, double) override { throw std::runtime_error("host"); }
  bool EditorResizeFromUI(int, int, bool) override { throw std::runtime_error("resize"); }
  bool OnMessage(int, int, int, const void*) override { throw std::runtime_error("message"); }

  bool initFails = true;
  int initRuns = 0;
};

// The platform half failing in every call that can reach it from the host or the page.
class FailingWebView : public NullWebView
{
public:
  void EvaluateJavaScript(const char*, WebViewCompletion) override { throw std::bad_alloc(); }
  void CloseWebView() override { throw std::runtime_error("close"); }
  // Again not a std::exception, here from the platform side.
  void SetWebViewBounds(float, float, float, float, float) override { throw 2; }
};
} // namespace

TEST(WebViewProtocol, FailuresNeverLeaveTheDelegate)
{
  FailingDelegate delegate;
  EXPECT_EQ(delegate.OpenWindow(nullptr), nullptr);
  // Shows that the null result came from an initialiser that really ran.
  EXPECT_GE(delegate.initRuns, 1);
  delegate.initFails = false;
  // The failed attempt must leave no state behind that blocks the next one.
  EXPECT_NE(delegate.OpenWindow(nullptr), nullptr) << "a later attempt still opens";

  // Replaced after the successful open, so the calls below meet a platform side that throws.
  delegate.SetWebViewImpl(std::make_unique<FailingWebView>());
  for (const char* message :
       {R"({"msg":"BPCFUI","paramIdx":0})", R"({"msg":"SPVFUI","paramIdx":0,"value":0.5})",
        R"({"msg":"EPCFUI","paramIdx":0})", R"({"msg":"SAMFUI","msgTag":1,"ctrlTag":0})"})
    EXPECT_NO_THROW(delegate.OnMessageFromWebView(message)) << message;
  EXPECT_NO_THROW(delegate.OnWebContentLoaded());
  EXPECT_NO_THROW(delegate.OnParentWindowResize(300, 200));
  // Closing comes last because the calls before it need the open editor.
  EXPECT_NO_THROW(delegate.CloseWindow());
}

TEST(WebViewProtocol, DescriptionDocumentIgnoresTheProcessLocale)
{
  // Builds a new delegate on each call, so the whole document is made under the locale in force at
  // that moment. The empty string stands for "nothing sent" and avoids reading a missing first
  // script.
  const auto document = []
  {
    ProtocolDelegate delegate(1);
    // The three numbers have fractions, so a decimal comma would show in each, and they are exact
    // in binary, so their decimal text is short and fixed.
    delegate.GetParam(0)->InitDouble("Depth", 2.25, -0.5, 12.75, 0.01, "dB");
    delegate.OnWebContentLoaded();
    return delegate.scripts.empty() ? std::string() : delegate.scripts[0];
  };
  // Taken before the locale is switched, as the reference for the second run.
  const std::string plain = document();
  const char* previous = std::setlocale(LC_ALL, nullptr);
  const std::string saved = previous ? previous : "C";
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
  {
    if (std::getenv("BRACKLE_REQUIRE_LOCALE")) FAIL() << "de_DE.UTF-8 is not installed";
    GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  }
  const std::string german = document();
  std::setlocale(LC_ALL, saved.c_str());

  const std::string expected =
      R"({"id":"params","params":[{"default":2.25,"display_type":0,"id":0,"max":12.75,)"
      R"("min":-0.5,"name":"Depth","rate":"control","type":"float"}]})";
  TextBuffer base64;
  Base64Encode(reinterpret_cast<const uint8_t*>(expected.data()), static_cast<int>(expected.size()),
               base64);
  // Checked against the literal document as well, since two equal but wrong results would pass the
  // comparison below.
  EXPECT_EQ(plain,
            "SAMFD(-1, " + std::to_string(base64.GetLength() + 1) + ", '" + base64.Str() + "')");
  EXPECT_EQ(german, plain);
}
