#pragma once

#include "DisplayText.h"
#include "FixedText.h"
#include "ParamTypes.h"
#include "Shape.h"
#include "ShapeLinear.h"

#include <TextBuffer.h>

#include <atomic>
#include <cmath>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <vector>

// Custom formatter: receives the plain value and writes the whole display text.
using DisplayFunc = std::function<void(double, TextBuffer&)>;

// One automatable parameter. Only the value changes after construction; it is shared by the
// audio thread and the main thread. Value(), Set(), Constrain() and the normalisation functions
// allocate nothing and lock nothing.
class IParam
{
public:
  IParam();
  ~IParam();
  IParam(const IParam&) = delete;
  IParam& operator=(const IParam&) = delete;

  // Initialisers; each ends in InitDouble. The type is set only while it is still kTypeNone.
  void InitDouble(const char* name, double defaultVal, double minVal, double maxVal, double step,
                  const char* label = "", int flags = 0, const char* group = "",
                  const Shape& shape = ShapeLinear{}, EParamUnit unit = kUnitCustom,
                  DisplayFunc displayFunc = nullptr);
  void InitBool(const char* name, bool defaultVal, const char* label = "", int flags = 0,
                const char* group = "", const char* offText = "off", const char* onText = "on");
  // listItems names value 0, the further texts name 1 to nEnums - 1; extra texts are ignored.
  template <typename... MoreItems>
  void InitEnum(const char* name, int defaultVal, int nEnums, const char* label = "", int flags = 0,
                const char* group = "", const char* listItems = nullptr, MoreItems... moreItems)
  {
    static_assert((std::is_convertible_v<MoreItems, const char*> && ...),
                  "enum item texts must be C strings");
    const char* const items[] = {listItems, moreItems...};
    InitEnumWithTexts(name, defaultVal, nEnums, label, flags, group, items,
                      listItems ? 1 + sizeof...(moreItems) : 0);
  }
  void InitEnum(const char* name, int defaultVal, std::initializer_list<const char*> list,
                int flags = 0, const char* group = "");
  void InitInt(const char* name, int defaultVal, int minVal, int maxVal, const char* label = "",
               int flags = 0, const char* group = "");
  // defaultVal is an index into minVal..maxVal, not a note number.
  void InitPitch(const char* name, int defaultVal, int minVal, int maxVal, int flags = 0,
                 const char* group = "", bool middleCisC = false);
  void InitFrequency(const char* name, double defaultVal, double minVal, double maxVal, double step,
                     int flags = 0, const char* group = "");
  void InitSeconds(const char* name, double defaultVal, double minVal, double maxVal, double step,
                   int flags = 0, const char* group = "");
  void InitMilliseconds(const char* name, double defaultVal, double minVal, double maxVal,
                        int flags = 0, const char* group = "");
  void InitGain(const char* name, double defaultVal, double minVal, double maxVal, double step,
                int flags = 0, const char* group = "");
  void InitPercentage(const char* name, double defaultVal, double minVal, double maxVal,
                      int flags = 0, const char* group = "");
  void InitAngleDegrees(const char* name, double defaultVal, double minVal, double maxVal,
                        int flags = 0, const char* group = "");
  // Copies source's setup (not its current value); the first searchStr in the name becomes
  // replaceStr, and a non-empty newGroup replaces the group.
  void Init(const IParam& source, const char* searchStr, const char* replaceStr,
            const char* newGroup = "");

  double Value() const { return mValue.load(); }
  void Set(double value) { mValue.store(Constrain(value)); }
  void SetNormalized(double normalized) { Set(FromNormalized(normalized)); }
  double GetNormalized() const { return ToNormalized(Value()); }
  double ToNormalized(double value) const
  {
    const double normalized = mShape->ValueToNormalized(Constrain(value), *this);
    if (normalized > 1.0) return 1.0;
    return normalized >= 0.0 ? normalized : 0.0; // NaN gives 0 as well
  }
  double FromNormalized(double normalized) const
  {
    return Constrain(mShape->NormalizedToValue(normalized, *this));
  }
  // Step rounding (when stepped) then clamping; NaN becomes the constrained default.
  double Constrain(double value) const
  {
    return std::isnan(value) ? ConstrainedDefault() : StepAndClamp(value);
  }
  // Stores the default as given, even outside the range; only a non-finite default is
  // constrained, so that NaN never becomes the value.
  void SetToDefault() { mValue.store(std::isfinite(mDefault) ? mDefault : Constrain(mDefault)); }
  double GetDefault(bool normalized = false) const
  {
    return normalized ? ToNormalized(mDefault) : mDefault;
  }

  void GetBounds(double& lo, double& hi) const
  {
    lo = mMin;
    hi = mMax;
  }
  double GetMin() const { return mMin; }
  double GetMax() const { return mMax; }
  double GetStep() const { return mStep; }
  double GetRange() const { return mMax - mMin; }
  int GetFlags() const { return mFlags; }
  EParamType Type() const { return mType; }
  EParamUnit Unit() const { return mUnit; }
  int GetDisplayPrecision() const { return mDisplayPrecision; }
  void SetDisplayPrecision(int precision) { mDisplayPrecision = precision; }
  bool GetCanAutomate() const { return !(mFlags & kFlagCannotAutomate); }
  const char* GetName() const { return mName; }
  const char* GetGroup() const { return mGroup; }
  const Shape& GetShape() const { return *mShape; }
  // 0 ShapeLinear, 1 ShapePowCurve, 2 ShapeExp, 3 any other shape.
  int GetShapeID() const;
  // The exponent of a ShapePowCurve, else 0.
  double GetShapeValue() const;

  // Display-text table in insertion order. SetDisplayText always appends, even for a value that
  // already has an entry; lookups by value find the first one.
  void SetDisplayText(double value, const char* text);
  int NDisplayTexts() const { return static_cast<int>(mDisplayTexts.size()); }
  // "" (and value untouched) when idx is out of range.
  const char* GetDisplayTextAtIdx(int idx, double* value = nullptr) const;

  // Text conversion. All numbers are written and read in the C locale.
  void GetDisplay(double value, bool normalized, TextBuffer& display,
                  bool withDisplayText = true) const;
  const char* GetDisplayText(double value) const;
  // The unit label, or "" while the current value has a named display text.
  const char* GetLabel() const;
  bool MapDisplayText(const char* text, double* value) const;
  double StringToValue(const char* text) const;
  // Appends the one-line JSON description; the name is inserted without escaping.
  void GetJSON(TextBuffer& json, int index) const;

private:
  void InitEnumWithTexts(const char* name, int defaultVal, int nEnums, const char* label, int flags,
                         const char* group, const char* const* items, std::size_t nItems);
  const DisplayText* FindDisplayText(double value) const;
  void FormatNumber(double value, TextBuffer& display) const;

  double StepAndClamp(double value) const
  {
    if (mFlags & kFlagStepped)
    {
      // A zero or NaN step would give NaN; such a parameter is left unrounded.
      const double stepped = std::round(value / mStep) * mStep;
      if (!std::isnan(stepped)) value = stepped;
    }
    if (value < mMin) return mMin;
    if (value > mMax) return mMax;
    return value;
  }
  double ConstrainedDefault() const { return std::isnan(mDefault) ? mMin : StepAndClamp(mDefault); }

  static_assert(std::atomic<double>::is_always_lock_free, "the value is read on the audio thread");

  EParamType mType = kTypeNone;
  EParamUnit mUnit = kUnitCustom;
  std::atomic<double> mValue{0.0};
  double mMin = 0.0;
  double mMax = 1.0;
  double mStep = 1.0;
  double mDefault = 0.0;
  int mDisplayPrecision = 0;
  int mFlags = 0;
  char mName[kParamTextSize] = {};
  char mLabel[kParamTextSize] = {};
  char mGroup[kParamTextSize] = {};
  std::unique_ptr<Shape> mShape;
  DisplayFunc mDisplayFunc;
  std::vector<DisplayText> mDisplayTexts;
};
