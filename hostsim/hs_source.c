/* Tokenizer, source manager and statement parser. Until they are built these
 * are inert stand-ins: they note their call and report an empty source. */
#include <stddef.h>

#include "hostsim/hs_internal.h"

/* Only their addresses are used, as the track and parser handles given to the module. */
static int track_obj, parser_obj;

static int hs_wztxdotr(long id, void *descriptor, void *tables)
{ hs_enter(id, 0, 402); (void)descriptor, (void)tables; return 0; }
/* Copies at most buflen characters and pads the rest with blanks, unterminated: "ab" into 5 bytes
   gives "ab   " and returns 2; a null token or text gives all blanks and 0. */
static int hs_xtoknam(long id, const cl_token *t, char *buf, int buflen, int mode)
{
    hs_enter(id, 31, 7);
    (void)mode;
    int n = 0;
    if (t && t->text)
        for (; n < t->length && n < buflen; n++)
            buf[n] = t->text[n];
    for (int i = n; i < buflen; i++)
        buf[i] = ' ';
    return n;
}
/* Every token reads as the number 0, with result 0. */
static int hs_xtoknum(long id, const cl_token *t, double *value)
{ hs_enter(id, 31, 8); (void)t; *value = 0; return 0; }
static int hs_xtsces(long id) { hs_enter(id, 31, 17); return 0; }
/* Reports the whole text as taken without storing any of it. */
static int hs_xttpsh(long id, void *track, const char *text, int len)
{ hs_enter(id, 31, 20); (void)track, (void)text; return len; }
static int hs_xttpshe(long id, void *track) { hs_enter(id, 31, 21); (void)track; return 0; }
static int hs_xttpshi(long id, void *track) { hs_enter(id, 31, 22); (void)track; return 0; }
/* Every track is the same object, and xtrakdp releases nothing. */
static void *hs_xtrakcp(long id, void *env) { hs_enter(id, 31, 26); (void)env; return &track_obj; }
static int hs_xtrakdp(long id, void *track) { hs_enter(id, 31, 27); (void)track; return 0; }
static int hs_xttksp(long id, void *track, int option, int on)
{ hs_enter(id, 31, 38); (void)track, (void)option, (void)on; return 0; }
static int hs_xhqrel(long id, void *track, int a, int b)
{ hs_enter(id, 31, 103); (void)track, (void)a, (void)b; return 0; }
/* No token is ever produced, so the module meets the end of the source at once. */
static cl_token *hs_xttk(long id, void *track, int mode, void *parser)
{ hs_enter(id, 31, 121); (void)track, (void)mode, (void)parser; return NULL; }
static int hs_xtanch(long id, void *state) { hs_enter(id, 31, 137); (void)state; return 0; }
static int hs_xttkdr(long id, void *track, void *parser)
{ hs_enter(id, 31, 171); (void)track, (void)parser; return 0; }
static int hs_xttssq(long id, void *track, int q) { hs_enter(id, 31, 180); (void)track, (void)q; return 0; }
static int hs_xttscmt(long id, void *track, int on) { hs_enter(id, 31, 187); (void)track, (void)on; return 0; }
static int hs_xttkst(long id, void *track, void *parser, int n)
{ hs_enter(id, 31, 189); (void)track, (void)parser, (void)n; return 2; }
/* label must hold 32 bytes; it comes back all blanks, unterminated. */
static int hs_xttklab(long id, void *track, char *label)
{
    hs_enter(id, 31, 193);
    (void)track;
    for (int i = 0; i < 32; i++)
        label[i] = ' ';
    return 0;
}
/* Returns the same non-null handle on every call whatever the grammar, so parser creation never
   fails here. */
static void *hs_xsstmti(long id, void *grammar, cl_callback hook, cl_callback action, int zero, int flags)
{ hs_enter(id, 31, 246); (void)grammar, (void)hook, (void)action, (void)zero, (void)flags; return &parser_obj; }
static int hs_xsstmt(long id, void *parser) { hs_enter(id, 31, 247); (void)parser; return 0; }
static int hs_xsstmte(long id, void *parser) { hs_enter(id, 31, 248); (void)parser; return 0; }
static int hs_xsfixsym(long id, int a, int b, int c, void *descriptor)
{ hs_enter(id, 31, 309); (void)a, (void)b, (void)c, (void)descriptor; return 0; }

/* Slots such as 0/402, 31/246 to 31/248 and 31/309 are the same ones hs_parser_install fills with
   the working parser. */
void hs_source_install(void)
{
    HS_INSTALL(wztxdotr, 0, 402);
    HS_INSTALL(xtoknam, 31, 7);
    HS_INSTALL(xtoknum, 31, 8);
    HS_INSTALL(xtsces, 31, 17);
    HS_INSTALL(xttpsh, 31, 20);
    HS_INSTALL(xttpshe, 31, 21);
    HS_INSTALL(xttpshi, 31, 22);
    HS_INSTALL(xtrakcp, 31, 26);
    HS_INSTALL(xtrakdp, 31, 27);
    HS_INSTALL(xttksp, 31, 38);
    HS_INSTALL(xhqrel, 31, 103);
    HS_INSTALL(xttk, 31, 121);
    HS_INSTALL(xtanch, 31, 137);
    HS_INSTALL(xttkdr, 31, 171);
    HS_INSTALL(xttssq, 31, 180);
    HS_INSTALL(xttscmt, 31, 187);
    HS_INSTALL(xttkst, 31, 189);
    HS_INSTALL(xttklab, 31, 193);
    HS_INSTALL(xsstmti, 31, 246);
    HS_INSTALL(xsstmt, 31, 247);
    HS_INSTALL(xsstmte, 31, 248);
    HS_INSTALL(xsfixsym, 31, 309);
}
