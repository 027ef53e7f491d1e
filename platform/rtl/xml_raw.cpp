#include "xml_raw.h"

#include <cstring>
#include <memory>

namespace rtl_detail {

namespace {

// Bytes that a text (1) or an attribute value (2) writes as a reference; NUL ends both.
enum : unsigned char { kText = 1, kAttr = 2 };
struct SpecialBytes {
  unsigned char of[256] = {};
  SpecialBytes() {
    for (int c = 0; c < 32; ++c) of[c] = kText | kAttr;
    of[int('\t')] = of[int('\n')] = of[int('\r')] = kAttr;
    of[int('&')] = of[int('<')] = kText | kAttr;
    of[int('>')] = kText;
    of[int('"')] = kAttr;
  }
};
const SpecialBytes kSpecial;

class Out {
 public:
  explicit Out(pugi::xml_writer& to) : to_(to), buf_(new char[kSize]) {}
  void put(char c) {
    if (n_ == kSize) flush();
    buf_[n_++] = c;
  }
  void put(const char* s, std::size_t len) {
    if (len > kSize - n_) {
      flush();
      if (len >= kSize) {
        to_.write(s, len);
        return;
      }
    }
    std::memcpy(buf_.get() + n_, s, len);
    n_ += len;
  }
  template <std::size_t N>
  void lit(const char (&s)[N]) {
    put(s, N - 1);
  }
  void name(const char* s) {
    if (*s)
      put(s, std::strlen(s));
    else
      lit(":anonymous");  // an empty name is pugixml's missing one
  }
  // The text with &, < and > (texts) or &, < and " (attribute values) and control characters
  // as references.
  void escaped(const char* s, unsigned char kind) {
    for (;;) {
      const char* run = s;
      while (!(kSpecial.of[static_cast<unsigned char>(*s)] & kind)) ++s;
      put(run, static_cast<std::size_t>(s - run));
      switch (*s) {
        case 0: return;
        case '&': lit("&amp;"); break;
        case '<': lit("&lt;"); break;
        case '>': lit("&gt;"); break;
        case '"': lit("&quot;"); break;
        default: {
          const auto c = static_cast<unsigned char>(*s);
          const char ref[] = {'&', '#', static_cast<char>('0' + c / 10), static_cast<char>('0' + c % 10), ';'};
          put(ref, sizeof ref);
        }
      }
      ++s;
    }
  }
  // A CDATA section; "]]>" in the text splits it in two.
  void cdata(const char* s) {
    do {
      lit("<![CDATA[");
      const char* run = s;
      while (*s && !(s[0] == ']' && s[1] == ']' && s[2] == '>')) ++s;
      if (*s) s += 2;
      put(run, static_cast<std::size_t>(s - run));
      lit("]]>");
    } while (*s);
  }
  // Kinds the document does not make itself (comments, instructions...) as pugixml writes them.
  void other(pugi::xml_node n) {
    flush();
    n.print(to_, "", pugi::format_raw, pugi::encoding_utf8);
  }
  void flush() {
    if (n_) to_.write(buf_.get(), n_);
    n_ = 0;
  }
 private:
  static constexpr std::size_t kSize = 64 * 1024;
  pugi::xml_writer& to_;
  std::unique_ptr<char[]> buf_;
  std::size_t n_ = 0;
};

}  // namespace

void writeRawXml(pugi::xml_node root, pugi::xml_writer& to) {
  if (!root) return;
  Out out(to);
  pugi::xml_node n = root;
  do {
    bool down = false;
    switch (n.type()) {
      case pugi::node_document: down = static_cast<bool>(n.first_child()); break;
      case pugi::node_element:
        out.put('<');
        out.name(n.name());
        for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
          out.put(' ');
          out.name(a.name());
          out.lit("=\"");
          out.escaped(a.value(), kAttr);
          out.put('"');
        }
        down = static_cast<bool>(n.first_child());
        if (down)
          out.put('>');
        else
          out.lit("/>");
        break;
      case pugi::node_pcdata: out.escaped(n.value(), kText); break;
      case pugi::node_cdata: out.cdata(n.value()); break;
      default: out.other(n); break;
    }
    if (down) {
      n = n.first_child();
      continue;
    }
    // The next node after this one and all it holds, closing the elements left on the way up.
    while (n != root) {
      if (pugi::xml_node next = n.next_sibling()) {
        n = next;
        break;
      }
      n = n.parent();
      if (n.type() == pugi::node_element) {
        out.lit("</");
        out.name(n.name());
        out.put('>');
      }
    }
  } while (n != root);
  out.flush();
}

}  // namespace rtl_detail
