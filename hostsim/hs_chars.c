/* Character services: the class table, the five translation tables and the
 * character-set cursor and packing services, with an optional double-byte
 * session in which bytes 0x81-0xFE lead a two-byte character. */
#include <ctype.h>
#include <string.h>

#include "hostsim/hs_internal.h"

static unsigned char classes[256];
static unsigned char tables[CL_XLATE_COUNT][256];
/* The control block points to this array of table pointers rather than to the tables, so
   translation t is reached through table_ptrs[t]. */
static unsigned char *table_ptrs[CL_XLATE_COUNT];
static int dbcs;
/* Only the address matters: a non-null control-block slot pointing here marks a double-byte
   session, and a null slot marks a single-byte one. */
static int dbcs_word;

/* One byte of class flags per character: upper, lower or digit for the ASCII letters and digits, 0
   for every other byte. */
static int is_lead(unsigned char c) { return dbcs && c >= 0x81 && c <= 0xfe; }

void hs_set_dbcs(int on)
{
    dbcs = on;
    /* The flag and the control-block slot change together, so the module and these services see
       the same session. */
    hs_gcb()[CL_GCB_DBCS] = on ? &dbcs_word : NULL;
}

/* Writes control-block slots, so it runs after hs_init has zeroed the block; it always ends in a
   single-byte session. */
void hs_chars_init(void)
{
    for (int c = 0; c < 256; c++) {
        classes[c] = (unsigned char)((c >= 'A' && c <= 'Z' ? CL_CLASS_UPPER : 0) |
                                     (c >= 'a' && c <= 'z' ? CL_CLASS_LOWER : 0) |
                                     (c >= '0' && c <= '9' ? CL_CLASS_DIGIT : 0));
        /* Every table starts as the identity; only the lower and upper tables are then
           overwritten, so tables[CL_XLATE_LOWER]['A'] is 'a' and 'a' stays 'a'. */
        for (int t = 0; t < CL_XLATE_COUNT; t++)
            tables[t][c] = (unsigned char)c;
        tables[CL_XLATE_LOWER][c] = (unsigned char)(c >= 'A' && c <= 'Z' ? c + 32 : c);
        tables[CL_XLATE_UPPER][c] = (unsigned char)(c >= 'a' && c <= 'z' ? c - 32 : c);
    }
    for (int t = 0; t < CL_XLATE_COUNT; t++)
        table_ptrs[t] = tables[t];
    hs_gcb()[CL_GCB_CHARCLASS] = classes;
    hs_gcb()[CL_GCB_XLATE] = table_ptrs;
    hs_set_dbcs(0);
}

/* Class of byte `index`: 1 single-byte character, 2 lead byte, 3 trail byte. */
static int hs_wzsxoff(long id, void *cursor, int index)
{
    hs_enter(id, 4, 35);
    const cl_charcursor *cur = (const cl_charcursor *)cursor;
    if (index < 0 || index >= cur->len)
        return 0;
    if (!dbcs)
        return 1;
    /* A trail byte can only be recognised from its lead, so the scan starts at byte 0; a lead byte
       in the last position counts as single. For bytes 0x81 0x40 0x41, index 1 gives 3 and index 2
       gives 1. */
    for (int i = 0; i < cur->len; i++) {
        if (is_lead((unsigned char)cur->text[i]) && i + 1 < cur->len) {
            if (i == index)
                return 2;
            if (i + 1 == index)
                return 3;
            i++;
        } else if (i == index) {
            return 1;
        }
    }
    return 1;
}

/* Each lead byte and its trail become one code with the lead in the high byte; codes needs room
   for len entries. For 0x81 0x40 'A' it stores 0x8140 and 0x41 and returns 2. */
static int hs_wzsxpck(long id, const char *bytes, int len, uint16_t *codes)
{
    hs_enter(id, 4, 36);
    int n = 0;
    for (int i = 0; i < len; i++) {
        unsigned char c = (unsigned char)bytes[i];
        if (is_lead(c) && i + 1 < len) {
            codes[n++] = (uint16_t)(c << 8 | (unsigned char)bytes[i + 1]);
            i++;
        } else {
            codes[n++] = c;
        }
    }
    return n;
}

/* A code above 255 gives two bytes, high first; the loop stops at the first code that no longer
   fits in len rather than splitting it, and writes no terminator. The result is the number of
   bytes written. */
static int hs_wzsxupk(long id, const uint16_t *codes, int count, char *bytes, int len)
{
    hs_enter(id, 4, 61);
    int k = 0;
    for (int i = 0; i < count; i++) {
        if (codes[i] > 255) {
            if (k + 2 > len)
                break;
            bytes[k++] = (char)(codes[i] >> 8);
            bytes[k++] = (char)(codes[i] & 0xff);
        } else {
            if (k + 1 > len)
                break;
            bytes[k++] = (char)codes[i];
        }
    }
    return k;
}

void hs_chars_install(void)
{
    HS_INSTALL(wzsxoff, 4, 35);
    HS_INSTALL(wzsxpck, 4, 36);
    HS_INSTALL(wzsxupk, 4, 61);
}
