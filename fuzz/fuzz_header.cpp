#include <string>
#include <string_view>
#include <vector>

#include "header_composer.h"
#include "invariant.h"

using namespace markquill;

namespace {

enum class TWhen { Always, WhenSet, WhenJavaScript };

// The document template as the HEADER page publishes it: prefix, the field's
// value (if the line has one) and suffix.
struct TTemplateLine {
  TWhen When;
  const char* Prefix;
  std::string THeaderFields::*Value;
  const char* Suffix;
};

using F = THeaderFields;
const TTemplateLine Template[] = {
    {TWhen::Always, "<?xml version=\"1.0\" encoding=\"", &F::Charset, "\"?>"},
    {TWhen::Always, "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\"", nullptr, ""},
    {TWhen::Always, "   \"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">", nullptr, ""},
    {TWhen::Always, "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"ja\">", nullptr, ""},
    {TWhen::Always, "<head>", nullptr, ""},
    {TWhen::WhenSet, "  <base href=\"", &F::BaseUrl, "\" />"},
    {TWhen::Always,
     "  <meta http-equiv=\"Content-Type\" content=\"text/html; charset=", &F::Charset, "\" />"},
    {TWhen::WhenJavaScript,
     "  <meta http-equiv=\"Content-Script-Type\" content=\"text/javascript\" />", nullptr, ""},
    {TWhen::Always, "  <meta http-equiv=\"Content-Style-Type\" content=\"text/css\" />", nullptr,
     ""},
    {TWhen::WhenSet, "  <meta name=\"author\" content=\"", &F::MetaAuthor, "\" />"},
    {TWhen::WhenSet, "  <meta name=\"description\" content=\"", &F::MetaDescription, "\" />"},
    {TWhen::WhenSet, "  <meta name=\"keyword\" content=\"", &F::MetaKeyword, "\" />"},
    {TWhen::Always,
     "  <meta name=\"generator\" content=\"MARKQUILL for XHTML1.1/CSS1 Ver.2.01\" />", nullptr, ""},
    {TWhen::WhenSet, "  <link rev=\"made\" href=\"mailto:", &F::ContactAddress, "\" />"},
    {TWhen::WhenSet, "  <link rel=\"stylesheet\" href=\"", &F::StyleSheetUrl, "\" />"},
    {TWhen::WhenSet, "  <link rel=\"contents\" href=\"", &F::ContentsUrl, "\" />"},
    {TWhen::WhenSet, "  <link rel=\"index\" href=\"", &F::IndexUrl, "\" />"},
    {TWhen::WhenSet, "  <link rel=\"parent\" href=\"", &F::ParentUrl, "\" />"},
    {TWhen::WhenSet, "  <link rel=\"start\" href=\"", &F::StartUrl, "\" />"},
    {TWhen::WhenSet, "  <link rel=\"next\" href=\"", &F::NextUrl, "\" />"},
    {TWhen::WhenSet, "  <link rel=\"prev\" href=\"", &F::PreviousUrl, "\" />"},
    {TWhen::Always, "  <title>", &F::DocumentTitle, "</title>"},
    {TWhen::Always, "  <style type=\"text/css\">", nullptr, ""},
    {TWhen::Always, "  <!--", nullptr, ""},
    {TWhen::WhenSet, "    a:link { color: ", &F::LinkColor, " }"},
    {TWhen::WhenSet, "    a:visited { color: ", &F::VisitedColor, " }"},
    {TWhen::WhenSet, "    a:active { color: ", &F::ActiveColor, " }"},
    {TWhen::Always, "  -->", nullptr, ""},
    {TWhen::Always, "  </style>", nullptr, ""},
    {TWhen::Always, "</head>", nullptr, ""},
    {TWhen::Always, "", nullptr, ""},
    {TWhen::Always, "<body>", nullptr, ""},
    {TWhen::Always, "", nullptr, ""},
    {TWhen::Always, "</body>", nullptr, ""},
    {TWhen::Always, "</html>", nullptr, ""},
};

std::string AllLines(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  F f;
  f.UseJavaScript = in.ConsumeBool();
  std::string* const optional[] = {
      &f.MetaAuthor, &f.MetaDescription, &f.MetaKeyword, &f.ContactAddress, &f.StyleSheetUrl,
      &f.BaseUrl,    &f.ContentsUrl,     &f.IndexUrl,    &f.ParentUrl,      &f.StartUrl,
      &f.NextUrl,    &f.PreviousUrl,     &f.LinkColor,   &f.VisitedColor,   &f.ActiveColor};
  f.Charset = in.ConsumeRandomLengthString(32);
  f.DocumentTitle = in.ConsumeRandomLengthString(32);
  for (std::string* value : optional) *value = in.ConsumeRandomLengthString(32);

  const std::vector<std::string> lines = ComposeHeader(f);
  // The whole header is printed only when an invariant breaks.
  const auto expect = [&lines](bool holds, const char* broken) {
    if (!holds) Fail(broken, AllLines(lines));
  };

  std::size_t setCount = f.UseJavaScript ? 1 : 0;
  for (const std::string* value : optional) setCount += value->empty() ? 0 : 1;
  expect(lines.size() == 19 + setCount, "not 19 lines plus one per set optional field");

  std::size_t next = 0;
  for (const TTemplateLine& t : Template) {
    const std::string_view value = t.Value ? std::string_view(f.*t.Value) : std::string_view();
    const bool written = t.When == TWhen::Always || (t.When == TWhen::WhenSet && !value.empty()) ||
                         (t.When == TWhen::WhenJavaScript && f.UseJavaScript);
    if (!written) continue;
    expect(next < lines.size(), "a template line is missing");
    const std::string_view line = lines[next++];
    const std::string_view prefix = t.Prefix, suffix = t.Suffix;
    expect(line.size() == prefix.size() + value.size() + suffix.size() &&
               line.starts_with(prefix) && line.substr(prefix.size(), value.size()) == value &&
               line.ends_with(suffix),
           "a line differs from its template line");
  }

  const std::string text = JoinHeaderLines(lines);
  std::size_t at = 0;
  for (const std::string& line : lines) {
    expect(
        text.compare(at, line.size(), line) == 0 && text.compare(at + line.size(), 2, "\r\n") == 0,
        "joined text is not every line followed by CR LF");
    at += line.size() + 2;
  }
  expect(text.size() == at, "joined text holds more than the lines");
  return 0;
}
