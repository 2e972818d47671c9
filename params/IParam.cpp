/*
 * Sets up a parameter's description and starting value. The specialised forms choose a step,
 * label, unit and shape and pass them to InitDouble, which stores them; forms with named values
 * then append the texts. The type is set only while it is still unset, so a form that wants its
 * own must claim it before calling InitDouble. The functions at the end read the shape and texts
 * back.
 */
#include "IParam.h"

#include "PitchName.h"
#include "ShapeExp.h"
#include "ShapePowCurve.h"

#include <algorithm>
#include <string>
#include <utility>

namespace
{
// Decimals a step needs: 0 for a whole step, else the number of multiplications by ten after
// which it is whole, giving up (6) after five.
int PrecisionOfStep(double step)
{
  if (step == std::floor(step)) return 0;
  for (int precision = 1; precision <= 5; ++precision)
  {
    // A step of 0.25 becomes 2.5 and then 25, so it needs 2 decimals.
    step *= 10.0;
    if (step == std::floor(step)) return precision;
  }
  return 6;
}

// With an 8-byte double an entry takes 40 bytes, so the list grows by 102 entries at a time.
constexpr std::size_t kDisplayTextGrowth = 4096 / sizeof(DisplayText);
} // namespace

// Copying from a parameter clones its shape without a null check, so there is one from the start.
IParam::IParam() : mShape(std::make_unique<ShapeLinear>()) {}

IParam::~IParam() = default;

void IParam::InitDouble(const char* name, double defaultVal, double minVal, double maxVal,
                        double step, const char* label, int flags, const char* group,
                        const Shape& shape, EParamUnit unit, DisplayFunc displayFunc)
{
  // Still unset only when no specialised form has claimed the type, as with frequency, gain or
  // percentage.
  if (mType == kTypeNone) mType = kTypeDouble;
  CopyFixedText(mName, name);
  CopyFixedText(mLabel, label);
  CopyFixedText(mGroup, group);
  mMin = minVal;
  // The range always spans at least one step: a minimum and maximum of 5 with a step of 1 become 5
  // to 6.
  mMax = std::max(minVal + step, maxVal);
  mStep = step;
  mDefault = defaultVal;
  mUnit = unit;
  mFlags = flags;
  mDisplayFunc = std::move(displayFunc);
  // The limits are stored above, before the value passes through Constrain; mDefault keeps the
  // number as it was given.
  mValue.store(Constrain(defaultVal));
  mDisplayPrecision = PrecisionOfStep(step);
  // The parameter owns this clone, so callers may pass a temporary. The shape's Init comes last,
  // when the fields it can read from the parameter are in place.
  mShape = shape.Clone();
  mShape->Init(*this);
}

void IParam::InitBool(const char* name, bool defaultVal, const char* label, int flags,
                      const char* group, const char* offText, const char* onText)
{
  if (mType == kTypeNone) mType = kTypeBool;
  // The step of 1 leaves the two values 0 and 1, which the texts below name.
  InitDouble(name, defaultVal ? 1.0 : 0.0, 0.0, 1.0, 1.0, label, flags | kFlagStepped, group,
             ShapeLinear{}, kUnitCustom);
  SetDisplayText(0.0, offText);
  SetDisplayText(1.0, onText);
}

void IParam::InitEnumWithTexts(const char* name, int defaultVal, int nEnums, const char* label,
                               int flags, const char* group, const char* const* items,
                               std::size_t nItems)
{
  if (mType == kTypeNone) mType = kTypeEnum;
  InitDouble(name, defaultVal, 0.0, nEnums - 1, 1.0, label, flags | kFlagStepped, group,
             ShapeLinear{}, kUnitCustom);
  if (nItems == 0) return;
  SetDisplayText(0.0, items[0]);
  // Items beyond the last value are ignored: five items for three values name only 0, 1 and 2. The
  // max also keeps a negative nEnums from turning into a huge count in the cast.
  const std::size_t nNamed = std::min(nItems, static_cast<std::size_t>(std::max(nEnums, 1)));
  for (std::size_t i = 1; i < nNamed; ++i)
    SetDisplayText(static_cast<double>(i), items[i]);
}

void IParam::InitEnum(const char* name, int defaultVal, std::initializer_list<const char*> list,
                      int flags, const char* group)
{
  if (mType == kTypeNone) mType = kTypeEnum;
  // Three items give the range 0 to 2. The size becomes a double before the subtraction, so an
  // empty list gives -1 instead of wrapping, and InitDouble raises that to 1.
  InitDouble(name, defaultVal, 0.0, static_cast<double>(list.size()) - 1.0, 1.0, "",
             flags | kFlagStepped, group, ShapeLinear{}, kUnitCustom);
  double value = 0.0;
  for (const char* item : list)
    SetDisplayText(value++, item);
}

void IParam::InitInt(const char* name, int defaultVal, int minVal, int maxVal, const char* label,
                     int flags, const char* group)
{
  if (mType == kTypeNone) mType = kTypeInt;
  InitDouble(name, defaultVal, minVal, maxVal, 1.0, label, flags | kFlagStepped, group,
             ShapeLinear{}, kUnitCustom);
}

void IParam::InitPitch(const char* name, int defaultVal, int minVal, int maxVal, int flags,
                       const char* group, bool middleCisC)
{
  if (mType == kTypeNone) mType = kTypeEnum;
  // The parameter's value counts from minVal and is not the note number: notes 36 to 48 make 13
  // values, 0 to 12, and value 12 carries the name of note 48.
  const int nNotes = maxVal - minVal + 1;
  InitDouble(name, defaultVal, 0.0, nNotes - 1, 1.0, "", flags | kFlagStepped, group, ShapeLinear{},
             kUnitCustom);
  char noteName[kParamTextSize];
  for (int i = 0; i < nNotes; ++i)
  {
    FormatPitchName(noteName, minVal + i, middleCisC);
    SetDisplayText(i, noteName);
  }
}

void IParam::InitFrequency(const char* name, double defaultVal, double minVal, double maxVal,
                           double step, int flags, const char* group)
{
  InitDouble(name, defaultVal, minVal, maxVal, step, "Hz", flags, group, ShapeExp{},
             kUnitFrequency);
}

void IParam::InitSeconds(const char* name, double defaultVal, double minVal, double maxVal,
                         double step, int flags, const char* group)
{
  InitDouble(name, defaultVal, minVal, maxVal, step, "Seconds", flags, group, ShapeLinear{},
             kUnitSeconds);
}

void IParam::InitMilliseconds(const char* name, double defaultVal, double minVal, double maxVal,
                              int flags, const char* group)
{
  // The fixed step of 1 also makes the display precision 0 decimals.
  InitDouble(name, defaultVal, minVal, maxVal, 1.0, "ms", flags, group, ShapeLinear{},
             kUnitMilliseconds);
}

void IParam::InitGain(const char* name, double defaultVal, double minVal, double maxVal,
                      double step, int flags, const char* group)
{
  InitDouble(name, defaultVal, minVal, maxVal, step, "dB", flags, group, ShapeLinear{}, kUnitDB);
}

void IParam::InitPercentage(const char* name, double defaultVal, double minVal, double maxVal,
                            int flags, const char* group)
{
  InitDouble(name, defaultVal, minVal, maxVal, 1.0, "%", flags, group, ShapeLinear{},
             kUnitPercentage);
}

void IParam::InitAngleDegrees(const char* name, double defaultVal, double minVal, double maxVal,
                              int flags, const char* group)
{
  InitDouble(name, defaultVal, minVal, maxVal, 1.0, "degrees", flags, group, ShapeLinear{},
             kUnitDegrees);
}

// Takes over another parameter's set-up under a changed name: "Osc 1 Level" with "1" replaced by
// "2" becomes "Osc 2 Level". Only the first match is replaced, and a null replaceStr removes it. A
// null or empty newGroup keeps the source's group.
void IParam::Init(const IParam& source, const char* searchStr, const char* replaceStr,
                  const char* newGroup)
{
  // Everything is copied out first: source may be this parameter.
  std::string name = source.mName;
  // An empty search text would match at position 0 and put the replacement in front of the name.
  if (searchStr && *searchStr)
  {
    const std::size_t at = name.find(searchStr);
    if (at != std::string::npos)
      name.replace(at, std::char_traits<char>::length(searchStr), replaceStr ? replaceStr : "");
  }
  const std::string group = newGroup && *newGroup ? newGroup : source.mGroup;
  const std::string label = source.mLabel;
  const std::unique_ptr<Shape> shape = source.mShape->Clone();
  // SetDisplayText appends to this parameter's list, which must not be the one being walked when
  // source is this parameter.
  const std::vector<DisplayText> displayTexts = source.mDisplayTexts;

  // Set before InitDouble, which would otherwise make an unset type a double.
  if (mType == kTypeNone) mType = source.mType;
  InitDouble(name.c_str(), source.mDefault, source.mMin, source.mMax, source.mStep, label.c_str(),
             source.mFlags, group.c_str(), *shape, source.mUnit, source.mDisplayFunc);
  for (const DisplayText& entry : displayTexts)
    SetDisplayText(entry.mValue, entry.mText);
}

int IParam::GetShapeID() const
{
  // The number follows from the shape's class, and 3 stands for a shape that is none of these.
  if (dynamic_cast<const ShapeLinear*>(mShape.get())) return 0;
  if (dynamic_cast<const ShapePowCurve*>(mShape.get())) return 1;
  if (dynamic_cast<const ShapeExp*>(mShape.get())) return 2;
  return 3;
}

double IParam::GetShapeValue() const
{
  const auto* powCurve = dynamic_cast<const ShapePowCurve*>(mShape.get());
  // Only the power curve has an exponent to report; other shapes give 0.
  return powCurve ? powCurve->exponent : 0.0;
}

void IParam::SetDisplayText(double value, const char* text)
{
  // Room is added in blocks before the append, so adding many texts seldom moves the list.
  if (mDisplayTexts.size() == mDisplayTexts.capacity())
    mDisplayTexts.reserve(mDisplayTexts.capacity() + kDisplayTextGrowth);
  DisplayText& entry = mDisplayTexts.emplace_back();
  entry.mValue = value;
  CopyFixedText(entry.mText, text);
}

const char* IParam::GetDisplayTextAtIdx(int idx, double* value) const
{
  // An index out of range gives an empty text and leaves *value untouched.
  if (idx < 0 || idx >= NDisplayTexts()) return "";
  const DisplayText& entry = mDisplayTexts[static_cast<std::size_t>(idx)];
  if (value) *value = entry.mValue;
  // The pointer leads into the list, so adding a text later may move the entry and leave it
  // dangling.
  return entry.mText;
}
