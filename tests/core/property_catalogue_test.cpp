#include "property_catalogue.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace markquill {
namespace {

using enum TValueKind;

// The catalogue as the design tables read: keywords joined by '|'.
struct Row {
  const char* name;
  const char* description;
  TValueKind kind;
  const char* firstCaption;
  const char* secondCaption;
  const char* keywords;
};
const Row kRows[] = {
    {"", "", vkNone, "", "", ""},
    {"background-attachment", "背景画像固定", vkChoice, "", "", "scroll|fixed"},
    {"background-color", "背景色", vkVerbatim, "色", "", ""},
    {"background-image", "背景画像", vkVerbatim, "URL", "", ""},
    {"background-position", "背景画像位置", vkPosition, "横(px)", "縦(px)", ""},
    {"background-repeat", "背景画像繰返", vkChoice, "", "", "repeat|repeat-x|repeat-y|no-repeat"},
    {"border-color", "枠色", vkVerbatim, "色", "", ""},
    {"border-style", "枠スタイル", vkChoice, "", "",
     "none|dotted|dashed|solid|double|groove|ridge|inset|outset"},
    {"border-width", "枠幅", vkPixels, "幅(px)", "", ""},
    {"clear", "文字回り込み解除", vkChoice, "", "", "none|left|right|both"},
    {"color", "フォント色", vkVerbatim, "色", "", ""},
    {"float", "文字回り込み", vkChoice, "", "", "none|left|right"},
    {"font-family", "フォント名", vkVerbatim, "名前", "", ""},
    {"font-size", "フォントサイズ", vkFontSize, "", "orサイズ(pt)",
     "xx-small|x-small|small|medium|large|x-large|xx-large"},
    {"font-style", "フォントスタイル", vkChoice, "", "", "normal|italic"},
    {"font-weight", "フォント太さ", vkChoice, "", "", "normal|bold"},
    {"height", "高さ", vkPixels, "高さ(px)", "", ""},
    {"letter-spacing", "文字間隔", vkPixels, "間隔(px)", "", ""},
    {"line-height", "行間隔", vkPixels, "間隔(px)", "", ""},
    {"list-style-type", "リストスタイル", vkChoice, "", "",
     "disc|circle|square|decimal|lower-roman|upper-roman|lower-alpha|upper-alpha|none"},
    {"margin", "上下左右マージン", vkPixels, "マージン(px)", "", ""},
    {"margin-bottom", "下マージン", vkPixels, "マージン(px)", "", ""},
    {"margin-left", "左マージン", vkPixels, "マージン(px)", "", ""},
    {"margin-right", "右マージン", vkPixels, "マージン(px)", "", ""},
    {"margin-top", "上マージン", vkPixels, "マージン(px)", "", ""},
    {"padding", "上下左右間隔", vkPixels, "間隔(px)", "", ""},
    {"padding-bottom", "下間隔", vkPixels, "間隔(px)", "", ""},
    {"padding-left", "左間隔", vkPixels, "間隔(px)", "", ""},
    {"padding-right", "右間隔", vkPixels, "間隔(px)", "", ""},
    {"padding-top", "上間隔", vkPixels, "間隔(px)", "", ""},
    {"text-align", "横位置揃え", vkChoice, "", "", "left|right|center|justify"},
    {"text-decoration", "文字装飾", vkChoice, "", "", "none|underline|overline|blink"},
    {"text-indent", "段落インデント", vkPixels, "幅(px)", "", ""},
    {"vertical-align", "縦位置揃え", vkChoice, "", "",
     "baseline|middle|sub|super|text-top|text-bottom|top|bottom"},
    {"width", "幅", vkPixels, "幅(px)", "", ""},
    {"white-space", "空白，改行処理", vkChoice, "", "", "normal|pre|nowrap"},
};

std::string KeywordsText(const TPropertyEntry& e) {
  std::string text;
  for (std::string_view keyword : e.Keywords) {
    if (!text.empty()) text += '|';
    text += keyword;
  }
  return text;
}

TEST(PropertyCatalogue, MatchesTheDesignTablesRowByRow) {
  ASSERT_EQ(PropertyCatalogue.size(), std::size(kRows));
  for (std::size_t i = 0; i < std::size(kRows); ++i) {
    SCOPED_TRACE("row " + std::to_string(i));
    const TPropertyEntry& e = PropertyCatalogue[i];
    EXPECT_EQ(e.Name, kRows[i].name);
    EXPECT_EQ(e.Description, kRows[i].description);
    EXPECT_EQ(e.Kind, kRows[i].kind);
    EXPECT_EQ(e.FirstCaption, kRows[i].firstCaption);
    EXPECT_EQ(e.SecondCaption, kRows[i].secondCaption);
    EXPECT_EQ(KeywordsText(e), kRows[i].keywords);
  }
}

TEST(ComposeDeclaration, ComposesTheDocumentedCases) {
  struct Case {
    const char* name;
    TDeclarationFields fields;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"color", {.Row = 10, .FirstValue = "#ffffff"}, "color: #ffffff"},
      {"background-color", {.Row = 2, .FirstValue = "red"}, "background-color: red"},
      {"verbatim empty", {.Row = 2}, "background-color: "},
      {"url form", {.Row = 3, .FirstValue = "url(back.png)"}, "background-image: url(back.png)"},
      {"bare url", {.Row = 3, .FirstValue = "back.png"}, "background-image: back.png"},
      {"font list",
       {.Row = 12, .FirstValue = "Arial, sans-serif"},
       "font-family: Arial, sans-serif"},
      {"width", {.Row = 34, .FirstValue = "100"}, "width: 100px"},
      {"pixels empty", {.Row = 34}, "width: px"},
      {"typed unit doubled", {.Row = 8, .FirstValue = "2px"}, "border-width: 2pxpx"},
      {"leading space kept", {.Row = 20, .FirstValue = " 5"}, "margin:  5px"},
      {"line-height", {.Row = 18, .FirstValue = "20"}, "line-height: 20px"},
      {"position",
       {.Row = 4, .FirstValue = "10", .SecondValue = "20"},
       "background-position: 10px 20px"},
      {"position first only", {.Row = 4, .FirstValue = "10"}, "background-position: 10px px"},
      {"position empty", {.Row = 4}, "background-position: px px"},
      {"keyword wins over size",
       {.Row = 13, .Keyword = "small", .SecondValue = "12"},
       "font-size: small"},
      {"issue example", {.Row = 13, .Keyword = "large", .SecondValue = "12"}, "font-size: large"},
      {"typed size", {.Row = 13, .SecondValue = "12"}, "font-size: 12pt"},
      {"size ignores first edit", {.Row = 13, .FirstValue = "12"}, "font-size: pt"},
      {"keyword", {.Row = 5, .Keyword = "no-repeat"}, "background-repeat: no-repeat"},
      {"no keyword", {.Row = 5}, "background-repeat: "},
      {"choice ignores edit",
       {.Row = 7, .Keyword = "dotted", .FirstValue = "5"},
       "border-style: dotted"},
      {"vertical-align", {.Row = 33, .Keyword = "text-bottom"}, "vertical-align: text-bottom"},
      {"white-space", {.Row = 35, .Keyword = "nowrap"}, "white-space: nowrap"},
      {"row 0", {}, ": "},
      {"row 0 ignores values",
       {.Row = 0, .Keyword = "k", .FirstValue = "1", .SecondValue = "2"},
       ": "},
      {"verbatim markup", {.Row = 10, .FirstValue = "\"<&>;}"}, "color: \"<&>;}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ComposeDeclaration(c.fields), c.expected);
  }
}

TEST(ComposeDeclaration, RowOutsideTheCatalogueThrowsNamingTheRange) {
  for (int row : {-1, 36, 1 << 30}) {
    try {
      ComposeDeclaration({.Row = row});
      ADD_FAILURE() << "no exception for row " << row;
    } catch (const std::out_of_range& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(std::to_string(row)), std::string::npos) << message;
      EXPECT_NE(message.find("0 to 35"), std::string::npos) << message;
    }
  }
}

}  // namespace
}  // namespace markquill
