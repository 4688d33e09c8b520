// Writes a header composed from sensible values to stdout, for validation by
// an external XHTML validator. With --with-paragraph, a paragraph is put into
// the body the way a user would paste one.
#include <iostream>
#include <string_view>

#include "header_composer.h"

int main(int argc, char** argv) {
  markquill::THeaderFields f;
  f.Charset = "UTF-8";
  f.UseJavaScript = true;
  f.MetaAuthor = "山田";
  f.MetaDescription = "見本のページ";
  f.MetaKeyword = "XHTML, CSS";
  f.ContactAddress = "author@example.org";
  f.StyleSheetUrl = "style.css";
  f.DocumentTitle = "見本";
  f.BaseUrl = "http://example.org/";
  f.ContentsUrl = "contents.html";
  f.IndexUrl = "index.html";
  f.ParentUrl = "../index.html";
  f.StartUrl = "start.html";
  f.NextUrl = "next.html";
  f.PreviousUrl = "prev.html";
  f.LinkColor = "#0000ff";
  f.VisitedColor = "#800080";
  f.ActiveColor = "#ff0000";
  auto lines = markquill::ComposeHeader(f);
  if (argc > 1 && std::string_view(argv[1]) == "--with-paragraph") {
    for (auto it = lines.begin(); it != lines.end(); ++it)
      if (*it == "<body>") {
        lines.insert(it + 1, "<p>本文</p>");
        break;
      }
  }
  std::cout << markquill::JoinHeaderLines(lines);
  return 0;
}
