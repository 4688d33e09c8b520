#include "property_catalogue.h"

#include <stdexcept>

namespace markquill {

std::string ComposeDeclaration(const TDeclarationFields& f) {
  if (f.Row < 0 || static_cast<std::size_t>(f.Row) >= PropertyCatalogue.size())
    throw std::out_of_range("ComposeDeclaration: row " + std::to_string(f.Row) +
                            " is outside the property catalogue (0 to " +
                            std::to_string(PropertyCatalogue.size() - 1) + ")");
  const TPropertyEntry& e = PropertyCatalogue[static_cast<std::size_t>(f.Row)];

  std::string text;
  text.reserve(e.Name.size() + 8 + f.Keyword.size() + f.FirstValue.size() + f.SecondValue.size());
  text += e.Name;
  text += ": ";
  switch (e.Kind) {
    case TValueKind::vkNone:
      break;
    case TValueKind::vkChoice:
      text += f.Keyword;
      break;
    case TValueKind::vkVerbatim:
      text += f.FirstValue;
      break;
    case TValueKind::vkPixels:
      text += f.FirstValue;
      text += "px";
      break;
    case TValueKind::vkPosition:
      text += f.FirstValue;
      text += "px ";
      text += f.SecondValue;
      text += "px";
      break;
    case TValueKind::vkFontSize:
      if (f.Keyword.empty()) {
        text += f.SecondValue;
        text += "pt";
      } else {
        text += f.Keyword;
      }
      break;
  }
  return text;
}

}  // namespace markquill
