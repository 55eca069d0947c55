// The IDL reader on small libraries: what it computes (slots, layouts, implicit enumerator
// values) and how it refuses text that a type library could not be built from.

#include <gtest/gtest.h>

#include <string>

#include "idl_model.h"

namespace {

// A library with one record, one enumeration, two interfaces and the class; `extra` goes into
// the library block, `members` into the derived interface.
std::string Library(const std::string& extra, const std::string& members = "") {
    // The text parses as it stands, so a case that adds one bad piece fails for that piece alone.
    // DISPIDs 1 to 3 are taken, which is why added members use 4. Extra declarations come after
    // both interfaces and before the class.
    return R"(
import "oaidl.idl";
[uuid(11111111-2222-3333-4444-555555555555), version(2.3), helpstring("Small")]
library Small {
    importlib("stdole2.tlb");
    typedef enum EColour { RED = -1, GREEN, BLUE = 0x10, CYAN } EColour;
    typedef [uuid(21111111-2222-3333-4444-555555555555)] struct TRec {
        short a; double b; EColour c; float d;
    } TRec;
    [object, uuid(31111111-2222-3333-4444-555555555555), dual, oleautomation]
    interface IBase : IDispatch {
        [id(1)] HRESULT Go([in] TRec rec, [out] EColour* colour);
        [id(2), propget] HRESULT Size([out, retval] long* pVal);
        [id(2), propput] HRESULT Size([in] long newVal);
    };
    [object, uuid(41111111-2222-3333-4444-555555555555), dual]
    interface IMore : IBase {
        [id(3)] HRESULT Stop(void);
)" + members +
           R"(
    };
)" + extra +
           R"(
    [uuid(51111111-2222-3333-4444-555555555555)]
    coclass Thing { [default] interface IMore; interface IBase; };
};
)";
}

// Parses the unmodified library, which also shows that the refusals further down are not caused by
// the shared text.
TEST(IdlParser, ComputesSlotsLayoutsAndValues) {
    const idl::Library lib = idl::ParseIdl(Library(""));
    EXPECT_EQ(lib.name, "Small");
    // version(2.3) is split at the dot into two whole numbers.
    EXPECT_EQ(lib.majorVersion, 2u);
    EXPECT_EQ(lib.minorVersion, 3u);
    ASSERT_EQ(lib.interfaces.size(), 2u);
    const idl::Interface& base = lib.interfaces[0];
    ASSERT_EQ(base.members.size(), 3u);
    // The seven slots before it belong to IUnknown (3) and IDispatch (4).
    EXPECT_EQ(base.members[0].slot, 7u);
    // The getter and the setter of Size share DISPID 2 but are two functions, so they take slots 8
    // and 9.
    EXPECT_EQ(base.members[2].slot, 9u);
    EXPECT_EQ(base.members[1].kind, idl::EMemberKind::kPropertyGet);
    // Both accessors are called Size in the IDL; the prefix tells them apart in C++.
    EXPECT_EQ(idl::CppMethodName(base.members[2]), "put_Size");
    EXPECT_EQ(base.members[0].params[0].type.kind, idl::ETypeKind::kRecord);
    // The parameter is an EColour*, and its kind is still that of the type pointed to.
    EXPECT_EQ(base.members[0].params[1].type.kind, idl::ETypeKind::kEnum);
    EXPECT_EQ(base.members[0].params[1].direction, idl::EDirection::kOut);
    // A derived interface continues after its base's last slot.
    EXPECT_EQ(lib.interfaces[1].members.at(0).slot, 10u);

    // An enumerator without a value is the one before it plus 1: GREEN is -1 + 1 = 0, and CYAN
    // follows 0x10 as 17.
    const idl::Enum& colour = lib.enums.at(0);
    ASSERT_EQ(colour.members.size(), 4u);
    EXPECT_EQ(colour.members[0].value, -1);
    EXPECT_EQ(colour.members[1].value, 0);
    EXPECT_EQ(colour.members[2].value, 16);
    EXPECT_EQ(colour.members[3].value, 17);

    // short at 0, double aligned to 8, the enumeration 4 bytes, size rounded to 8.
    const idl::Record& rec = lib.records.at(0);
    ASSERT_EQ(rec.fields.size(), 4u);
    // The short ends at 2, so six bytes of padding follow before the double.
    EXPECT_EQ(rec.fields[1].offset, 8u);
    EXPECT_EQ(rec.fields[2].offset, 16u);
    EXPECT_EQ(rec.fields[3].offset, 20u);
    // The float ends at 20 + 4 = 24, already a multiple of 8, so nothing is added.
    EXPECT_EQ(rec.size, 24u);

    ASSERT_EQ(lib.coclass.entries.size(), 2u);
    // The default belongs to the entry marked [default], and the entries keep the order of the
    // text.
    EXPECT_TRUE(lib.coclass.entries[0].isDefault);
    EXPECT_FALSE(lib.coclass.entries[1].isDefault);
}

struct TBadIdl {
    // Becomes the test's name, so it must be unique and made of letters and digits.
    const char* name;
    // A std::string, as most cases are put together by Library at run time.
    std::string text;
    const char* message;  // a part of the error's text
    int line;             // 0: not checked
};

class IdlParserRefuses : public testing::TestWithParam<TBadIdl> {};

// A case passes only if parsing throws an IdlError with the expected text; an exception of another
// type is not caught here and fails the test.
TEST_P(IdlParserRefuses, WithALineAndAReason) {
    const TBadIdl& bad = GetParam();
    try {
        idl::ParseIdl(bad.text);
        // Reached only when the bad text was parsed without an error.
        FAIL() << "accepted";
    } catch (const idl::IdlError& e) {
        // Looks for a fragment, so the message may carry more around it, such as a position.
        EXPECT_NE(std::string(e.what()).find(bad.message), std::string::npos) << e.what();
        if (bad.line) {
            EXPECT_EQ(e.Line(), bad.line) << e.what();
        }
    }
}

// Cases built with Library leave the line at 0, because it would change with each edit of the
// shared text. DispidTaken reuses the DISPID of Go, which the base declares, so the check has to
// cover inherited members. BadNumber is above the 32-bit maximum of 2147483647.
INSTANTIATE_TEST_SUITE_P(
    Cases, IdlParserRefuses,
    testing::Values(
        TBadIdl{"Empty", "", "no library", 0},
        TBadIdl{"UnterminatedComment", "/* open\n\n", "unterminated comment", 1},
        TBadIdl{"UnterminatedString", "import \"oaidl.idl;", "unterminated string", 1},
        TBadIdl{"StringBroken", "import \"oaidl.idl;\n\";", "line break inside a string", 1},
        TBadIdl{"StrayCharacter", Library("    #define X\n"), "unexpected character '#'", 0},
        TBadIdl{"MissingSemicolon", "[uuid(11111111-2222-3333-4444-555555555555)] library L {}",
                "expected ';', found end of file", 1},
        TBadIdl{"UnknownType", Library("", "[id(4)] HRESULT F([in] TNothing x);"),
                "unknown type TNothing", 0},
        TBadIdl{"DispidTaken", Library("", "[id(1)] HRESULT Again();"), "DISPID 1 is taken by Go",
                0},
        TBadIdl{"NotHresult", Library("", "[id(4)] long F();"), "return HRESULT", 0},
        TBadIdl{"NoId", Library("", "HRESULT F();"), "without [id]", 0},
        TBadIdl{"OutByValue", Library("", "[id(4)] HRESULT F([out] long x);"), "not a pointer", 0},
        TBadIdl{"InAndOut", Library("", "[id(4)] HRESULT F([in, out] long* x);"),
                "either [in] or [out]", 0},
        TBadIdl{"RetvalNotLast",
                Library("", "[id(4)] HRESULT F([out, retval] long* x, [in] long y);"),
                "not the last", 0},
        TBadIdl{"GetWithoutRetval", Library("", "[id(4), propget] HRESULT P([in] long x);"),
                "propget without", 0},
        TBadIdl{"PutWithTwo", Library("", "[id(4), propput] HRESULT P([in] long x, [in] long y);"),
                "propput takes one", 0},
        TBadIdl{"UnknownBase",
                Library("[object, uuid(61111111-2222-3333-4444-555555555555)] interface X : IY "
                        "{};\n"),
                "base IY is not declared", 0},
        TBadIdl{"DeclaredTwice", Library("typedef enum EColour { X } EColour;\n"),
                "EColour is declared twice", 0},
        TBadIdl{"TypedefNameDiffers", Library("typedef enum E1 { X } E2;\n"), "differs from E1", 0},
        TBadIdl{"NoUuid", Library("[object] interface IX : IDispatch {};\n"), "IX has no uuid", 0},
        TBadIdl{"BadNumber", Library("typedef enum E1 { X = 99999999999 } E1;\n"),
                "not a 32-bit integer", 0}),
    [](const testing::TestParamInfo<TBadIdl>& param) { return std::string(param.param.name); });

TEST(IdlParser, RefusesAClassWithoutOneDefault) {
    std::string text = Library("");
    // Removes the ten characters of the only default mark, leaving two entries without one. Should
    // the shared text lose that mark, find gives npos and replace throws outside EXPECT_THROW, so
    // the test fails instead of passing for nothing.
    text.replace(text.find("[default] "), 10, "");
    EXPECT_THROW(idl::ParseIdl(text), idl::IdlError);
}

}  // namespace
