#include "model/value.h"

#include <cmath>
#include <cstdint>

#include <SysUtils.hpp>

namespace objects {

double roundToDecimals(double x, int n) {
  if (!std::isfinite(x)) return x;
  if (n < 0) n = 0;
  if (n > 6) n = 6;
  double step = std::pow(10.0, -n);
  double r = std::floor(std::fabs(x) / step + 0.5000001) * step;
  return x < 0 ? -r : r;
}

void Value::assign(int t, double n, const WCHAR* s) {
  type = t;
  switch (t) {
    case 0:
      text = String(s);
      break;
    case 1:
      number = n;
      text = FloatToStr(roundToDecimals(n, 6));
      break;
    case 2: {
      number = n;
      double tr = std::trunc(n);
      // Truncated to 32 bits; values outside that range keep their saturated form.
      long long i = !std::isfinite(tr) ? 0 : tr > 2147483647.0 ? 2147483647LL : tr < -2147483648.0 ? -2147483648LL
                                                                                               : static_cast<long long>(tr);
      text = IntToStr(i);
      break;
    }
    case 3:
      number = n;
      text = n != 0 ? u"yes" : u"no";
      break;
    case -1:
      text = String();
      break;
    default:
      break;
  }
}

}  // namespace objects
