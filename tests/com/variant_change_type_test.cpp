// VariantChangeType between the automation types of the contract.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "com/test_variant.h"

namespace {

using test::Describe;
using test::Var;

// Converts into a fresh, empty VARIANT and returns the readable outcome. The string is built
// before `result` goes out of scope and frees any BSTR it received.
std::string Convert(const VARIANT& source, VARTYPE vt, USHORT flags = 0) {
    Var result;
    const HRESULT hr = VariantChangeType(&result, &source, flags, vt);
    return Describe(hr, result.v);
}

// The order fixes the columns of PairRow::expected, so a type added here needs a value in the same
// place in every row and a larger size in both arrays.
constexpr std::array<VARTYPE, 9> kTargets = {VT_EMPTY, VT_I2, VT_I4,   VT_INT, VT_UI4,
                                             VT_R4,    VT_R8, VT_BOOL, VT_BSTR};

struct PairRow {
    const char* name;
    // A function and not a stored VARIANT, so each use gets its own value and a text source its
    // own BSTR to free.
    VARIANT (*make)();
    std::array<const char*, 9> expected;  // in the order of kTargets
};

// Even null converts to VT_EMPTY, but to nothing else here. Negative numbers overflow in VT_UI4,
// yet true, stored as -1, becomes 4294967295 there. Halves go to the even neighbour: 2.5 gives 2
// and -1.5 gives -2. A real is tested for zero before any rounding, so 0.1 is true although it
// gives 0 as an integer.
const PairRow kPairs[] = {
    {"empty",
     [] { return test::Empty(); },
     {"EMPTY", "I2:0", "I4:0", "INT:0", "UI4:0", "R4:0", "R8:0", "BOOL:0", "BSTR:"}},
    {"null",
     [] { return test::Null(); },
     {"EMPTY", "MISMATCH", "MISMATCH", "MISMATCH", "MISMATCH", "MISMATCH", "MISMATCH", "MISMATCH",
      "MISMATCH"}},
    {"i2",
     [] { return test::I2(-5); },
     {"EMPTY", "I2:-5", "I4:-5", "INT:-5", "OVERFLOW", "R4:-5", "R8:-5", "BOOL:-1", "BSTR:-5"}},
    {"i4",
     [] { return test::I4(70000); },
     {"EMPTY", "OVERFLOW", "I4:70000", "INT:70000", "UI4:70000", "R4:70000", "R8:70000", "BOOL:-1",
      "BSTR:70000"}},
    {"int",
     [] { return test::Int(-7); },
     {"EMPTY", "I2:-7", "I4:-7", "INT:-7", "OVERFLOW", "R4:-7", "R8:-7", "BOOL:-1", "BSTR:-7"}},
    {"ui4",
     [] { return test::UI4(4000000000u); },
     {"EMPTY", "OVERFLOW", "OVERFLOW", "OVERFLOW", "UI4:4000000000", "R4:4e+09", "R8:4000000000",
      "BOOL:-1", "BSTR:4000000000"}},
    {"r4",
     [] { return test::R4(2.5f); },
     {"EMPTY", "I2:2", "I4:2", "INT:2", "UI4:2", "R4:2.5", "R8:2.5", "BOOL:-1", "BSTR:2.5"}},
    {"r8",
     [] { return test::R8(-1.5); },
     {"EMPTY", "I2:-2", "I4:-2", "INT:-2", "OVERFLOW", "R4:-1.5", "R8:-1.5", "BOOL:-1",
      "BSTR:-1.5"}},
    {"r8 tenth",
     [] { return test::R8(0.1); },
     {"EMPTY", "I2:0", "I4:0", "INT:0", "UI4:0", "R4:0.100000001", "R8:0.10000000000000001",
      "BOOL:-1", "BSTR:0.1"}},
    {"true",
     [] { return test::Bool(true); },
     {"EMPTY", "I2:-1", "I4:-1", "INT:-1", "UI4:4294967295", "R4:-1", "R8:-1", "BOOL:-1",
      "BSTR:-1"}},
    {"false",
     [] { return test::Bool(false); },
     {"EMPTY", "I2:0", "I4:0", "INT:0", "UI4:0", "R4:0", "R8:0", "BOOL:0", "BSTR:0"}},
    {"text 25",
     [] { return test::Str(u"25"); },
     {"EMPTY", "I2:25", "I4:25", "INT:25", "UI4:25", "R4:25", "R8:25", "BOOL:-1", "BSTR:25"}},
    {"text 2.5",
     [] { return test::Str(u"2.5"); },
     {"EMPTY", "I2:2", "I4:2", "INT:2", "UI4:2", "R4:2.5", "R8:2.5", "BOOL:-1", "BSTR:2.5"}},
    {"text abc",
     [] { return test::Str(u"abc"); },
     {"EMPTY", "MISMATCH", "MISMATCH", "MISMATCH", "MISMATCH", "MISMATCH", "MISMATCH", "MISMATCH",
      "BSTR:abc"}},
};

// Checks each source three ways: directly, through a typed reference, and through a reference to
// the whole VARIANT. All three must give the same outcome, including the same failure.
TEST(VariantChangeType, EveryPairOfTypesByValueAndByReference) {
    for (const PairRow& row : kPairs) {
        for (std::size_t t = 0; t < kTargets.size(); ++t) {
            // Made anew for each target, so one conversion can't affect the next.
            Var source(row.make());
            EXPECT_EQ(Convert(source.v, kTargets[t]), row.expected[t])
                << row.name << " to vt " << kTargets[t];
            // These two types hold no value that a typed reference could point to.
            if (source.v.vt == VT_EMPTY || source.v.vt == VT_NULL) continue;
            // A plain VARIANT and not a Var, because `source` keeps ownership of the value.
            const VARIANT reference = test::RefTo(source.v);
            EXPECT_EQ(Convert(reference, kTargets[t]), row.expected[t])
                << row.name << " by reference to vt " << kTargets[t];
            // The same through a referenced VARIANT.
            VARIANT throughVariant;
            VariantInit(&throughVariant);
            // The outer type says just that a VARIANT follows; the real type has to be read from
            // the one pvarVal points to.
            throughVariant.vt = VT_BYREF | VT_VARIANT;
            throughVariant.pvarVal = &source.v;
            EXPECT_EQ(Convert(throughVariant, kTargets[t]), row.expected[t])
                << row.name << " through VT_VARIANT to vt " << kTargets[t];
        }
    }
}

// Unlike PairRow, each row names its own target type, so a limit can be tested against the type it
// belongs to.
struct EdgeRow {
    VARIANT (*make)();
    VARTYPE vt;
    const char* expected;
};

// The range is checked after rounding. 32767.49 rounds to 32767 and fits VT_I2; 32767.5 is a tie
// that goes to the even 32768 and overflows, while -32768.5 goes to -32768 and fits. In the same
// way -0.5 becomes 0 for VT_UI4, but -0.51 becomes -1 and overflows. NaN has no integer value and
// counts as an overflow too, as does infinity converted to VT_R4.
TEST(VariantChangeType, IntegerRangesAndHalfEvenRounding) {
    const EdgeRow rows[] = {
        {[] { return test::I4(32767); }, VT_I2, "I2:32767"},
        {[] { return test::I4(32768); }, VT_I2, "OVERFLOW"},
        {[] { return test::I4(-32768); }, VT_I2, "I2:-32768"},
        {[] { return test::I4(-32769); }, VT_I2, "OVERFLOW"},
        {[] { return test::I4(-1); }, VT_UI4, "OVERFLOW"},
        {[] { return test::UI4(2147483647u); }, VT_I4, "I4:2147483647"},
        {[] { return test::UI4(2147483648u); }, VT_I4, "OVERFLOW"},
        {[] { return test::R8(32767.49); }, VT_I2, "I2:32767"},
        {[] { return test::R8(32767.5); }, VT_I2, "OVERFLOW"},
        {[] { return test::R8(-32768.5); }, VT_I2, "I2:-32768"},
        {[] { return test::R8(2147483647.4); }, VT_I4, "I4:2147483647"},
        {[] { return test::R8(2147483647.5); }, VT_I4, "OVERFLOW"},
        {[] { return test::R8(-2147483648.5); }, VT_INT, "INT:-2147483648"},
        {[] { return test::R8(-2147483648.51); }, VT_INT, "OVERFLOW"},
        {[] { return test::R8(-0.5); }, VT_UI4, "UI4:0"},
        {[] { return test::R8(-0.51); }, VT_UI4, "OVERFLOW"},
        {[] { return test::R8(4294967294.5); }, VT_UI4, "UI4:4294967294"},
        {[] { return test::R8(4294967295.5); }, VT_UI4, "OVERFLOW"},
        {[] { return test::R8(0.5); }, VT_I4, "I4:0"},
        {[] { return test::R8(1.5); }, VT_I4, "I4:2"},
        {[] { return test::R8(2.5); }, VT_I4, "I4:2"},
        {[] { return test::R8(3.5); }, VT_I4, "I4:4"},
        {[] { return test::R8(-2.5); }, VT_I4, "I4:-2"},
        {[] { return test::R8(2.5000001); }, VT_I4, "I4:3"},
        {[] { return test::R4(-3.5f); }, VT_I2, "I2:-4"},
        {[] { return test::R8(std::nan("")); }, VT_I4, "OVERFLOW"},
        {[] { return test::R8(1e39); }, VT_R4, "OVERFLOW"},
        {[] { return test::R8(-1e39); }, VT_R4, "OVERFLOW"},
        {[] { return test::R8(3.4e38); }, VT_R4, "R4:3.39999995e+38"},
        {[] { return test::R8(std::numeric_limits<double>::infinity()); }, VT_R4, "OVERFLOW"},
    };
    for (const EdgeRow& row : rows) {
        Var source(row.make());
        // On a mismatch the message shows the source value, since the rows have no names.
        EXPECT_EQ(Convert(source.v, row.vt), row.expected) << Describe(S_OK, source.v);
    }
}

// Holds the text itself and not a maker, as the source is a string in each row.
struct TextRow {
    const char16_t* text;
    VARTYPE vt;
    const char* expected;
};

// Separates text that isn't a number, a mismatch, from a number that doesn't fit, an overflow.
// Blanks around the number are allowed, but not inside it. The whole value decides the range, not
// the exponent alone: 0.0001e312 is 1e308 and fits, while 1000e306 is 1e309 and doesn't. Values
// too small for a double become 0 without an error. For VT_BOOL the words true and false work in
// any case, and so does a number, where nonzero means true.
TEST(VariantChangeType, TextToNumbersAndBooleans) {
    const TextRow rows[] = {
        {u"25", VT_I4, "I4:25"},
        {u" 7 ", VT_I4, "I4:7"},
        {u"\t-12\r\n", VT_I2, "I2:-12"},
        {u"+4", VT_UI4, "UI4:4"},
        {u"1e3", VT_I4, "I4:1000"},
        {u"1E+3", VT_R8, "R8:1000"},
        {u"2.5", VT_I4, "I4:2"},
        {u"3.5", VT_I4, "I4:4"},
        {u".5", VT_R8, "R8:0.5"},
        {u"5.", VT_R8, "R8:5"},
        {u"70000", VT_I2, "OVERFLOW"},
        {u"-1", VT_UI4, "OVERFLOW"},
        {u"4294967295", VT_UI4, "UI4:4294967295"},
        {u"1e400", VT_R8, "OVERFLOW"},
        {u"-1e400", VT_R8, "OVERFLOW"},
        {u"1e-400", VT_R8, "R8:0"},
        {u"0.001e-330", VT_R8, "R8:0"},
        {u"1000e306", VT_R8, "OVERFLOW"},
        {u"0.0001e312", VT_R8, "R8:1e+308"},
        {u"1e39", VT_R4, "OVERFLOW"},
        {u"", VT_I4, "MISMATCH"},
        {u"   ", VT_R8, "MISMATCH"},
        {u"abc", VT_I4, "MISMATCH"},
        {u"12abc", VT_I4, "MISMATCH"},
        {u"1 2", VT_I4, "MISMATCH"},
        {u"1.2.3", VT_R8, "MISMATCH"},
        {u"1e", VT_R8, "MISMATCH"},
        {u"e5", VT_R8, "MISMATCH"},
        {u".", VT_R8, "MISMATCH"},
        {u"-", VT_I4, "MISMATCH"},
        {u"0x10", VT_I4, "MISMATCH"},
        {u"1,5", VT_R8, "MISMATCH"},
        {u"inf", VT_R8, "MISMATCH"},
        {u"nan", VT_R8, "MISMATCH"},
        {u"\u0661\u0662", VT_I4, "MISMATCH"},  // Arabic-Indic digits
        {u"True", VT_BOOL, "BOOL:-1"},
        {u"TRUE", VT_BOOL, "BOOL:-1"},
        {u" false ", VT_BOOL, "BOOL:0"},
        {u"FaLsE", VT_BOOL, "BOOL:0"},
        {u"0", VT_BOOL, "BOOL:0"},
        {u"2", VT_BOOL, "BOOL:-1"},
        {u"-0.0", VT_BOOL, "BOOL:0"},
        {u"yes", VT_BOOL, "MISMATCH"},
        {u"", VT_BOOL, "MISMATCH"},
        {u"True", VT_I4, "MISMATCH"},
    };
    for (const TextRow& row : rows) {
        // Str allocates the BSTR and Var frees it at the end of each pass.
        Var source(test::Str(row.text));
        EXPECT_EQ(Convert(source.v, row.vt), row.expected) << test::Narrow(row.text);
    }
}

// Reals get the shortest digits that identify the value in their own type, so the float 0.1f gives
// "0.1" and not the digits of its double form. 123456789012345 is written out, but 1e15 switches
// to an exponent; on the small side 0.00001 is written out and -2.5e-7 isn't. Negative zero loses
// its sign. The lowest LONG is written as a subtraction because 2147483648 doesn't fit an int
// literal.
TEST(VariantChangeType, NumbersAndBooleansToText) {
    const EdgeRow rows[] = {
        {[] { return test::R8(2.5); }, VT_BSTR, "BSTR:2.5"},
        {[] { return test::R8(1.0 / 3); }, VT_BSTR, "BSTR:0.3333333333333333"},
        {[] { return test::R8(0.1 + 0.2); }, VT_BSTR, "BSTR:0.30000000000000004"},
        {[] { return test::R8(123456789012345.0); }, VT_BSTR, "BSTR:123456789012345"},
        {[] { return test::R8(1e15); }, VT_BSTR, "BSTR:1E+15"},
        {[] { return test::R8(1e20); }, VT_BSTR, "BSTR:1E+20"},
        {[] { return test::R8(-2.5e-7); }, VT_BSTR, "BSTR:-2.5E-07"},
        {[] { return test::R8(0.00001); }, VT_BSTR, "BSTR:0.00001"},
        {[] { return test::R8(-0.0); }, VT_BSTR, "BSTR:0"},
        {[] { return test::R4(0.1f); }, VT_BSTR, "BSTR:0.1"},
        {[] { return test::R4(16777216.0f); }, VT_BSTR, "BSTR:1.6777216E+07"},
        {[] { return test::I4(-2147483647 - 1); }, VT_BSTR, "BSTR:-2147483648"},
        {[] { return test::UI4(4294967295u); }, VT_BSTR, "BSTR:4294967295"},
    };
    for (const EdgeRow& row : rows) {
        Var source(row.make());
        EXPECT_EQ(Convert(source.v, row.vt), row.expected) << Describe(S_OK, source.v);
    }
    Var yes(test::Bool(true)), no(test::Bool(false));
    // Either flag alone is enough to get words. Without them true becomes "-1", as kPairs expects.
    for (USHORT flags : {VARIANT_ALPHABOOL, VARIANT_LOCALBOOL}) {
        EXPECT_EQ(Convert(yes.v, VT_BSTR, flags), "BSTR:True");
        EXPECT_EQ(Convert(no.v, VT_BSTR, flags), "BSTR:False");
    }
}

// Sends doubles to text and back and expects exactly the same value, with no tolerance. The list
// has the smallest positive double, 5e-324, the largest one, and 4503599627370497, which is 2 to
// the 52nd plus 1 and would lose its last digit in a text of 15 digits.
TEST(VariantChangeType, RealTextReadsBackTheSameValue) {
    for (double value : {2.5, 0.1, 1.0 / 3, 1e-300, 5e-324, 1.7976931348623157e308, -123.456e-10,
                         4503599627370497.0}) {
        Var source(test::R8(value));
        Var text;
        // ASSERT stops here on failure, because the next step would have no text to read.
        ASSERT_EQ(VariantChangeType(&text, &source, 0, VT_BSTR), S_OK);
        Var back;
        ASSERT_EQ(VariantChangeType(&back, &text, 0, VT_R8), S_OK);
        EXPECT_EQ(back.v.dblVal, value) << test::Narrow(com::BstrView(text.v.bstrVal));
    }
}

// Tells a type code that isn't valid, BADVARTYPE, from a valid type that has no conversion to the
// other one, MISMATCH.
TEST(VariantChangeType, BadTypesAndUnsupportedPairs) {
    Var number(test::I4(1));
    Var bogus;
    // 0x7FF is no automation type; it is rejected as a source here and as a target below.
    bogus.v.vt = 0x7FF;
    EXPECT_EQ(Convert(bogus.v, VT_I4), "BADVARTYPE");
    EXPECT_EQ(Convert(number.v, 0x7FF), "BADVARTYPE");
    // A target must be a plain type: VT_I4 is fine by itself, but not with the reference or array
    // bit added.
    EXPECT_EQ(Convert(number.v, VT_BYREF | VT_I4), "BADVARTYPE");
    EXPECT_EQ(Convert(number.v, VT_ARRAY | VT_I4), "BADVARTYPE");
    EXPECT_EQ(Convert(number.v, VT_DATE), "MISMATCH");
    Var date;
    // Just the type is set, since the checks below look at the type and not at the date.
    date.v.vt = VT_DATE;
    EXPECT_EQ(Convert(date.v, VT_I4), "MISMATCH");
    EXPECT_EQ(Convert(date.v, VT_DATE), "VT:7");  // any type converts to itself
    VARIANT nullReference;
    VariantInit(&nullReference);
    nullReference.vt = VT_BYREF | VT_I4;
    // 80070057 is E_INVALIDARG: a reference to nothing is a bad argument, not a type problem.
    EXPECT_EQ(Convert(nullReference, VT_I4), "HRESULT:80070057");
    EXPECT_EQ(VariantChangeType(nullptr, &number.v, 0, VT_I4), E_INVALIDARG);
}

// Covers a destination that is also the source, directly or through a reference, and one that
// already holds a string. The result has to be complete before the old content is freed.
TEST(VariantChangeType, InPlaceAndFailureLeavesDestination) {
    Var value(test::Str(u"42"));
    ASSERT_EQ(VariantChangeType(&value, &value, 0, VT_I4), S_OK);  // the BSTR is freed
    EXPECT_EQ(Describe(S_OK, value.v), "I4:42");
    ASSERT_EQ(VariantChangeType(&value, &value, 0, VT_BSTR), S_OK);
    EXPECT_EQ(Describe(S_OK, value.v), "BSTR:42");
    // Same type onto itself: freeing the string before copying it would lose the text.
    ASSERT_EQ(VariantChangeType(&value, &value, 0, VT_BSTR), S_OK);
    EXPECT_EQ(Describe(S_OK, value.v), "BSTR:42");

    Var kept(test::Str(u"keep"));
    Var bad(test::Str(u"abc"));
    // Calls VariantChangeType directly because Convert uses a new destination each time and
    // couldn't show that the old one is kept.
    EXPECT_EQ(VariantChangeType(&kept, &bad, 0, VT_I4), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(Describe(S_OK, kept.v), "BSTR:keep");

    // The result replaces a string the destination held (ASan reports a leak otherwise).
    Var number(test::R8(0.25));
    ASSERT_EQ(VariantChangeType(&kept, &number, 0, VT_BSTR), S_OK);
    EXPECT_EQ(Describe(S_OK, kept.v), "BSTR:0.25");

    // A referenced VARIANT converted into itself.
    Var target(test::Str(u"7"));
    VARIANT reference;
    VariantInit(&reference);
    reference.vt = VT_BYREF | VT_VARIANT;
    reference.pvarVal = &target.v;
    // The source is reached through `reference` but lives in `target`, so comparing the two
    // arguments' addresses wouldn't reveal the overlap. Clearing the destination first would free
    // the "7" before it is read.
    ASSERT_EQ(VariantChangeType(&target, &reference, 0, VT_I2), S_OK);
    EXPECT_EQ(Describe(S_OK, target.v), "I2:7");
}

}  // namespace
