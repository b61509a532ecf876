/*
 * Checks form decoding, the strict number parsers, the first-failure rule of FieldReader, and the
 * UTF-8 and device id checks. Most tests run a real body through Form::Parse and then look at the
 * stored fields or read them through a FieldReader. Each FieldReader keeps its first error for
 * good, so a test that expects a different error starts a new reader on the same form.
 */
#include "server/core/form.h"

#include <gtest/gtest.h>

namespace hqserver {
namespace {

TEST(FormTest, DecodesWhatTheClientSends) {
  std::string error;
  auto form = Form::Parse("clientApiVersion=1.2&secretKey=a%2Bb%26c&deviceOs=Android+13&empty=&flag", &error);
  ASSERT_TRUE(form) << error;
  EXPECT_EQ(*form->Find("clientApiVersion"), "1.2");
  EXPECT_EQ(*form->Find("secretKey"), "a+b&c");
  EXPECT_EQ(*form->Find("deviceOs"), "Android 13");
  EXPECT_EQ(*form->Find("empty"), "");
  EXPECT_EQ(*form->Find("flag"), "");
  EXPECT_EQ(form->Find("missing"), nullptr);
}

TEST(FormTest, RepeatedNameKeepsTheFirstValue) {
  std::string error;
  auto form = Form::Parse("gameId=1&gameId=2&&", &error);
  ASSERT_TRUE(form);
  EXPECT_EQ(*form->Find("gameId"), "1");
  EXPECT_EQ(form->Size(), 1u);
}

TEST(FormTest, RefusesMalformedEncoding) {
  std::string many;
  // Builds 65 different names, f0 to f64, one more than kMaxFields. They must differ, since
  // repeated names are not counted.
  for (int i = 0; i < 65; ++i) many += "f" + std::to_string(i) + "=1&";
  // Covers cut-off and non-hex escapes, an empty name, and control characters that appear only
  // after decoding. The line feed is refused here because it stands in a name; in a value it would
  // pass.
  const char* cases[] = {"a=%", "a=%4", "a=%zz", "=1", "a=%00", "a%0A=1", "a=%7f", "a=%1b"};
  for (const char* body : cases) {
    std::string error;
    EXPECT_FALSE(Form::Parse(body, &error)) << body;
    EXPECT_FALSE(error.empty()) << body;
  }
  std::string error;
  EXPECT_FALSE(Form::Parse(many, &error));
}

TEST(FormTest, NumbersMustBeWholeAndInvariant) {
  struct Case {
    const char* text;
    std::optional<int64_t> asInt;
    std::optional<double> asDecimal;
  };
  // The integer and decimal columns differ on purpose: "1e3" and "5." are decimals only, and
  // twenty nines overflow int64_t but still fit a double.
  const Case cases[] = {
      {"42", 42, 42.0},          {"-7", -7, -7.0},          {"1.2", std::nullopt, 1.2},
      {"", std::nullopt, std::nullopt},   {" 1", std::nullopt, std::nullopt}, {"1 ", std::nullopt, std::nullopt},
      {"+1", std::nullopt, std::nullopt}, {"1,5", std::nullopt, std::nullopt}, {"nan", std::nullopt, std::nullopt},
      {"inf", std::nullopt, std::nullopt}, {"0x10", std::nullopt, std::nullopt}, {"1e3", std::nullopt, 1000.0},
      {"99999999999999999999", std::nullopt, 1e20}, {".5", std::nullopt, 0.5}, {"5.", std::nullopt, 5.0},
      {"1e999", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseInt(c.text), c.asInt) << c.text;
    EXPECT_EQ(ParseDecimal(c.text), c.asDecimal) << c.text;
  }
}

TEST(FormTest, FieldReaderNamesTheFirstBadField) {
  std::string error;
  auto form = Form::Parse("a=x&b=5&c=1.5&d=2&e=", &error);
  ASSERT_TRUE(form);
  FieldReader r(*form);
  EXPECT_EQ(r.Int("b", 0, 10), 5);
  EXPECT_TRUE(r.Ok());
  r.Int("a", 0, 10);
  // This second failure must not replace the one for 'a'.
  r.Int("missing", 0, 10);
  EXPECT_EQ(r.Error(), "invalid field 'a': not an integer");

  FieldReader range(*form);
  range.Int("d", 3, 10);
  EXPECT_EQ(range.Error(), "invalid field 'd': out of range");

  FieldReader missing(*form);
  missing.Text("secretKey", 10);
  EXPECT_EQ(missing.Error(), "missing field 'secretKey'");

  FieldReader empty(*form);
  empty.Text("e", 10);
  EXPECT_FALSE(empty.Ok());
  FieldReader emptyAllowed(*form);
  emptyAllowed.Text("e", 10, true);
  EXPECT_TRUE(emptyAllowed.Ok());
  // An absent optional field gives no value and leaves the reader Ok.
  EXPECT_FALSE(emptyAllowed.OptionalInt("nothing", 0, 1));
  EXPECT_TRUE(emptyAllowed.Ok());
}

TEST(FormTest, TextFieldsMustBeUtf8) {
  struct Case {
    const char* text;
    bool valid;
  };
  // The last literal is split because a hex escape takes in every hex digit that follows, and 'b'
  // is one.
  const Case cases[] = {
      {"plain", true},          {"Gal\xc3\xa1xy \xe2\x82\xac \xf0\x9f\x98\x80", true},
      {"\xc3", false},          {"\xc0\xaf", false},  // overlong
      {"\xed\xa0\x80", false},  // surrogate
      {"\xf4\x90\x80\x80", false},  // beyond U+10FFFF
      {"\xff", false},          {"a\x80" "b", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.text;
    std::string error;
    auto form = Form::Parse(std::string("deviceModel=") + c.text, &error);
    // Parsing succeeds even for the invalid texts, as Form::Parse looks only for control
    // characters; the refusal must come from Text.
    ASSERT_TRUE(form);
    FieldReader r(*form);
    r.Text("deviceModel", 100);
    EXPECT_EQ(r.Ok(), c.valid) << c.text;
  }
}

TEST(FormTest, DeviceIdsArePrintableAndBounded) {
  EXPECT_TRUE(IsValidDeviceId("a"));
  EXPECT_TRUE(IsValidDeviceId(std::string(128, 'x')));
  // Includes a space and '~', the two ends of the accepted range 0x20..0x7e.
  EXPECT_TRUE(IsValidDeviceId("0f3c-AB 9_~"));
  EXPECT_FALSE(IsValidDeviceId(""));
  EXPECT_FALSE(IsValidDeviceId(std::string(129, 'x')));
  EXPECT_FALSE(IsValidDeviceId("tab\there"));
  EXPECT_FALSE(IsValidDeviceId("\xc3\xa9t\xc3\xa9"));
}

}  // namespace
}  // namespace hqserver
