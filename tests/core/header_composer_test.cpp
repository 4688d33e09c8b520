#include "header_composer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace markquill {
namespace {

const std::vector<std::string> kDefaultHeader = {
    R"(<?xml version="1.0" encoding=""?>)",
    R"(<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.1//EN")",
    R"(   "http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd">)",
    R"(<html xmlns="http://www.w3.org/1999/xhtml" xml:lang="ja">)",
    R"(<head>)",
    R"(  <meta http-equiv="Content-Type" content="text/html; charset=" />)",
    R"(  <meta http-equiv="Content-Style-Type" content="text/css" />)",
    R"(  <meta name="generator" content="MARKQUILL for XHTML1.1/CSS1 Ver.2.01" />)",
    R"(  <title></title>)",
    R"(  <style type="text/css">)",
    R"(  <!--)",
    R"(  -->)",
    R"(  </style>)",
    R"(</head>)",
    "",
    R"(<body>)",
    "",
    R"(</body>)",
    R"(</html>)",
};

TEST(ComposeHeader, AllFieldsEmptyGivesTheNineteenAlwaysLines) {
  const auto lines = ComposeHeader({});
  EXPECT_EQ(lines, kDefaultHeader);
  const std::string text = JoinHeaderLines(lines);
  EXPECT_EQ(text.size(), 524u);
  EXPECT_EQ(text.substr(text.size() - 9), "</html>\r\n");
  EXPECT_EQ(lines[2].size(), 50u);
  EXPECT_EQ(lines[3].size(), 57u);
}

TEST(ComposeHeader, EveryFieldSetGivesTheWholeTemplateInOrder) {
  THeaderFields f;
  f.Charset = "UTF-8";
  f.UseJavaScript = true;
  f.MetaAuthor = "author";
  f.MetaDescription = "description";
  f.MetaKeyword = "keyword";
  f.ContactAddress = "me@example.org";
  f.StyleSheetUrl = "style.css";
  f.DocumentTitle = "title";
  f.BaseUrl = "http://example.org/";
  f.ContentsUrl = "contents.html";
  f.IndexUrl = "index.html";
  f.ParentUrl = "parent.html";
  f.StartUrl = "start.html";
  f.NextUrl = "next.html";
  f.PreviousUrl = "prev.html";
  f.LinkColor = "#0000ff";
  f.VisitedColor = "#800080";
  f.ActiveColor = "#ff0000";
  const std::vector<std::string> expected = {
      R"(<?xml version="1.0" encoding="UTF-8"?>)",
      R"(<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.1//EN")",
      R"(   "http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd">)",
      R"(<html xmlns="http://www.w3.org/1999/xhtml" xml:lang="ja">)",
      R"(<head>)",
      R"(  <base href="http://example.org/" />)",
      R"(  <meta http-equiv="Content-Type" content="text/html; charset=UTF-8" />)",
      R"(  <meta http-equiv="Content-Script-Type" content="text/javascript" />)",
      R"(  <meta http-equiv="Content-Style-Type" content="text/css" />)",
      R"(  <meta name="author" content="author" />)",
      R"(  <meta name="description" content="description" />)",
      R"(  <meta name="keyword" content="keyword" />)",
      R"(  <meta name="generator" content="MARKQUILL for XHTML1.1/CSS1 Ver.2.01" />)",
      R"(  <link rev="made" href="mailto:me@example.org" />)",
      R"(  <link rel="stylesheet" href="style.css" />)",
      R"(  <link rel="contents" href="contents.html" />)",
      R"(  <link rel="index" href="index.html" />)",
      R"(  <link rel="parent" href="parent.html" />)",
      R"(  <link rel="start" href="start.html" />)",
      R"(  <link rel="next" href="next.html" />)",
      R"(  <link rel="prev" href="prev.html" />)",
      R"(  <title>title</title>)",
      R"(  <style type="text/css">)",
      R"(  <!--)",
      R"(    a:link { color: #0000ff })",
      R"(    a:visited { color: #800080 })",
      R"(    a:active { color: #ff0000 })",
      R"(  -->)",
      R"(  </style>)",
      R"(</head>)",
      "",
      R"(<body>)",
      "",
      R"(</body>)",
      R"(</html>)",
  };
  EXPECT_EQ(ComposeHeader(f), expected);
}

// Each optional field must add exactly its own line, at its own place, and
// nothing else: setting it alone is compared against the default header with
// that one line inserted.
struct OptionalLine {
  const char* name;
  std::string THeaderFields::*field;
  std::size_t insertBefore;  // index into the default header
  std::string line;          // for the value "v"
};

TEST(ComposeHeader, EachOptionalFieldAddsOnlyItsLineInPlace) {
  const std::vector<OptionalLine> cases = {
      {"BaseUrl", &THeaderFields::BaseUrl, 5, R"(  <base href="v" />)"},
      {"MetaAuthor", &THeaderFields::MetaAuthor, 7, R"(  <meta name="author" content="v" />)"},
      {"MetaDescription", &THeaderFields::MetaDescription, 7,
       R"(  <meta name="description" content="v" />)"},
      {"MetaKeyword", &THeaderFields::MetaKeyword, 7, R"(  <meta name="keyword" content="v" />)"},
      {"ContactAddress", &THeaderFields::ContactAddress, 8,
       R"(  <link rev="made" href="mailto:v" />)"},
      {"StyleSheetUrl", &THeaderFields::StyleSheetUrl, 8,
       R"(  <link rel="stylesheet" href="v" />)"},
      {"ContentsUrl", &THeaderFields::ContentsUrl, 8, R"(  <link rel="contents" href="v" />)"},
      {"IndexUrl", &THeaderFields::IndexUrl, 8, R"(  <link rel="index" href="v" />)"},
      {"ParentUrl", &THeaderFields::ParentUrl, 8, R"(  <link rel="parent" href="v" />)"},
      {"StartUrl", &THeaderFields::StartUrl, 8, R"(  <link rel="start" href="v" />)"},
      {"NextUrl", &THeaderFields::NextUrl, 8, R"(  <link rel="next" href="v" />)"},
      {"PreviousUrl", &THeaderFields::PreviousUrl, 8, R"(  <link rel="prev" href="v" />)"},
      {"LinkColor", &THeaderFields::LinkColor, 11, R"(    a:link { color: v })"},
      {"VisitedColor", &THeaderFields::VisitedColor, 11, R"(    a:visited { color: v })"},
      {"ActiveColor", &THeaderFields::ActiveColor, 11, R"(    a:active { color: v })"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    THeaderFields f;
    f.*c.field = "v";
    auto expected = kDefaultHeader;
    expected.insert(expected.begin() + static_cast<long>(c.insertBefore), c.line);
    EXPECT_EQ(ComposeHeader(f), expected);
  }
}

TEST(ComposeHeader, LineCountFollowsTheSetFieldsOverAllSubsets) {
  std::string THeaderFields::*const optional[] = {
      &THeaderFields::MetaAuthor,     &THeaderFields::MetaDescription, &THeaderFields::MetaKeyword,
      &THeaderFields::ContactAddress, &THeaderFields::StyleSheetUrl,   &THeaderFields::BaseUrl,
      &THeaderFields::ContentsUrl,    &THeaderFields::IndexUrl,        &THeaderFields::ParentUrl,
      &THeaderFields::StartUrl,       &THeaderFields::NextUrl,         &THeaderFields::PreviousUrl,
      &THeaderFields::LinkColor,      &THeaderFields::VisitedColor,    &THeaderFields::ActiveColor,
  };
  constexpr unsigned kCount = std::size(optional);
  for (unsigned mask = 0; mask < (1u << (kCount + 1)); mask += 7) {  // a spread of subsets
    THeaderFields f;
    std::size_t set = 0;
    for (unsigned k = 0; k < kCount; ++k)
      if (mask & (1u << k)) {
        f.*optional[k] = "x";
        ++set;
      }
    f.UseJavaScript = (mask >> kCount) & 1u;
    const auto lines = ComposeHeader(f);
    ASSERT_EQ(lines.size(), 19 + set + (f.UseJavaScript ? 1 : 0)) << "mask " << mask;
    EXPECT_EQ(lines.front(), R"(<?xml version="1.0" encoding=""?>)");
    EXPECT_EQ(lines.back(), "</html>");
  }
}

TEST(ComposeHeader, ValuesPassVerbatim) {
  struct Case {
    const char* name;
    THeaderFields fields;
    std::size_t index;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"charset euc-jp line 1",
       {.Charset = "EUC-JP"},
       0,
       R"(<?xml version="1.0" encoding="EUC-JP"?>)"},
      {"charset euc-jp line 7",
       {.Charset = "EUC-JP"},
       5,
       R"(  <meta http-equiv="Content-Type" content="text/html; charset=EUC-JP" />)"},
      {"quotes and angle brackets",
       {.MetaAuthor = "a\"b<c"},
       7,
       R"(  <meta name="author" content="a"b<c" />)"},
      {"ampersand in title", {.DocumentTitle = "A & B"}, 8, "  <title>A & B</title>"},
      {"one space is set", {.LinkColor = " "}, 11, "    a:link { color:   }"},
      {"leading space kept", {.BaseUrl = " x"}, 5, R"(  <base href=" x" />)"},
      {"non-ascii", {.DocumentTitle = "日本語\t"}, 8, "  <title>日本語\t</title>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto lines = ComposeHeader(c.fields);
    ASSERT_GT(lines.size(), c.index);
    EXPECT_EQ(lines[c.index], c.line);
  }
}

TEST(ComposeHeader, ScriptTypeLineStandsBetweenContentTypeAndStyleType) {
  THeaderFields f;
  f.UseJavaScript = true;
  const auto lines = ComposeHeader(f);
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(lines[5].find("Content-Type"), 20u);
  EXPECT_EQ(lines[6], R"(  <meta http-equiv="Content-Script-Type" content="text/javascript" />)");
  EXPECT_EQ(lines[7], R"(  <meta http-equiv="Content-Style-Type" content="text/css" />)");
}

TEST(ComposeHeader, BaseAndPreviousOnlyStandNextToHeadAndTitle) {
  THeaderFields f;
  f.BaseUrl = "b";
  f.PreviousUrl = "p";
  const auto lines = ComposeHeader(f);
  ASSERT_EQ(lines.size(), 21u);
  EXPECT_EQ(lines[4], "<head>");
  EXPECT_EQ(lines[5], R"(  <base href="b" />)");
  EXPECT_EQ(lines[9], R"(  <link rel="prev" href="p" />)");
  EXPECT_EQ(lines[10], "  <title></title>");
}

TEST(JoinHeaderLines, EndsEveryLineWithCrLf) {
  EXPECT_EQ(JoinHeaderLines({}), "");
  EXPECT_EQ(JoinHeaderLines({""}), "\r\n");
  EXPECT_EQ(JoinHeaderLines({"a", "", "b"}), "a\r\n\r\nb\r\n");
}

}  // namespace
}  // namespace markquill
