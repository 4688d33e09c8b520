#include <string>

#include "invariant.h"
#include "property_catalogue.h"

using namespace markquill;

namespace {

std::string ExpectedValue(TValueKind kind, const TDeclarationFields& f) {
  switch (kind) {
    case TValueKind::vkNone:
      return "";
    case TValueKind::vkChoice:
      return f.Keyword;
    case TValueKind::vkVerbatim:
      return f.FirstValue;
    case TValueKind::vkPixels:
      return f.FirstValue + "px";
    case TValueKind::vkPosition:
      return f.FirstValue + "px " + f.SecondValue + "px";
    case TValueKind::vkFontSize:
      return f.Keyword.empty() ? f.SecondValue + "pt" : f.Keyword;
  }
  Fail("row of an unknown value kind", std::to_string(static_cast<int>(kind)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  TDeclarationFields f;
  f.Row = DrawRow(in, static_cast<int>(PropertyCatalogue.size()));
  // An empty keyword is the common case in the panel and switches the font size's rule.
  f.Keyword = in.ConsumeBool() ? std::string() : in.ConsumeRandomLengthString(32);
  f.FirstValue = in.ConsumeRandomLengthString(64);
  f.SecondValue = in.ConsumeRandomLengthString(64);

  if (!IsRowOf(f.Row, PropertyCatalogue.size())) {
    ExpectOutOfRange([&] { ComposeDeclaration(f); }, f.Row);
    return 0;
  }
  const std::string declaration = ComposeDeclaration(f);
  const TPropertyEntry& entry = PropertyCatalogue[static_cast<std::size_t>(f.Row)];
  const std::string head = std::string(entry.Name) + ": ";

  Expect(declaration.starts_with(head), "declaration does not open with the name and ': '",
         declaration);
  Expect(declaration.compare(head.size(), std::string::npos, ExpectedValue(entry.Kind, f)) == 0,
         "value not written as its kind requires", declaration);
  return 0;
}
