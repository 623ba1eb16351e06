/* Bridge routines: each host service is reached through its vector and slot
 * in the global control block, with the service's call identifier handed over
 * first. Each bridge also answers to its alias name_DEST_vector_slot. */
#include "scorecode/cl_host.h"
#include "scorecode/cl_module.h"

/* Steps shared by every bridge: clear the vector's byte, fetch the routine. */
static cl_hostfn cl_route(int vector, int slot)
{
    /* The control block is fetched through the anchor on every call, so a bridge uses whatever
       block is current when it runs; its words are indexed by the CL_GCB_ constants. */
    cl_word *gcb = *v_global_gcb_anchor;
    ((unsigned char *)gcb[CL_GCB_VECFLAGS])[vector] = 0;
    /* The vectors word holds one slot array per vector. Vector and slot are used exactly as given,
       so they must name a slot the host has filled. */
    cl_hostfn *const *vectors = (cl_hostfn *const *)gcb[CL_GCB_VECTORS];
    /* The routine comes back in the generic cl_hostfn shape; only the caller's cast restores its
       real type. */
    return vectors[vector][slot];
}

/* Expands to the routed pointer cast to cl_fn_name, the service's real type with the call
   identifier first, so the arguments are passed the way the host routine expects. The routing,
   including the cleared flag byte, is complete before the host routine is entered, because the
   call's sequence point follows evaluation of the designator and arguments. */
#define HOST(name, vector, slot) ((cl_fn_##name)cl_route(vector, slot))
/* Worked value: vector 30, slot 4 gives (30 * 2048 + 4) * 1024 = 62918656; vector 197, slot 6
   gives 413145088. */
#define ID(vector, slot) CL_CALLID(vector, slot)

/* Each bridge names its vector and slot twice, once for routing and once for the identifier. Both
   pairs must match the service's CL_SERVICES entry, because the alias built from that entry is
   taken to reach this very slot. */
int vir2g(cl_callback cb, void *hostarea, void *env, void *pidb, int flags)
{ return HOST(vir2g, 0, 76)(ID(0, 76), cb, hostarea, env, pidb, flags); }
int viidb2g(void *module, cl_callback *entry)
{ return HOST(viidb2g, 0, 81)(ID(0, 81), module, entry); }
int wiloadv(void **module, const char *name8, int flags, int mode, int zero, void *env)
{ return HOST(wiloadv, 0, 85)(ID(0, 85), module, name8, flags, mode, zero, env); }
int wmrpc(cl_pool **pool, long blocksize, long extent, int flags, void *env)
{ return HOST(wmrpc, 0, 118)(ID(0, 118), pool, blocksize, extent, flags, env); }
int wzrlchr(const char *text, int len, int zero, double *value)
{ return HOST(wzrlchr, 0, 320)(ID(0, 320), text, len, zero, value); }
int wztxdotr(void *descriptor, void *tables)
{ return HOST(wztxdotr, 0, 402)(ID(0, 402), descriptor, tables); }
int wzsxoff(void *cursor, int index)
{ return HOST(wzsxoff, 4, 35)(ID(4, 35), cursor, index); }
int wzsxpck(const char *bytes, int len, uint16_t *codes)
{ return HOST(wzsxpck, 4, 36)(ID(4, 36), bytes, len, codes); }
int wzsxupk(const uint16_t *codes, int count, char *bytes, int len)
{ return HOST(wzsxupk, 4, 61)(ID(4, 61), codes, count, bytes, len); }
void *ztrebld(cl_tree *tree, void *record, int keylen, int keypos)
{ return HOST(ztrebld, 10, 2)(ID(10, 2), tree, record, keylen, keypos); }
void *ztrefnd(cl_tree *tree, const void *record, int keylen, int keypos)
{ return HOST(ztrefnd, 10, 4)(ID(10, 4), tree, record, keylen, keypos); }
int wztxcnm(int encoding, int six, char *name, int *len)
{ return HOST(wztxcnm, 21, 7)(ID(21, 7), encoding, six, name, len); }
/* Declared _Noreturn, so callers and the compiler may assume nothing runs after the host call. */
_Noreturn void xexit(int rc)
{
    HOST(xexit, 30, 4)(ID(30, 4), rc);
    /* The exit service never comes back; should a host return anyway, the
     * procedure must not run on. */
    for (;;) {
    }
}
int xmpoold(cl_pool *pool)
{ return HOST(xmpoold, 30, 35)(ID(30, 35), pool); }
long xoptigt(const char *name, void *work)
{ return HOST(xoptigt, 30, 40)(ID(30, 40), name, work); }
const char *xoptcgt(const char *name, int *len)
{ return HOST(xoptcgt, 30, 41)(ID(30, 41), name, len); }
/* A variadic bridge cannot forward its arguments as they are, so it captures them in a va_list and
   passes that. The host routine type takes the va_list in the same position. */
int xpslog(const char *fmt, ...)
{
    va_list ap;
    /* The list starts after fmt, so fmt itself is not part of what the host reads from ap. */
    va_start(ap, fmt);
    int rc = HOST(xpslog, 30, 89)(ID(30, 89), fmt, ap);
    /* va_end runs only after the host has returned, so the list is valid for the whole host call
       and cannot be used by the host after it. */
    va_end(ap);
    return rc;
}
/* Same handover as xpslog, with the environment passed ahead of the format. */
int xpslprn(void *env, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int rc = HOST(xpslprn, 30, 100)(ID(30, 100), env, fmt, ap);
    va_end(ap);
    return rc;
}
/* Arguments named zero are passed through unchanged; the bridge neither supplies nor checks their
   value. */
int xppage(int zero) { return HOST(xppage, 30, 105)(ID(30, 105), zero); }
int xpselec(int zero, int which) { return HOST(xpselec, 30, 108)(ID(30, 108), zero, which); }
int xpmflsh(void *env) { return HOST(xpmflsh, 30, 113)(ID(30, 113), env); }
/* Services without arguments of their own still receive the call identifier, as their only
   argument. */
void *xplogl(void) { return HOST(xplogl, 30, 116)(ID(30, 116)); }
void *xpmsgl(void) { return HOST(xpmsgl, 30, 117)(ID(30, 117)); }
void *xpoutl(void) { return HOST(xpoutl, 30, 118)(ID(30, 118)); }
void *xpprnl(void) { return HOST(xpprnl, 30, 119)(ID(30, 119)); }
int xprrlog(int zero, int rc) { return HOST(xprrlog, 30, 130)(ID(30, 130), zero, rc); }
int xpgreb(void *env) { return HOST(xpgreb, 30, 131)(ID(30, 131), env); }
int xpopen(void *printenv) { return HOST(xpopen, 30, 132)(ID(30, 132), printenv); }
/* Takes an existing va_list and hands it on as it is, so the caller owns va_start and va_end. Per
   cl_fmtenv, the host writes at most room bytes and reports the full length in len. */
int xpslf(cl_fmtenv *env, const char *fmt, int fmtlen, va_list ap)
{ return HOST(xpslf, 30, 134)(ID(30, 134), env, fmt, fmtlen, ap); }
int xxrexsl(const char *fileref8, void *env)
{ return HOST(xxrexsl, 30, 199)(ID(30, 199), fileref8, env); }
int xxrinfo(cl_file *file, const char *fileref8, int size, void *attrs)
{ return HOST(xxrinfo, 30, 204)(ID(30, 204), file, fileref8, size, attrs); }
int xxropen(cl_file **file, const char *fileref8, void *env, int options)
{ return HOST(xxropen, 30, 207)(ID(30, 207), file, fileref8, env, options); }
int xxclose(cl_file *file) { return HOST(xxclose, 30, 210)(ID(30, 210), file); }
int xtoknam(const cl_token *token, char *buf, int buflen, int mode)
{ return HOST(xtoknam, 31, 7)(ID(31, 7), token, buf, buflen, mode); }
int xtoknum(const cl_token *token, double *value)
{ return HOST(xtoknum, 31, 8)(ID(31, 8), token, value); }
int xtsces(void) { return HOST(xtsces, 31, 17)(ID(31, 17)); }
int xttpsh(void *track, const char *text, int len)
{ return HOST(xttpsh, 31, 20)(ID(31, 20), track, text, len); }
int xttpshe(void *track) { return HOST(xttpshe, 31, 21)(ID(31, 21), track); }
int xttpshi(void *track) { return HOST(xttpshi, 31, 22)(ID(31, 22), track); }
void *xtrakcp(void *env) { return HOST(xtrakcp, 31, 26)(ID(31, 26), env); }
int xtrakdp(void *track) { return HOST(xtrakdp, 31, 27)(ID(31, 27), track); }
int xttksp(void *track, int option, int on)
{ return HOST(xttksp, 31, 38)(ID(31, 38), track, option, on); }
int xjsymfr(void *track, void *value) { return HOST(xjsymfr, 31, 94)(ID(31, 94), track, value); }
int xhqrel(void *track, int a, int b) { return HOST(xhqrel, 31, 103)(ID(31, 103), track, a, b); }
cl_token *xttk(void *track, int mode, void *parser)
{ return HOST(xttk, 31, 121)(ID(31, 121), track, mode, parser); }
int xtanch(void *state) { return HOST(xtanch, 31, 137)(ID(31, 137), state); }
int xttkdr(void *track, void *parser) { return HOST(xttkdr, 31, 171)(ID(31, 171), track, parser); }
int xttssq(void *track, int quotemode)
{ return HOST(xttssq, 31, 180)(ID(31, 180), track, quotemode); }
int xttscmt(void *track, int on) { return HOST(xttscmt, 31, 187)(ID(31, 187), track, on); }
int xttkst(void *track, void *parser, int stmtno)
{ return HOST(xttkst, 31, 189)(ID(31, 189), track, parser, stmtno); }
int xttklab(void *track, char *label) { return HOST(xttklab, 31, 193)(ID(31, 193), track, label); }
void *xsstmti(void *grammar, cl_callback hook, cl_callback action, int zero, int flags)
{ return HOST(xsstmti, 31, 246)(ID(31, 246), grammar, hook, action, zero, flags); }
int xsstmt(void *parser) { return HOST(xsstmt, 31, 247)(ID(31, 247), parser); }
int xsstmte(void *parser) { return HOST(xsstmte, 31, 248)(ID(31, 248), parser); }
int xsfixsym(int a, int b, int c, void *descriptor)
{ return HOST(xsfixsym, 31, 309)(ID(31, 309), a, b, c, descriptor); }
int xjsymgc(void *track, const char *name, int namelen, char **value, int *len, int mode)
{ return HOST(xjsymgc, 40, 28)(ID(40, 28), track, name, namelen, value, len, mode); }
int xjsymgn(void *track, const char *name, int namelen, double *value, int mode)
{ return HOST(xjsymgn, 40, 29)(ID(40, 29), track, name, namelen, value, mode); }
/* The debug message bridge routes through vector 197, the only service outside vectors 0 to 40. It
   uses the same va_list handover as xpslog. */
int xebug(const char *msg, ...)
{
    va_list ap;
    va_start(ap, msg);
    int rc = HOST(xebug, 197, 6)(ID(197, 6), msg, ap);
    va_end(ap);
    return rc;
}

/* The alias of every bridge, at the bridge's own address. */
#define CL_ALIAS(name, vector, slot) \
    extern __typeof__(name) name##_DEST_##vector##_##slot __attribute__((alias(#name)));
/* CL_ALIAS is applied to every CL_SERVICES entry; for example, X(xexit, 30, 4) gives
   xexit_DEST_30_4. __typeof__ gives each alias the bridge's exact type, and the alias attribute
   needs the bridge defined in this same translation unit. */
CL_SERVICES(CL_ALIAS)
