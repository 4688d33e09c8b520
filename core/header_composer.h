#pragma once

#include <string>
#include <vector>

namespace markquill {

// One value per input of the HEADER page. Text values are written verbatim;
// an optional line is written when its value holds at least one character.
struct THeaderFields {
  std::string Charset;
  bool UseJavaScript = false;
  std::string MetaAuthor, MetaDescription, MetaKeyword, ContactAddress, StyleSheetUrl,
      DocumentTitle, BaseUrl, ContentsUrl, IndexUrl, ParentUrl, StartUrl, NextUrl, PreviousUrl,
      LinkColor, VisitedColor, ActiveColor;
};

// The XHTML 1.1 document skeleton, one string per line, 19 to 35 lines.
std::vector<std::string> ComposeHeader(const THeaderFields& fields);

// The header text as it is published: every line followed by CR LF, the last too.
std::string JoinHeaderLines(const std::vector<std::string>& lines);

}  // namespace markquill
