// Reads any bytes as a document and takes every typed value of every element: the readers
// must stay inside the texts they are given and give their defaults for anything else.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "common/base/xml.h"
#include "extras64/xml_values.h"

namespace {
// Seven names are handed to the tree. The id loop in visit runs from -1 to 6, which covers the
// seven indexes of this table plus one value below them.
const char* const kNames[] = {"item", "count", "id", "when", "bits", "name", "price"};

// Siblings are walked by the loop and children by recursion. The depth cap of 64 bounds the
// recursion on deeply nested input.
void visit(Xml_Tree_Node* n, int depth) {
  for (; n; n = n->nextSiblingNode()) {
    textAsInt(n);
    textAsDouble(n);
    std::unique_ptr<MxBuff> b(textBase64(n));
    const char* t = n->text();
    // Decoding base64 can never yield more bytes than the text has characters. An element with no
    // text counts as length zero.
    if (b->length > (t ? static_cast<int>(std::strlen(t)) : 0)) std::abort();
    for (int id = -1; id < 7; ++id) {
      attrIntById(n, id, 0);
      attrHex64ById(n, id);
      attrDoubleById(n, id, 0);
      std::uint8_t bits[8] = {};
      // The range passed is bits to bits + 7. All eight bytes, including the last one outside the
      // range, must stay 0 or 1.
      attrBitsById(n, id, bits, bits + 7);
      for (std::uint8_t v : bits)
        if (v > 1) std::abort();
      TDateTime d;
      attrDateById(d, n, id);
      MxStr s;
      assignAttrUtf8Crlf(s, n, id);
      std::free(attrNewFromUtf8ById(n, id));
    }
    for (int i = 0; i < attributeCount(n); ++i) {
      const char* name = n->attributeName(i);
      attrDouble(n, name, 0);
      attrHex64(n, name);
    }
    if (depth < 64) visit(n->firstChildNode(), depth + 1);
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The input length modulo 3 picks the encoding setting, so the same bytes at different lengths
  // reach different decoders.
  setXmlEncoding(static_cast<int>(size % 3));
  Xml_Tree tree(kNames, static_cast<int>(std::size(kNames)));
  try {
    // Parse errors are swallowed. Whatever tree was built before the throw is still visited below.
    xmlParseBuffer(&tree, reinterpret_cast<const char*>(data), static_cast<int>(size));
  } catch (const Xml_Exception&) {
  }
  visit(tree.root(), 0);
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::free(withCrlf(text.c_str()));
  return 0;
}
