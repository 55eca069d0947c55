// GetIDsOfNames over an interface description with each of the lookup rules.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "com/dispatch.h"
#include "com/test_subject.h"

namespace {

// Looks names up in two interface descriptions, one derived from the other, under different rule
// sets, and compares both the HRESULT and the whole array of DISPIDs. Each table row carries its
// description, rules, names and expected ids. The loop turns the names into the pointer array that
// GetIDsOfNames takes. A failed lookup is checked as closely as a successful one, because the ids
// found before the failure stay in the array.
struct NamesRow {
    const char* what;
    const com::TInterfaceDesc* face;
    com::TDispatchRules rules;
    std::vector<std::u16string> names;
    HRESULT hr;
    std::vector<DISPID> dispids;
};

// In these rule sets the first flag admits inherited members, the second the get_ and put_
// accessor names, and the third parameter names.
constexpr com::TDispatchRules kPlain{true, false, false};
constexpr com::TDispatchRules kAccessors{true, true, false};
constexpr com::TDispatchRules kParameters{true, false, true};
constexpr com::TDispatchRules kOwnOnly{false, true, true};

TEST(GetIDsOfNames, RulesAndFailures) {
    const auto* subject = &test::kSubjectFace;
    const auto* subject2 = &test::kSubject2Face;
    // A member name gives its DISPID, a parameter name its zero-based position: rate and Label,
    // the third and fourth parameters of Configure, give 2 and 3. After the first unknown name the
    // rest stay unresolved, so Title gives -1 there instead of 4.
    const NamesRow rows[] = {
        {"exact", subject, kPlain, {u"Greet"}, S_OK, {1}},
        {"any case", subject, kPlain, {u"gREET"}, S_OK, {1}},
        {"property", subject, kPlain, {u"TITLE"}, S_OK, {4}},
        {"no accessor names", subject, kPlain, {u"get_Title"}, DISP_E_UNKNOWNNAME, {-1}},
        {"get accessor", subject, kAccessors, {u"get_Title"}, S_OK, {4}},
        {"put accessor", subject, kAccessors, {u"PUT_title"}, S_OK, {4}},
        {"get of a get-only", subject, kAccessors, {u"get_Ratio"}, S_OK, {3}},
        {"put of a get-only", subject, kAccessors, {u"put_Ratio"}, DISP_E_UNKNOWNNAME, {-1}},
        {"accessor of a method", subject, kAccessors, {u"get_Greet"}, DISP_E_UNKNOWNNAME, {-1}},
        {"prefix alone", subject, kAccessors, {u"get_"}, DISP_E_UNKNOWNNAME, {-1}},
        {"parameters", subject, kParameters, {u"Configure", u"rate", u"Label"}, S_OK, {7, 2, 3}},
        {"parameter first", subject, kParameters, {u"pShade"}, S_OK, {0}},
        {"retval parameter", subject, kParameters, {u"pTwice"}, S_OK, {3}},
        {"no parameter names", subject, kPlain, {u"Greet", u"name"}, DISP_E_UNKNOWNNAME, {1, -1}},
        {"first unknown stops",
         subject,
         kPlain,
         {u"Greet", u"Nope", u"Title"},
         DISP_E_UNKNOWNNAME,
         {1, -1, -1}},
        {"empty name", subject, kPlain, {u""}, DISP_E_UNKNOWNNAME, {-1}},
        {"base member", subject2, kPlain, {u"Greet", u"Scale"}, S_OK, {1, 20}},
        {"own members only",
         subject2,
         kOwnOnly,
         {u"Scale", u"Greet"},
         DISP_E_UNKNOWNNAME,
         {20, -1}},
        {"own parameters only",
         subject2,
         kOwnOnly,
         {u"factor", u"count"},
         DISP_E_UNKNOWNNAME,
         {0, -1}},
        {"derived member not in base", subject, kPlain, {u"Scale"}, DISP_E_UNKNOWNNAME, {-1}},
    };
    for (const NamesRow& row : rows) {
        // LPOLESTR points to writable text, so the names are copied. The copies must outlive the
        // pointers taken from them.
        std::vector<std::u16string> copies = row.names;
        std::vector<LPOLESTR> names;
        for (std::u16string& name : copies) names.push_back(name.data());
        // A filler no row expects, so a slot left unwritten shows up, also after a failure.
        std::vector<DISPID> dispids(names.size(), 12345);
        EXPECT_EQ(com::GetIDsOfNames(*row.face, row.rules, names.data(),
                                     static_cast<UINT>(names.size()), dispids.data()),
                  row.hr)
            << row.what;
        EXPECT_EQ(dispids, row.dispids) << row.what;
    }
}

TEST(GetIDsOfNames, NullArguments) {
    DISPID dispid = 0;
    // With a count of zero neither array is looked at, so null is accepted for both.
    EXPECT_EQ(com::GetIDsOfNames(test::kSubjectFace, kPlain, nullptr, 0, nullptr), S_OK);
    EXPECT_EQ(com::GetIDsOfNames(test::kSubjectFace, kPlain, nullptr, 1, &dispid), E_INVALIDARG);
    // A null entry in a valid array counts as an unknown name, not as an invalid argument, and its
    // id is still set.
    LPOLESTR none = nullptr;
    EXPECT_EQ(com::GetIDsOfNames(test::kSubjectFace, kPlain, &none, 1, &dispid),
              DISP_E_UNKNOWNNAME);
    EXPECT_EQ(dispid, DISPID_UNKNOWN);
}

}  // namespace
