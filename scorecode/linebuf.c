/* The output line buffer: composing with the host formatter, wrapping at
 * LINESIZE and writing records, plus the text helpers that edit the line. */
#include <limits.h>
#include <stdarg.h>
#include <string.h>

#include "scorecode/cl_state.h"

/* Doubles the line buffer until `need` more bytes and a NUL fit. */
int cl_linegrow(int need)
{
    cl_state *st = cl_st();
    if (need < 0)
        need = 0;
    int cap = st->linecap;
    while ((long)st->linelen + need + 1 >= cap) {
        if (cap > (1 << 29))
            goto fail;
        cap *= 2;
    }
    if (cap == st->linecap)
        return CL_OK;
    char *grown = (char *)vmalcp_handler(st->textpool, (size_t)cap, 8192);
    if (!grown)
        goto fail;
    memcpy(grown, st->line, (size_t)st->linelen);
    memset(grown + st->linelen, ' ', (size_t)(cap - st->linelen));
    grown[st->linelen] = '\0';
    vmfree_handler(st->textpool, st->line, (size_t)st->linecap, 8192);
    st->line = grown;
    st->linecap = cap;
    return CL_OK;
fail:
    st->status = CL_NOMEM;
    return CL_NOMEM;
}

void cl_lineback(int n)
{
    cl_state *st = cl_st();
    if (n < 0)
        n = 0;
    st->linelen = st->linelen > n ? st->linelen - n : 0;
    st->line[st->linelen] = '\0';
}

void cl_lineclear(void)
{
    cl_state *st = cl_st();
    memset(st->line, ' ', (size_t)st->linecap);
    int ind = st->indent < 0 ? 0 : st->indent;
    if (ind > st->linecap - 1)
        ind = st->linecap - 1;
    st->linelen = ind;
    st->line[ind] = '\0';
}

int fmtstr(const char *format, ...)
{
    cl_state *st = cl_st();
    int fmtlen = (int)strlen(format);
    va_list ap;
    va_start(ap, format);
    for (;;) {
        st->fmtenv.buf = st->line + st->linelen;
        st->fmtenv.room = st->linecap - st->linelen - 1;
        st->fmtenv.len = 0;
        va_list args;
        va_copy(args, ap);
        xpslf(&st->fmtenv, format, fmtlen, args);
        va_end(args);
        int n = st->fmtenv.len < 0 ? 0 : st->fmtenv.len;
        if ((long)st->linelen + n + 1 < st->linecap) {
            st->linelen += n;
            st->line[st->linelen] = '\0';
            break;
        }
        /* The text did not fit: what was formatted is dropped with the old
         * buffer's free part and made again in the larger one. */
        st->line[st->linelen] = '\0';
        if (cl_linegrow(n) != CL_OK) {
            va_end(ap);
            return CL_NOMEM;
        }
    }
    va_end(ap);
    return CL_OK;
}

static void append(cl_state *st, const char *text, int len)
{
    memcpy(st->line + st->linelen, text, (size_t)len);
    st->linelen += len;
    st->line[st->linelen] = '\0';
}

int fmtstr_qs(const char *text, int length)
{
    cl_state *st = cl_st();
    if (!text || length <= 0)
        return CL_OK;
    char q = text[0];
    if (length < 2 || (q != '\'' && q != '"') || text[length - 1] != q) {
        if (cl_linegrow(length) != CL_OK)
            return CL_NOMEM;
        append(st, text, length);
        return CL_OK;
    }
    /* Each inner character takes at most two bytes, plus the two quotes;
     * counted wide, a huge literal is refused instead of wrapping around. */
    long long need = 2LL * (length - 2) + 2;
    if (need > INT_MAX - 2LL - st->linelen) {
        st->status = CL_NOMEM;
        return CL_NOMEM;
    }
    if (cl_linegrow((int)need) != CL_OK)
        return CL_NOMEM;
    char *out = st->line + st->linelen;
    int k = 0;
    out[k++] = '"';
    for (int i = 1; i < length - 1; i++) {
        char c = text[i];
        /* A doubled delimiter inside the literal stands for one. */
        if (c == q && i + 1 < length - 1 && text[i + 1] == q)
            i++;
        if (c == '\'' || c == '"' || c == '\\')
            out[k++] = '\\';
        out[k++] = c;
    }
    out[k++] = '"';
    st->linelen += k;
    st->line[st->linelen] = '\0';
    return CL_OK;
}

static int marker_at(const char *line, int len, int p)
{
    static const char *const markers[] = {"if (!(", "if ( (", "if (!", "if (", "&& ", "|| "};
    for (size_t m = 0; m < sizeof markers / sizeof markers[0]; m++) {
        int ml = (int)strlen(markers[m]);
        if (p + ml <= len && memcmp(line + p, markers[m], (size_t)ml) == 0)
            return ml;
    }
    return 0;
}

int ifinsertstr(const char *text)
{
    cl_state *st = cl_st();
    int tl = wzstlen(text);
    /* Too short a line to hold a condition and its operand. */
    if (st->linelen < 3) {
        st->status = CL_NOROOM;
        return CL_NOROOM;
    }
    if (tl == 0)
        return CL_OK;
    if (cl_linegrow(tl) != CL_OK) {
        st->status = CL_NOROOM;
        return CL_NOROOM;
    }
    /* Right after the nearest marker; with none, in front of the line's text. */
    int at = -1;
    for (int p = st->linelen - 1; p >= 0 && at < 0; p--) {
        int ml = marker_at(st->line, st->linelen, p);
        if (ml)
            at = p + ml;
    }
    if (at < 0) {
        at = 0;
        while (at < st->linelen && st->line[at] == ' ')
            at++;
    }
    memmove(st->line + at + tl, st->line + at, (size_t)(st->linelen - at));
    memcpy(st->line + at, text, (size_t)tl);
    st->linelen += tl;
    st->line[st->linelen] = '\0';
    return CL_OK;
}

void lower_case_str(char *text, int length)
{
    if (!text || length <= 0)
        return;
    uint16_t local[200];
    uint16_t *codes = local;
    int n = length;
    if (length > 200) {
        codes = (uint16_t *)cl_hostalloc((size_t)length * sizeof(uint16_t), 8192);
        if (!codes) {
            codes = local;
            n = 200;
        }
    }
    const unsigned char *const *tables =
        (const unsigned char *const *)cl_gcb()[CL_GCB_XLATE];
    const unsigned char *lower = tables[CL_XLATE_LOWER];
    int count = wzsxpck(text, n, codes);
    uint16_t quote = 0;
    for (int i = 0; i < count; i++) {
        uint16_t c = codes[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c <= 255) {
            codes[i] = lower[c];
        }
    }
    wzsxupk(codes, count, text, n);
    if (codes != local)
        cl_hostfree(codes);
}

/* Makes sure the output record holds `need` bytes. */
static int record_room(cl_state *st, int need)
{
    if (need <= st->reccap)
        return CL_OK;
    int cap = st->reccap > 0 ? st->reccap : CL_RECORD_SIZE;
    while (cap < need)
        cap *= 2;
    char *grown = (char *)vmalcp_handler(st->textpool, (size_t)cap, 8192);
    if (!grown) {
        st->status = CL_NOMEM;
        return CL_NOMEM;
    }
    vmfree_handler(st->textpool, st->record, (size_t)st->reccap, 8192);
    st->record = grown;
    st->reccap = cap;
    return CL_OK;
}

/* Sends one piece where the pass and the mode want it: `pad` blanks, `len`
 * bytes of text and, when asked, a continuation backslash. */
static int put_piece(cl_state *st, int pad, const char *text, int len, int backslash)
{
    if (st->declmode) {
        if (!st->pass1)
            return CL_OK;
        if (!backslash)
            return cl_savedecl(text, len);
    } else if (st->pass1) {
        return CL_OK;
    }
    const char *rec = text;
    int reclen = len;
    if (pad || backslash) {
        if (record_room(st, pad + len + 1) != CL_OK)
            return CL_NOMEM;
        memset(st->record, ' ', (size_t)pad);
        memcpy(st->record + pad, text, (size_t)len);
        reclen = pad + len;
        if (backslash)
            st->record[reclen++] = '\\';
        rec = st->record;
        st->reclen = reclen;
    }
    if (st->declmode)
        return cl_savedecl(rec, reclen);
    if (st->outfile) {
        if (st->outfile->write(st->outfile, rec, reclen) != 0) {
            xpslog("%1z Morvex unable to write to output file.");
            st->outfail = 1;
            return CL_WRITEFAIL;
        }
        return CL_OK;
    }
    xpslprn(cl_current_task()->printenv, "%*s", reclen, rec);
    return CL_OK;
}

static int is_break(char c) { return c == ' ' || c == ',' || c == '"' || c == '\n'; }

/* Where the next piece of s[0..r) ends, for a width of `avail` (r > avail).
 * Returns the break position; *hard is set when no good break was found. */
static int find_break(const char *s, int avail, int *hard)
{
    /* An odd count of double quotes up to the width means a string literal
     * is open there: start in front of its opening quote. (Quotes escaped
     * inside a literal count too; a mode 1 piece ends in a backslash that
     * C joins to the next line, so even a break inside a literal keeps it.) */
    int quotes = 0, last = -1;
    for (int i = 0; i <= avail; i++)
        if (s[i] == '"') {
            quotes++;
            last = i;
        }
    int start = quotes % 2 ? last - 1 : avail;
    int b = start;
    while (b >= 0 && !is_break(s[b]))
        b--;
    if (b > 0 && s[b - 1] == ',')
        b--;
    *hard = b < 20;
    return *hard ? avail : b;
}

int pbuf(int mode)
{
    cl_state *st = cl_st();
    int rc = mode;
    if (st->linelen <= 0) {
        cl_lineclear();
        return mode;
    }
    if (mode == 2) {
        int r = put_piece(st, 0, st->line, st->linelen, 0);
        if (r != CL_OK)
            rc = r;
        cl_lineclear();
        return rc;
    }
    int width = st->linesize - (st->declmode ? 6 : 2);
    int contind = mode == 0 ? (st->declmode ? 3 : st->indent) : 0;
    if (contind < 0)
        contind = 0;
    /* Keep room for at least one character after a continuation indent, so
     * that every piece makes progress whatever LINESIZE says. */
    if (width < contind + 1)
        width = contind + 1;
    int pos = 0;
    int first = 1;
    while (pos < st->linelen) {
        const char *s = st->line + pos;
        int rest = st->linelen - pos;
        int pad = first ? 0 : contind;
        int avail = width - pad;
        int r;
        first = 0;
        if (rest <= avail) {
            r = put_piece(st, pad, s, rest, 0);
            pos = st->linelen;
        } else {
            int hard;
            int b = find_break(s, avail, &hard);
            if (mode == 1) {
                r = put_piece(st, 0, s, b + 1, 1);
                pos += b + 1;
            } else if (!hard && (s[b] == ' ' || s[b] == '\n')) {
                r = put_piece(st, pad, s, b, 0);
                pos += b + 1;
            } else if (!hard && b < avail) {
                /* A comma or closing quote stays with its piece. */
                r = put_piece(st, pad, s, b + 1, 0);
                pos += b + 1;
            } else {
                /* Nothing is dropped: the character at the break opens the next piece. */
                r = put_piece(st, pad, s, b, 0);
                pos += b;
            }
        }
        if (r != CL_OK) {
            rc = r;
            break;
        }
    }
    cl_lineclear();
    return rc;
}

int prtbuflow(void)
{
    cl_state *st = cl_st();
    lower_case_str(st->line, st->linelen);
    return pbuf(1);
}
