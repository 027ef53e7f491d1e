// Writing a pugixml tree as its raw format does (format_raw: no indentation, no declaration of
// its own), byte for byte, with the texts scanned in runs and copied in one piece each. Internal
// to the platform libraries.
#pragma once
#include <pugixml.hpp>

namespace rtl_detail {

// The node and all below it into the writer (in pieces of up to 64 KiB).
void writeRawXml(pugi::xml_node node, pugi::xml_writer& to);

}  // namespace rtl_detail
