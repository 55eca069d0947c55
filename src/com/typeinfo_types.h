// The structures and constants of ITypeInfo with their Windows layouts and values for the pointer
// size. A Windows build takes these from the system headers instead.
#pragma once

#include <cstddef>
#include <cstdint>

#include "com/interfaces.h"
#include "com/types.h"
#include "com/variant.h"

using ULONG_PTR = std::uintptr_t;

// The fixed INT base keeps the enumeration at 4 bytes, on which the offsets in TYPEATTR depend.
enum TYPEKIND : INT {
    TKIND_ENUM = 0,
    TKIND_RECORD = 1,
    TKIND_MODULE = 2,
    TKIND_INTERFACE = 3,
    TKIND_DISPATCH = 4,
    TKIND_COCLASS = 5,
    TKIND_ALIAS = 6,
    TKIND_UNION = 7,
};

enum FUNCKIND : INT {
    FUNC_VIRTUAL = 0,
    FUNC_PUREVIRTUAL = 1,
    FUNC_NONVIRTUAL = 2,
    FUNC_STATIC = 3,
    FUNC_DISPATCH = 4,
};

enum CALLCONV : INT {
    CC_FASTCALL = 0,
    CC_CDECL = 1,
    CC_MSCPASCAL = 2,
    // The same value as CC_MSCPASCAL, so a switch cannot have a case for both.
    CC_PASCAL = 2,
    CC_MACPASCAL = 3,
    CC_STDCALL = 4,
    CC_FPFASTCALL = 5,
    CC_SYSCALL = 6,
    CC_MPWCDECL = 7,
    CC_MPWPASCAL = 8,
};

// Tells a reader of VARDESC which member of its union is in use.
enum VARKIND : INT {
    VAR_PERINSTANCE = 0,
    VAR_STATIC = 1,
    VAR_CONST = 2,
    VAR_DISPATCH = 3,
};

// TYPEATTR::wTypeFlags
inline constexpr WORD TYPEFLAG_FAPPOBJECT = 0x1;
inline constexpr WORD TYPEFLAG_FCANCREATE = 0x2;
inline constexpr WORD TYPEFLAG_FLICENSED = 0x4;
inline constexpr WORD TYPEFLAG_FPREDECLID = 0x8;
inline constexpr WORD TYPEFLAG_FHIDDEN = 0x10;
inline constexpr WORD TYPEFLAG_FCONTROL = 0x20;
// These are bits to be combined: a dual interface of this library reports 0x40 | 0x100 | 0x1000 =
// 0x1140.
inline constexpr WORD TYPEFLAG_FDUAL = 0x40;
inline constexpr WORD TYPEFLAG_FNONEXTENSIBLE = 0x80;
inline constexpr WORD TYPEFLAG_FOLEAUTOMATION = 0x100;
inline constexpr WORD TYPEFLAG_FRESTRICTED = 0x200;
inline constexpr WORD TYPEFLAG_FAGGREGATABLE = 0x400;
inline constexpr WORD TYPEFLAG_FREPLACEABLE = 0x800;
inline constexpr WORD TYPEFLAG_FDISPATCHABLE = 0x1000;
inline constexpr WORD TYPEFLAG_FREVERSEBIND = 0x2000;
inline constexpr WORD TYPEFLAG_FPROXY = 0x4000;

// PARAMDESC::wParamFlags
inline constexpr USHORT PARAMFLAG_NONE = 0x0;
inline constexpr USHORT PARAMFLAG_FIN = 0x1;
inline constexpr USHORT PARAMFLAG_FOUT = 0x2;
inline constexpr USHORT PARAMFLAG_FLCID = 0x4;
inline constexpr USHORT PARAMFLAG_FRETVAL = 0x8;
inline constexpr USHORT PARAMFLAG_FOPT = 0x10;
inline constexpr USHORT PARAMFLAG_FHASDEFAULT = 0x20;
inline constexpr USHORT PARAMFLAG_FHASCUSTDATA = 0x40;

// IDLDESC::wIDLFlags
inline constexpr USHORT IDLFLAG_NONE = 0x0;
// The four IDL bits equal their PARAMFLAG counterparts, so in, out, lcid and retval read the same
// through either side of ELEMDESC's union.
inline constexpr USHORT IDLFLAG_FIN = 0x1;
inline constexpr USHORT IDLFLAG_FOUT = 0x2;
inline constexpr USHORT IDLFLAG_FLCID = 0x4;
inline constexpr USHORT IDLFLAG_FRETVAL = 0x8;

// ITypeInfo::GetImplTypeFlags
inline constexpr INT IMPLTYPEFLAG_FDEFAULT = 0x1;
inline constexpr INT IMPLTYPEFLAG_FSOURCE = 0x2;
inline constexpr INT IMPLTYPEFLAG_FRESTRICTED = 0x4;
inline constexpr INT IMPLTYPEFLAG_FDEFAULTVTABLE = 0x8;

// Stands for the type itself where a member id is expected, as in GetDocumentation.
inline constexpr MEMBERID MEMBERID_NIL = DISPID_UNKNOWN;

// Declared but not defined, as the structures below hold nothing but pointers to them.
struct ARRAYDESC;
struct PARAMDESCEX;

struct TYPEDESC {
    // vt decides which member is valid; for a plain type such as VT_I4 none of them is.
    union {
        TYPEDESC* lptdesc;   // VT_PTR, VT_SAFEARRAY
        ARRAYDESC* lpadesc;  // VT_CARRAY
        HREFTYPE hreftype;   // VT_USERDEFINED
    };
    VARTYPE vt;
};

struct IDLDESC {
    ULONG_PTR dwReserved;
    USHORT wIDLFlags;
};

struct PARAMDESC {
    // Meaningful when PARAMFLAG_FHASDEFAULT is set.
    PARAMDESCEX* pparamdescex;
    USHORT wParamFlags;
};

struct ELEMDESC {
    TYPEDESC tdesc;
    // Both members are a pointer-sized field followed by a USHORT, so the flags lie at the same
    // offset whichever one is written.
    union {
        IDLDESC idldesc;
        PARAMDESC paramdesc;
    };
};

// Clients read this memory by offset, so the order and width of the fields are a binary contract
// and must not be rearranged.
struct TYPEATTR {
    GUID guid;
    LCID lcid;
    DWORD dwReserved;
    MEMBERID memidConstructor;
    MEMBERID memidDestructor;
    LPOLESTR lpstrSchema;
    ULONG cbSizeInstance;
    TYPEKIND typekind;
    WORD cFuncs;
    WORD cVars;
    WORD cImplTypes;
    // In bytes and 16 bits wide, which caps the vtable size that can be reported at 65535.
    WORD cbSizeVft;
    WORD cbAlignment;
    WORD wTypeFlags;
    WORD wMajorVerNum;
    WORD wMinorVerNum;
    TYPEDESC tdescAlias;
    IDLDESC idldescType;
};

struct FUNCDESC {
    MEMBERID memid;
    SCODE* lprgscode;
    ELEMDESC* lprgelemdescParam;
    FUNCKIND funckind;
    INVOKEKIND invkind;
    CALLCONV callconv;
    SHORT cParams;
    SHORT cParamsOpt;
    // A byte offset into the vtable, not a slot number.
    SHORT oVft;
    SHORT cScodes;
    ELEMDESC elemdescFunc;
    WORD wFuncFlags;
};

struct VARDESC {
    MEMBERID memid;
    LPOLESTR lpstrSchema;
    // varkind, at the end of the structure, must be read before either member is used.
    union {
        ULONG oInst;          // VAR_PERINSTANCE: the field's offset
        VARIANT* lpvarValue;  // VAR_CONST: the value
    };
    ELEMDESC elemdescVar;
    WORD wVarFlags;
    VARKIND varkind;
};

static_assert(sizeof(TYPEKIND) == 4 && sizeof(FUNCKIND) == 4 && sizeof(CALLCONV) == 4 &&
              sizeof(VARKIND) == 4 && sizeof(INVOKEKIND) == 4);

#if defined(__x86_64__) || defined(_M_X64) || defined(__aarch64__) || defined(_M_ARM64)
// Windows x64 sizes and the offsets a client reads most.
static_assert(sizeof(TYPEDESC) == 16 && sizeof(IDLDESC) == 16 && sizeof(PARAMDESC) == 16);
static_assert(sizeof(ELEMDESC) == 32);
// With 8-byte pointers, the GUID and four 4-byte fields take 32 bytes, the schema pointer ends at
// 40 and cbSizeInstance at 44, where typekind begins. Eight WORDs from 48 reach 64, and two
// 16-byte structures complete the 96.
static_assert(sizeof(TYPEATTR) == 96 && offsetof(TYPEATTR, typekind) == 44 &&
              offsetof(TYPEATTR, cFuncs) == 48 && offsetof(TYPEATTR, tdescAlias) == 64);
// The three enumerations end at 36; four SHORTs follow to 44, and elemdescFunc's pointer alignment
// moves it to 48.
static_assert(sizeof(FUNCDESC) == 88 && offsetof(FUNCDESC, cParams) == 36 &&
              offsetof(FUNCDESC, oVft) == 40 && offsetof(FUNCDESC, elemdescFunc) == 48);
static_assert(sizeof(VARDESC) == 64 && offsetof(VARDESC, elemdescVar) == 24 &&
              offsetof(VARDESC, varkind) == 60);
#elif defined(__i386__) || defined(_M_IX86)
// 32-bit Windows sizes.
static_assert(sizeof(TYPEDESC) == 8 && sizeof(IDLDESC) == 8 && sizeof(PARAMDESC) == 8);
static_assert(sizeof(ELEMDESC) == 16);
// Smaller pointers shift the fields: typekind starts at 40 here, so cFuncs is at 44 and not 48.
static_assert(sizeof(TYPEATTR) == 76 && offsetof(TYPEATTR, cFuncs) == 44);
static_assert(sizeof(FUNCDESC) == 52 && offsetof(FUNCDESC, elemdescFunc) == 32);
static_assert(sizeof(VARDESC) == 36);
#endif
