#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "element_catalogue.h"
#include "invariant.h"

using namespace markquill;

namespace {

// Kept apart from the catalogue's EmptyElement flag on purpose, so that a
// wrong flag shows up here as well.
bool IsEmptyElementName(std::string_view name) {
  return name == "br" || name == "hr" || name == "img";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  TTagFields f;
  f.Row = DrawRow(in, static_cast<int>(ElementCatalogue.size()));
  std::string* values[] = {&f.ClassValue, &f.IdValue, &f.StyleValue, &f.Extra1,
                           &f.Extra2,     &f.Extra3,  &f.Extra4,     &f.Extra5};
  for (std::string* value : values) *value = in.ConsumeRandomLengthString(64);

  if (!IsRowOf(f.Row, ElementCatalogue.size())) {
    ExpectOutOfRange([&] { ComposeTag(f); }, f.Row);
    return 0;
  }
  const std::string tag = ComposeTag(f);
  const TElementEntry& entry = ElementCatalogue[static_cast<std::size_t>(f.Row)];
  const std::string name(entry.Name);

  Expect(tag.starts_with("<" + name), "tag does not open with < and the name", tag);
  std::size_t at = 1 + name.size();

  struct TPair {
    std::string_view Attribute;
    const std::string* Value;
  };
  std::vector<TPair> pairs{{"class", &f.ClassValue}, {"id", &f.IdValue}, {"style", &f.StyleValue}};
  const std::array extras{&f.Extra1, &f.Extra2, &f.Extra3, &f.Extra4, &f.Extra5};
  Expect(entry.Slots.size() <= extras.size(), "row has more slots than the fields", tag);
  for (std::size_t k = 0; k < entry.Slots.size(); ++k)
    pairs.push_back({entry.Slots[k].Attribute, extras[k]});

  // Values may hold quotes and > themselves, so each piece is matched at its
  // expected offset rather than searched for.
  for (const TPair& pair : pairs) {
    if (pair.Value->empty()) continue;
    const std::string piece = " " + std::string(pair.Attribute) + "=\"" + *pair.Value + "\"";
    Expect(tag.compare(at, piece.size(), piece) == 0, "attribute missing or out of order", tag);
    at += piece.size();
  }

  const std::string close = IsEmptyElementName(name) ? " />" : "></" + name + ">";
  Expect(tag.size() == at + close.size() && tag.compare(at, close.size(), close) == 0,
         "tag does not close as its element requires", tag);
  return 0;
}
