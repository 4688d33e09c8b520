#include "element_catalogue.h"

#include <stdexcept>

namespace markquill {

namespace {

void AppendAttribute(std::string& text, std::string_view name, const std::string& value) {
  if (value.empty()) return;
  text += ' ';
  text += name;
  text += "=\"";
  text += value;
  text += '"';
}

}  // namespace

std::string ComposeTag(const TTagFields& f) {
  if (f.Row < 0 || static_cast<std::size_t>(f.Row) >= ElementCatalogue.size())
    throw std::out_of_range("ComposeTag: row " + std::to_string(f.Row) +
                            " is outside the element catalogue (0 to " +
                            std::to_string(ElementCatalogue.size() - 1) + ")");
  const TElementEntry& e = ElementCatalogue[static_cast<std::size_t>(f.Row)];
  const std::string* extras[] = {&f.Extra1, &f.Extra2, &f.Extra3, &f.Extra4, &f.Extra5};

  std::size_t size =
      2 * e.Name.size() + 64 + f.ClassValue.size() + f.IdValue.size() + f.StyleValue.size();
  for (const std::string* extra : extras) size += extra->size();
  std::string tag;
  tag.reserve(size);
  tag += '<';
  tag += e.Name;
  AppendAttribute(tag, "class", f.ClassValue);
  AppendAttribute(tag, "id", f.IdValue);
  AppendAttribute(tag, "style", f.StyleValue);
  for (std::size_t k = 0; k < e.Slots.size(); ++k)
    AppendAttribute(tag, e.Slots[k].Attribute, *extras[k]);
  if (e.EmptyElement) {
    tag += " />";
  } else {
    tag += "></";
    tag += e.Name;
    tag += '>';
  }
  return tag;
}

}  // namespace markquill
