/*
 * Checks the default behaviour of the editor delegate through a subclass that turns hook calls
 * into log lines. A test triggers one operation and compares the whole log, so missing, extra and
 * reordered calls all show. The resize tests look at the returned sizes and stored limits instead.
 */
#include "IEditorDelegate.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// Records every hook call so the tests can check order and arguments.
class RecordingDelegate : public IEditorDelegate
{
public:
  explicit RecordingDelegate(int nParams) : IEditorDelegate(nParams)
  {
    // The default of 25 in the range 0 to 100 is 0.25 when normalised, which the "send" lines
    // show.
    for (int i = 0; i < nParams; ++i)
      GetParam(i)->InitDouble("p", 25.0, 0.0, 100.0, 0.1);
    // The order is minimum and maximum width, then minimum and maximum height.
    SetSizeConstraints(341, 3072, 209, 1881);
  }

  void BeginInformHostOfParamChangeFromUI(int) override {}
  void EndInformHostOfParamChangeFromUI(int) override {}
  void OnParamChange(int paramIdx, EParamSource source, int offset) override
  {
    log.push_back("change " + std::to_string(paramIdx) + " " + std::to_string(source) + " " +
                  std::to_string(offset));
  }
  void OnParamChangeUI(int paramIdx, EParamSource source) override
  {
    log.push_back("changeUI " + std::to_string(paramIdx) + " " + std::to_string(source));
  }
  void SendParameterValueFromDelegate(int paramIdx, double value, bool normalized) override
  {
    // std::to_string prints six decimals, hence "0.250000"; the last letter tells normalised (n)
    // from plain (p) values.
    log.push_back("send " + std::to_string(paramIdx) + " " + std::to_string(value) + " " +
                  (normalized ? "n" : "p"));
  }
  bool OnMessage(int msgTag, int ctrlTag, int dataSize, const void*) override
  {
    log.push_back("msg " + std::to_string(msgTag) + " " + std::to_string(ctrlTag) + " " +
                  std::to_string(dataSize));
    return true;
  }

  std::vector<std::string> log;
};
} // namespace

TEST(EditorDelegate, EmptyListSendsNothing)
{
  RecordingDelegate delegate(0);
  delegate.OnUIOpen();
  delegate.OnRestoreState();
  delegate.OnParamReset(kParamSourcePreset);
  EXPECT_TRUE(delegate.log.empty());
  EXPECT_EQ(delegate.GetParam(0), nullptr);
}

TEST(EditorDelegate, UIOpenAndRestoreStateSendEveryNormalisedValueInOrder)
{
  RecordingDelegate delegate(3);
  delegate.GetParam(1)->Set(50.0);
  delegate.OnUIOpen();
  // Copied, because the log is cleared before the second run is compared with it.
  const auto opened = delegate.log;
  EXPECT_EQ(opened, (std::vector<std::string>{"send 0 0.250000 n", "send 1 0.500000 n",
                                              "send 2 0.250000 n"}));
  delegate.log.clear();
  delegate.OnRestoreState();
  EXPECT_EQ(delegate.log, opened);
}

TEST(EditorDelegate, ParamResetAnnouncesEachParameterWithoutOffset)
{
  RecordingDelegate delegate(2);
  delegate.OnParamReset(kParamSourcePreset);
  // The 2 is the numeric value of kParamSourcePreset, and -1 stands in place of a sample offset.
  EXPECT_EQ(delegate.log, (std::vector<std::string>{"change 0 2 -1", "changeUI 0 2",
                                                    "change 1 2 -1", "changeUI 1 2"}));
}

TEST(EditorDelegate, DefaultMessageRoutesSwapTagsAndMarkArbitraryMessages)
{
  RecordingDelegate delegate(0);
  // The control tag comes first here but second in OnMessage, so (7, 2) arrives as "2 7". The
  // arbitrary message has no control and arrives with control tag -1.
  delegate.SendControlMsgFromDelegate(7, 2, 3, "abc");
  delegate.SendArbitraryMsgFromDelegate(5, 0, nullptr);
  EXPECT_EQ(delegate.log, (std::vector<std::string>{"msg 2 7 3", "msg 5 -1 0"}));
}

TEST(EditorDelegate, DefaultEditFromUISetsValueAndNotifiesUI)
{
  RecordingDelegate delegate(1);
  // 0.4 of the range 0 to 100 is the plain value 40. OnParamChange is not called on this path, so
  // the log holds just the UI line.
  delegate.SendParameterValueFromUI(0, 0.4);
  EXPECT_DOUBLE_EQ(delegate.GetParam(0)->Value(), 40.0);
  EXPECT_EQ(delegate.log, (std::vector<std::string>{"changeUI 0 3"}));
  delegate.SendParameterValueFromUI(5, 0.4); // outside the list: ignored
  EXPECT_EQ(delegate.log.size(), 1u);
}

TEST(EditorDelegate, ConstrainEditorResize)
{
  struct Case
  {
    int w, h, expectW, expectH;
    bool unchanged;
  };
  // The limits are inclusive, and width and height are clamped separately: 200x700 becomes
  // 341x700, while 5000x100 becomes 3072x209. The result is true when neither had to change.
  const Case cases[] = {
      {1024, 627, 1024, 627, true},
      {200, 700, 341, 700, false},
      {5000, 100, 3072, 209, false},
      {341, 1881, 341, 1881, true},
  };
  RecordingDelegate delegate(0);
  for (const auto& c : cases)
  {
    int w = c.w, h = c.h;
    EXPECT_EQ(delegate.ConstrainEditorResize(w, h), c.unchanged) << c.w << "x" << c.h;
    EXPECT_EQ(w, c.expectW);
    EXPECT_EQ(h, c.expectH);
  }
}

TEST(EditorDelegate, SizeConstraintsAreStoredInAscendingOrder)
{
  RecordingDelegate delegate(0);
  // Both pairs are given in descending order and must come out swapped, each within its own
  // dimension.
  delegate.SetSizeConstraints(500, 400, 300, 200);
  EXPECT_EQ(delegate.GetMinWidth(), 400);
  EXPECT_EQ(delegate.GetMaxWidth(), 500);
  EXPECT_EQ(delegate.GetMinHeight(), 200);
  EXPECT_EQ(delegate.GetMaxHeight(), 300);
}
