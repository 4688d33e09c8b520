#include "header_composer.h"

#include <string_view>

namespace markquill {

namespace {

// One allocation per line: prefix + value + suffix would make a temporary.
void AddLine(std::vector<std::string>& lines, std::string_view prefix, const std::string& value,
             std::string_view suffix) {
  std::string& line = lines.emplace_back();
  line.reserve(prefix.size() + value.size() + suffix.size());
  line.append(prefix).append(value).append(suffix);
}

// Appends prefix + value + suffix, or nothing when the value is empty.
void AddWhenSet(std::vector<std::string>& lines, std::string_view prefix, const std::string& value,
                std::string_view suffix) {
  if (!value.empty()) AddLine(lines, prefix, value, suffix);
}

}  // namespace

std::vector<std::string> ComposeHeader(const THeaderFields& f) {
  std::vector<std::string> lines;
  lines.reserve(35);
  AddLine(lines, "<?xml version=\"1.0\" encoding=\"", f.Charset, "\"?>");
  lines.emplace_back("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\"");
  lines.emplace_back("   \"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">");
  lines.emplace_back("<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"ja\">");
  lines.emplace_back("<head>");
  AddWhenSet(lines, "  <base href=\"", f.BaseUrl, "\" />");
  AddLine(lines, "  <meta http-equiv=\"Content-Type\" content=\"text/html; charset=", f.Charset,
          "\" />");
  if (f.UseJavaScript)
    lines.emplace_back("  <meta http-equiv=\"Content-Script-Type\" content=\"text/javascript\" />");
  lines.emplace_back("  <meta http-equiv=\"Content-Style-Type\" content=\"text/css\" />");
  AddWhenSet(lines, "  <meta name=\"author\" content=\"", f.MetaAuthor, "\" />");
  AddWhenSet(lines, "  <meta name=\"description\" content=\"", f.MetaDescription, "\" />");
  AddWhenSet(lines, "  <meta name=\"keyword\" content=\"", f.MetaKeyword, "\" />");
  lines.emplace_back(
      "  <meta name=\"generator\" content=\"MARKQUILL for XHTML1.1/CSS1 Ver.2.01\" />");
  AddWhenSet(lines, "  <link rev=\"made\" href=\"mailto:", f.ContactAddress, "\" />");
  AddWhenSet(lines, "  <link rel=\"stylesheet\" href=\"", f.StyleSheetUrl, "\" />");
  AddWhenSet(lines, "  <link rel=\"contents\" href=\"", f.ContentsUrl, "\" />");
  AddWhenSet(lines, "  <link rel=\"index\" href=\"", f.IndexUrl, "\" />");
  AddWhenSet(lines, "  <link rel=\"parent\" href=\"", f.ParentUrl, "\" />");
  AddWhenSet(lines, "  <link rel=\"start\" href=\"", f.StartUrl, "\" />");
  AddWhenSet(lines, "  <link rel=\"next\" href=\"", f.NextUrl, "\" />");
  AddWhenSet(lines, "  <link rel=\"prev\" href=\"", f.PreviousUrl, "\" />");
  AddLine(lines, "  <title>", f.DocumentTitle, "</title>");
  lines.emplace_back("  <style type=\"text/css\">");
  lines.emplace_back("  <!--");
  AddWhenSet(lines, "    a:link { color: ", f.LinkColor, " }");
  AddWhenSet(lines, "    a:visited { color: ", f.VisitedColor, " }");
  AddWhenSet(lines, "    a:active { color: ", f.ActiveColor, " }");
  lines.emplace_back("  -->");
  lines.emplace_back("  </style>");
  lines.emplace_back("</head>");
  lines.emplace_back("");
  lines.emplace_back("<body>");
  lines.emplace_back("");
  lines.emplace_back("</body>");
  lines.emplace_back("</html>");
  return lines;
}

std::string JoinHeaderLines(const std::vector<std::string>& lines) {
  std::size_t size = 0;
  for (const auto& line : lines) size += line.size() + 2;
  std::string text;
  text.reserve(size);
  for (const auto& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

}  // namespace markquill
