// ParamType2: the type codes shared by parameter blocks and function publishing (float 0, int 1,
// point3 3, bool 4, string 8, texture map 15, ...), with the tab and by-value modifiers.
#pragma once

enum ParamType2 {
    TYPE_FLOAT = 0,
    TYPE_INT = 1,
    TYPE_RGBA = 2,
    TYPE_POINT3 = 3,
    TYPE_BOOL = 4,
    TYPE_ANGLE = 5,
    TYPE_PCNT_FRAC = 6,
    TYPE_WORLD = 7,
    TYPE_STRING = 8,
    TYPE_FILENAME = 9,
    TYPE_HSV = 10,
    TYPE_COLOR_CHANNEL = 11,
    TYPE_TIMEVALUE = 12,
    TYPE_RADIOBTN_INDEX = 13,
    TYPE_MTL = 14,
    TYPE_TEXMAP = 15,
    TYPE_BITMAP = 16,
    TYPE_INODE = 17,
    TYPE_REFTARG = 18,
    TYPE_INDEX = 19,
    TYPE_MATRIX3 = 20,
    TYPE_PBLOCK2 = 21,
    TYPE_POINT4 = 22,
    TYPE_FRGBA = 23,
    TYPE_ENUM = 24,
    TYPE_VOID = 25,
    TYPE_UNSPECIFIED = 0x7fff,
};

#define TYPE_TAB 0x0800
#define TYPE_BY_REF 0x1000
#define TYPE_BY_VAL 0x2000
#define TYPE_BY_PTR 0x4000
#define TYPE_POINT3_BV ParamType2(TYPE_POINT3 + TYPE_BY_VAL)
#define TYPE_INODE_TAB ParamType2(TYPE_INODE + TYPE_TAB)
#define TYPE_TEXMAP_TAB ParamType2(TYPE_TEXMAP + TYPE_TAB)
#define TYPE_FLOAT_TAB ParamType2(TYPE_FLOAT + TYPE_TAB)
#define TYPE_INT_TAB ParamType2(TYPE_INT + TYPE_TAB)
