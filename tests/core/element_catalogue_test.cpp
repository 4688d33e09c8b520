#include "element_catalogue.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace markquill {
namespace {

// The catalogue as the design table reads, one row per line:
// name, description, "caption>attribute" slots joined by '|', empty element.
struct Row {
  const char* name;
  const char* description;
  const char* slots;
  bool empty;
};
const Row kRows[] = {
    {"", "", "", false},
    {"a", "リンク", "リンク先URL>href", false},
    {"address", "連絡先(I)", "", false},
    {"b", "太字(I)", "", false},
    {"big", "文字を大きく(I)", "", false},
    {"blockquote", "引用(B)", "引用元URL>cite", false},
    {"br", "改行(B)", "", true},
    {"caption", "表のタイトル(I)", "", false},
    {"cite", "引用元(I)", "", false},
    {"div", "ブロック要素(B)", "", false},
    {"em", "強調(I)", "", false},
    {"h1", "見出し１(B)", "", false},
    {"h2", "見出し２(B)", "", false},
    {"h3", "見出し３(B)", "", false},
    {"h4", "見出し４(B)", "", false},
    {"h5", "見出し５(B)", "", false},
    {"h6", "見出し６(B)", "", false},
    {"hr", "罫線(B)", "", true},
    {"i", "斜体(I)", "", false},
    {"img", "画像(I)", "画像URL>src|コメント文>alt|幅>width|高さ>height", true},
    {"li", "リスト項目(B)", "", false},
    {"ol", "番号付きリスト(li)", "", false},
    {"p", "段落(B)", "", false},
    {"pre", "整形済みテキスト(B)", "", false},
    {"small", "文字を小さく(I)", "", false},
    {"span", "インライン要素(I)", "", false},
    {"strong", "強い強調(I)", "", false},
    {"sub", "下付き(I)", "", false},
    {"sup", "上付き(I)", "", false},
    {"table", "表(tr-td)",
     "枠幅>border|表幅>width|枠－枠間隔>cellpadding|枠－文字間隔>cellspacing|要約>summary", false},
    {"td", "表のセル(B)", "列結合数>colspan|行結合数>rowspan", false},
    {"tr", "表の行(td)", "", false},
    {"tt", "等幅(I)", "", false},
    {"ul", "リスト(li)", "", false},
};

std::string SlotsText(const TElementEntry& e) {
  std::string text;
  for (const auto& slot : e.Slots) {
    if (!text.empty()) text += '|';
    text += std::string(slot.Caption) + '>' + std::string(slot.Attribute);
  }
  return text;
}

TEST(ElementCatalogue, MatchesTheDesignTableRowByRow) {
  ASSERT_EQ(ElementCatalogue.size(), std::size(kRows));
  for (std::size_t i = 0; i < std::size(kRows); ++i) {
    SCOPED_TRACE("row " + std::to_string(i));
    const TElementEntry& e = ElementCatalogue[i];
    EXPECT_EQ(e.Name, kRows[i].name);
    EXPECT_EQ(e.Description, kRows[i].description);
    EXPECT_EQ(SlotsText(e), kRows[i].slots);
    EXPECT_EQ(e.EmptyElement, kRows[i].empty);
  }
}

TEST(ComposeTag, ComposesTheDocumentedCases) {
  struct Case {
    const char* name;
    TTagFields fields;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"td example",
       {.Row = 30, .ClassValue = "cell", .IdValue = "index", .Extra1 = "2", .Extra2 = "3"},
       R"(<td class="cell" id="index" colspan="2" rowspan="3"></td>)"},
      {"p bare", {.Row = 22}, "<p></p>"},
      {"row 0 bare", {}, "<></>"},
      {"row 0 with class", {.Row = 0, .ClassValue = "x"}, R"(< class="x"></>)"},
      {"img src only", {.Row = 19, .Extra1 = "a.png"}, R"(<img src="a.png" />)"},
      {"img skips empty alt",
       {.Row = 19, .Extra1 = "a.png", .Extra3 = "10", .Extra4 = "20"},
       R"(<img src="a.png" width="10" height="20" />)"},
      {"img bare", {.Row = 19}, "<img />"},
      {"br", {.Row = 6}, "<br />"},
      {"hr with id", {.Row = 17, .IdValue = "top"}, R"(<hr id="top" />)"},
      {"a style then href",
       {.Row = 1, .StyleValue = "color: red", .Extra1 = "index.html"},
       R"(<a style="color: red" href="index.html"></a>)"},
      {"blockquote cite",
       {.Row = 5, .Extra1 = "src.html"},
       R"(<blockquote cite="src.html"></blockquote>)"},
      {"table padding then spacing",
       {.Row = 29, .Extra1 = "1", .Extra2 = "100%", .Extra3 = "2", .Extra4 = "0"},
       R"(<table border="1" width="100%" cellpadding="2" cellspacing="0"></table>)"},
      {"table summary last",
       {.Row = 29, .Extra3 = "2", .Extra4 = "0", .Extra5 = "一覧"},
       R"(<table cellpadding="2" cellspacing="0" summary="一覧"></table>)"},
      {"div ignores extras", {.Row = 9, .Extra1 = "x"}, "<div></div>"},
      {"td ignores third extra", {.Row = 30, .Extra3 = "5"}, "<td></td>"},
      {"img ignores fifth extra", {.Row = 19, .Extra5 = "s"}, "<img />"},
      {"space is set", {.Row = 25, .ClassValue = " "}, R"(<span class=" "></span>)"},
      {"quotes verbatim",
       {.Row = 22, .StyleValue = R"(font-family: "x")"},
       R"(<p style="font-family: "x""></p>)"},
      {"markup verbatim", {.Row = 22, .IdValue = "<&>"}, R"(<p id="<&>"></p>)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ComposeTag(c.fields), c.expected);
  }
}

// An independent re-derivation: every row, with every value set, writes the
// common attributes, then each slot's attribute in slot order, then the right
// closing form.
TEST(ComposeTag, EveryRowWritesItsSlotsInOrder) {
  for (int row = 0; row < static_cast<int>(ElementCatalogue.size()); ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    const TTagFields f{row, "c", "i", "s", "1", "2", "3", "4", "5"};
    const TElementEntry& e = ElementCatalogue[static_cast<std::size_t>(row)];
    std::string expected = "<" + std::string(e.Name) + R"( class="c" id="i" style="s")";
    for (std::size_t k = 0; k < e.Slots.size(); ++k)
      expected += " " + std::string(e.Slots[k].Attribute) + "=\"" + std::to_string(k + 1) + "\"";
    expected += e.EmptyElement ? " />" : "></" + std::string(e.Name) + ">";
    EXPECT_EQ(ComposeTag(f), expected);
  }
}

TEST(ComposeTag, RowOutsideTheCatalogueThrowsNamingTheRange) {
  for (int row : {-1, 34, 1000}) {
    try {
      ComposeTag({.Row = row});
      ADD_FAILURE() << "no exception for row " << row;
    } catch (const std::out_of_range& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(std::to_string(row)), std::string::npos) << message;
      EXPECT_NE(message.find("0 to 33"), std::string::npos) << message;
    }
  }
}

}  // namespace
}  // namespace markquill
