/* What the procedure learns before translating: the input-variable list, the
 * macro variables, and the predicates that classify a symbol as an input
 * variable or an output parameter. */
#include <limits.h>
#include <string.h>

#include "scorecode/cl_translate.h"

/* The same blank-padded eight-character reference is passed to both xxrexsl and xxropen. */
static const char invars_ref[] = "INVARS  ";

/* Room for the description with &, < and > written as entity references. */
static size_t escaped_size(const char *s, int n)
{
    /* Starts at 1 for the terminating NUL. An '&' needs 5 bytes and a '<' or '>' needs 4, so "a<b"
       needs 1 + 1 + 4 + 1 = 7. */
    size_t need = 1;
    for (int i = 0; i < n; i++)
        need += s[i] == '&' ? 5 : (s[i] == '<' || s[i] == '>') ? 4 : 1;
    return need;
}

static void escape_into(char *out, const char *s, int n)
{
    int k = 0;
    for (int i = 0; i < n; i++) {
        const char *rep = s[i] == '&' ? "&amp;" : s[i] == '<' ? "&lt;" : s[i] == '>' ? "&gt;" : NULL;
        if (rep) {
            memcpy(out + k, rep, strlen(rep));
            k += (int)strlen(rep);
        } else {
            out[k++] = s[i];
        }
    }
    out[k] = 0;
}

/* Reads the INVARS file one record per variable. The text before the first blank is the name,
   which is upper-cased and keyed into st->invars. Any text after that blank is stored, escaped, as
   the node's description. A record that starts with a blank has namelen 0 and is skipped. A read
   error ends the loop, and the file is closed on every path. */
int get_invars(void)
{
    cl_state *st = cl_st();
    int rc = xxrexsl(invars_ref, st->outenv);
    if (rc != 0)
        return rc;
    cl_file *f = NULL;
    rc = xxropen(&f, invars_ref, st->outenv, CL_OPEN_INPUT);
    if (rc != 0 || !f)
        return rc ? rc : CL_FAILRUN;
    /* Records of any length: a longer one is read again into a buffer of
     * its size from the host memory manager. */
    char local[1024];
    char *rec = local;
    int cap = (int)sizeof local;
    int len = 0;
    int status = CL_OK;
    for (;;) {
        int r = f->read(f, rec, cap, &len);
        /* On CL_READ_LONGER, len holds the record's full length. A buffer of len + 1 bytes
           replaces the current one, and the loop continues without advancing to the next record. */
        if (r == CL_READ_LONGER && len >= cap) {
            char *grown = len < INT_MAX - 1 ? (char *)cl_hostalloc((size_t)len + 1, 8192) : NULL;
            if (!grown) {
                status = CL_NOMEM;
                break;
            }
            if (rec != local)
                cl_hostfree(rec);
            rec = grown;
            cap = len + 1;
            continue;
        }
        if (r != 0)
            break;
        if (len < 0)
            len = 0;
        if (len > cap)
            len = cap;
        int blank = wzstpos(rec, len, ' ');
        int namelen = blank < 0 ? len : blank;
        if (namelen == 0)
            continue;
        /* A single scratch node carries each record into the tree. When ztrebld returns the
           scratch itself, that node stays in the tree and a fresh one is allocated. Otherwise the
           existing node comes back, and the scratch is cleared and reused for the next record. */
        if (!st->scratch) {
            st->scratch = (cl_symbol *)vmalcp_handler(st->sympool, CL_SYMBOL_SIZE, 8192);
            if (!st->scratch) {
                status = CL_NOMEM;
                break;
            }
        }
        memset(st->scratch, 0, CL_SYMBOL_SIZE);
        wztxxlt(CL_XLATE_UPPER, rec, rec, namelen);
        vzmp(rec, namelen, st->scratch->name, CL_NAME_KEYLEN);
        cl_symbol *node = (cl_symbol *)ztrebld(&st->invars, st->scratch, CL_NAME_KEYLEN, CL_NAME_KEYPOS);
        if (node == st->scratch) {
            st->scratch = (cl_symbol *)vmalcp_handler(st->sympool, CL_SYMBOL_SIZE, 8192);
            if (!st->scratch) {
                status = CL_NOMEM;
                break;
            }
            memset(st->scratch, 0, CL_SYMBOL_SIZE);
        }
        /* For a name already in the tree the description goes on the existing node, so a later
           record's text replaces an earlier one. */
        if (blank >= 0 && blank + 1 < len) {
            const char *d = rec + blank + 1;
            int dn = len - blank - 1;
            char *text = (char *)vmalcp_handler(st->sympool, escaped_size(d, dn), 8192);
            if (!text) {
                status = CL_NOMEM;
                break;
            }
            escape_into(text, d, dn);
            node->description = text;
        }
    }
    if (rec != local)
        cl_hostfree(rec);
    int crc = xxclose(f);
    if (status != CL_OK) {
        st->status = status;
        return status;
    }
    return crc;
}

/* A symbol counts as input only if its name is in st->invars. A scope 'a' symbol is still excluded
   when it has fewer than two references or has been assigned. */
int inputvar(const cl_symbol *sym)
{
    if (!sym)
        return 0;
    cl_state *st = cl_st();
    if (!ztrefnd(&st->invars, sym, CL_NAME_KEYLEN, CL_NAME_KEYPOS))
        return 0;
    if (sym->scope == 'a' && (sym->refs < 2 || sym->assigned))
        return 0;
    return 1;
}

/* The name is measured up to its first NUL or CL_NAME_KEYLEN bytes, whichever comes first, and
   then passed to cl_lookup. */
static cl_symbol *named(const char *name)
{
    if (!name)
        return NULL;
    int n = 0;
    while (n < CL_NAME_KEYLEN && name[n])
        n++;
    return cl_lookup(name, n);
}

/* Returns true for an existing symbol of scope 'o' or 'u' whose type is not 'c'. */
int outparm(const char *name)
{
    cl_symbol *sym = named(name);
    return sym && (sym->scope == 'o' || sym->scope == 'u') && sym->type != 'c';
}

/* Returns 1 only when it changes a scope 'o' symbol to type 'c'. An unknown name, another scope,
   or a symbol already of type 'c' gives 0 and changes nothing. */
int setsymtypec(const char *name)
{
    cl_symbol *sym = named(name);
    if (sym && sym->scope == 'o' && sym->type != 'c') {
        sym->type = 'c';
        return 1;
    }
    return 0;
}

/* Copies into st->outvars each scope 'o' symbol that is not an array and is either not of kind 'f'
   or has used_as_name 'n'. The copy's links are zeroed so it can enter the second tree. After a
   failed allocation, later symbols are skipped but ztreord is still called until it returns NULL. */
int cp_outvars(void)
{
    cl_state *st = cl_st();
    cl_symbol *sym;
    int rc = CL_OK;
    while ((sym = (cl_symbol *)ztreord(&st->symbols)) != NULL) {
        if (rc != CL_OK)
            continue;
        int variable = (sym->kind != 'f' || sym->used_as_name == 'n') && !sym->array;
        if (!variable || sym->scope != 'o')
            continue;
        cl_symbol *copy = (cl_symbol *)vmalcp_handler(st->sympool, CL_SYMBOL_SIZE, 8192);
        if (!copy) {
            st->status = CL_NOMEM;
            rc = CL_NOMEM;
            continue;
        }
        memcpy(copy, sym, CL_SYMBOL_SIZE);
        memset(copy->links, 0, sizeof copy->links);
        ztrebld(&st->outvars, copy, CL_NAME_KEYLEN, CL_NAME_KEYPOS);
    }
    return rc;
}

/* Reads three macro variables. GM_CMAXNORLEN sets maxfmtw when present, not missing and positive,
   capped at 32767. GM_CPREFIX sets the prefix, or turns the prefix option off when empty.
   GM_CDB2UDF turns udf on for the character value "Y" or the number 1. */
void cl_read_macros(void)
{
    cl_state *st = cl_st();
    double v = 0;
    if (xjsymgn(st->track, "GM_CMAXNORLEN", 13, &v, 78) > 0) {
        uint64_t bits;
        memcpy(&bits, &v, sizeof bits);
        /* A value whose top 16 bits are all ones is treated as missing, and maxfmtw keeps its
           previous value. */
        int missing = (bits >> 48) == 0xffffu;
        if (!missing && v > 0)
            st->maxfmtw = v > 32767 ? 32767 : (int)v;
    }
    char *val = NULL;
    int len = 0;
    xjsymgc(st->track, "GM_CPREFIX", 10, &val, &len, 78);
    if (val) {
        if (len <= 0) {
            st->opt_prefix = 0;
        } else {
            /* A longer prefix is cut to three characters, so "ABCD" becomes "ABC" with prefixlen
               3. */
            int n = len < 3 ? len : 3;
            memcpy(st->prefix, val, (size_t)n);
            st->prefix[n] = 0;
            st->prefixlen = n;
            st->opt_prefix = 1;
        }
        xjsymfr(st->track, val);
    }
    val = NULL;
    len = 0;
    xjsymgc(st->track, "GM_CDB2UDF", 10, &val, &len, 78);
    if (val) {
        if (len > 0 && wzstcom(val, len, "Y", 1) == 0)
            st->udf = 1;
        xjsymfr(st->track, val);
    }
    if (!st->udf && xjsymgn(st->track, "GM_CDB2UDF", 10, &v, 78) > 0 && v == 1)
        st->udf = 1;
}
