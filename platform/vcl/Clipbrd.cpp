/*
 * Returns one process-wide clipboard, a function-local static built at the first call.
 */
#include "Clipbrd.hpp"

TClipboard* Clipboard() {
  static TClipboard c;
  return &c;
}
