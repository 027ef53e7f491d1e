#include "model/value.h"

#include <cmath>
#include <cstdint>

#include <SysUtils.hpp>

#include "model/property.h"
#include "shell/string_pool.h"

namespace objects {

namespace {

const ValueConverter kConverter;

// Where a value sorts among the classes: none, numbers, booleans, texts.
int typeClass(int type) {
  switch (type) {
    case -1: return 0;
    case 1:
    case 2: return 1;
    case 3: return 2;
    default: return 3;
  }
}

double truncated32(double x) {
  double t = std::trunc(x);
  if (!std::isfinite(t)) return 0;
  if (t > 2147483647.0) return 2147483647.0;
  if (t < -2147483648.0) return -2147483648.0;
  return t;
}

// The number a value's text shows: what makes two numbers one value.
// Stored as a double, so that both sides of a comparison carry the same precision (x87).
double shownNumber(const Value& v) {
  volatile double shown = v.type == 2 ? truncated32(v.number) : roundToDecimals(v.number, kConverter.decimals);
  return shown;
}

}  // namespace

double roundToDecimals(double x, int n) {
  if (!std::isfinite(x)) return x;
  if (n < 0) n = 0;
  if (n > 6) n = 6;
  double step = std::pow(10.0, -n);
  // A number with no digits below the step is its own rounding; dividing the largest ones by
  // the step would pass the largest double.
  if (!(std::fabs(x) / step < 0x1p52)) return x;
  double r = std::floor(std::fabs(x) / step + 0.5000001) * step;
  return x < 0 ? -r : r;
}

const WCHAR* pooledText(const String& text) { return MX::globalStringPool().intern(text.c_str(), text.Length()); }

void Value::assign(int t, double n, const WCHAR* s) {
  type = t;
  switch (t) {
    case 0:
      text = s ? s : u"";
      break;
    case 1:
      number = n;
    {
      // A value that rounds to 0 from below reads "0", not "-0".
      const double rounded = roundToDecimals(n, kConverter.decimals);
      text = pooledText(FloatToStr(rounded == 0.0 ? 0.0 : rounded));
    }
      break;
    case 2:
      number = n;
      text = pooledText(IntToStr(static_cast<long long>(truncated32(n))));
      break;
    case 3:
      number = n;
      text = n != 0 ? kConverter.trueText : kConverter.falseText;
      break;
    case -1:
      text = u"";
      break;
    default:
      break;
  }
}

bool Value::operator<(const Value& other) const {
  int ca = typeClass(type), cb = typeClass(other.type);
  if (ca != cb) return ca < cb;
  switch (ca) {
    case 0: return false;
    case 1: {
      double a = shownNumber(*this), b = shownNumber(other);
      if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && !std::isnan(b);
      return a < b;
    }
    case 2: return (number != 0) < (other.number != 0);
    default: return compareCodeUnits(text, other.text) < 0;
  }
}

}  // namespace objects
