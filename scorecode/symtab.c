/* Symbol table, declaration texts and the stack of open SELECT groups. */
#include <string.h>

#include "scorecode/cl_state.h"

/* Length of a name field up to its NUL, at most the key length. */
static int field_len(const char *name)
{
    /* A blank-padded key with no NUL gives the full key length. */
    int n = 0;
    while (n < CL_NAME_KEYLEN && name[n])
        n++;
    return n;
}

/* A name as a blank-padded 32-byte key. */
static void name_key(char *key, const char *name, int len)
{
    if (len < 0)
        len = 0;
    if (len > CL_NAME_KEYLEN)
        len = CL_NAME_KEYLEN;
    vzmp(name, len, key, CL_NAME_KEYLEN);
}

/* Find-or-insert: the scratch record, keyed by the name, is offered to the tree. If it is linked
   in, created is set and a fresh scratch is allocated. If that allocation fails, the new symbol is
   still returned, status becomes CL_NOMEM, and the next call tries again at the top. */
cl_symbol *cl_findsym(const char *name, int len, int *created)
{
    cl_state *st = cl_st();
    if (created)
        *created = 0;
    if (!st->scratch) {
        st->scratch = (cl_symbol *)vmalcp_handler(st->sympool, CL_SYMBOL_SIZE, 8192);
        if (!st->scratch) {
            st->status = CL_NOMEM;
            return NULL;
        }
        memset(st->scratch, 0, CL_SYMBOL_SIZE);
    }
    name_key(st->scratch->name, name, len);
    cl_symbol *sym = (cl_symbol *)ztrebld(&st->symbols, st->scratch, CL_NAME_KEYLEN, CL_NAME_KEYPOS);
    if (sym != st->scratch)
        return sym;
    if (created)
        *created = 1;
    /* The scratch record went into the tree; the next search needs a new one. */
    st->scratch = (cl_symbol *)vmalcp_handler(st->sympool, CL_SYMBOL_SIZE, 8192);
    if (st->scratch)
        memset(st->scratch, 0, CL_SYMBOL_SIZE);
    else
        st->status = CL_NOMEM;
    return sym;
}

/* Search only: the key record is on the stack and is never inserted, and NULL means the name is
   unknown. */
cl_symbol *cl_lookup(const char *name, int len)
{
    cl_symbol key;
    memset(&key, 0, sizeof key);
    name_key(key.name, name, len);
    return (cl_symbol *)ztrefnd(&cl_st()->symbols, &key, CL_NAME_KEYLEN, CL_NAME_KEYPOS);
}

/* The alternate name is the prefix plus the name without trailing blanks, NUL-terminated: prefix
   "cs" and "AGE" give "csAGE". */
int setaltname(cl_symbol *sym)
{
    cl_state *st = cl_st();
    int n = wzstrip(sym->name, field_len(sym->name));
    char *alt = (char *)vmalcp_handler(st->sympool, (size_t)(n + st->prefixlen + 1), 8192);
    if (!alt) {
        st->status = CL_NOMEM;
        return CL_NOMEM;
    }
    memcpy(alt, st->prefix, (size_t)st->prefixlen);
    memcpy(alt + st->prefixlen, sym->name, (size_t)n);
    alt[st->prefixlen + n] = '\0';
    sym->altname = alt;
    return CL_OK;
}

/* References are counted outside pass 2 only, and setscope below acts in pass 1 only. */
void cnt_ref(cl_symbol *sym)
{
    if (sym && !cl_st()->pass2)
        sym->refs++;
}

void setscope(cl_symbol *sym, int scope)
{
    if (sym && cl_st()->pass1)
        sym->scope = (uint8_t)scope;
}

const char *symname(const cl_symbol *sym)
{
    if (!sym)
        return NULL;
    return sym->altname ? sym->altname : sym->name;
}

/* Returns NULL for an unknown name, since symname gives NULL for a null symbol. */
const char *fndname(const char *name)
{
    if (!name)
        return NULL;
    return symname(cl_lookup(name, field_len(name)));
}

int cl_savedecl(const char *text, int len)
{
    cl_state *st = cl_st();
    /* Only leading blanks are stripped; trailing ones stay in the saved text. */
    while (len > 0 && *text == ' ') {
        text++;
        len--;
    }
    if (len < 0)
        len = 0;
    if (!st->declpool &&
        (wmrpc(&st->declpool, 4096, 4096, 16514, st->outenv) != 0 || !st->declpool)) {
        st->declpool = NULL;
        st->status = CL_NOMEM;
        return CL_NOMEM;
    }
    cl_decl *node = (cl_decl *)vmalcp_handler(st->declpool, sizeof(cl_decl), 8192);
    char *copy = (char *)vmalcp_handler(st->declpool, (size_t)len + 2, 8192);
    if (!node || !copy) {
        /* On a partial failure both blocks are handed back; the release call ignores the one that
           is null. */
        vmfree_handler(st->declpool, node, sizeof(cl_decl), 8192);
        vmfree_handler(st->declpool, copy, (size_t)len + 2, 8192);
        st->status = CL_NOMEM;
        return CL_NOMEM;
    }
    memset(node, 0, sizeof *node);
    memcpy(copy, text, (size_t)len);
    copy[len] = '\0';
    copy[len + 1] = '\0';
    node->seq = ++st->ndecls;
    /* The sequence number is stored high byte first, so key order is save order: sequence 258
       gives bytes 0, 0, 1, 2. */
    node->key[0] = (unsigned char)((uint32_t)node->seq >> 24);
    node->key[1] = (unsigned char)((uint32_t)node->seq >> 16);
    node->key[2] = (unsigned char)((uint32_t)node->seq >> 8);
    node->key[3] = (unsigned char)(uint32_t)node->seq;
    node->text = copy;
    ztrebld(&st->decls, node, CL_DECL_KEYLEN, CL_DECL_KEYPOS);
    return CL_OK;
}

int opensel(const cl_token *token)
{
    cl_state *st = cl_st();
    int len = token && token->text && token->length > 0 ? token->length : 0;
    cl_selnode *node = (cl_selnode *)vmalcp_handler(st->textpool, sizeof(cl_selnode), 8192);
    cl_selgroup *group = (cl_selgroup *)vmalcp_handler(st->textpool, sizeof(cl_selgroup), 8192);
    char *text = (char *)vmalcp_handler(st->textpool, (size_t)len + 1, 8192);
    if (!node || !group || !text) {
        vmfree_handler(st->textpool, node, sizeof(cl_selnode), 8192);
        vmfree_handler(st->textpool, group, sizeof(cl_selgroup), 8192);
        vmfree_handler(st->textpool, text, (size_t)len + 1, 8192);
        st->status = CL_NOMEM;
        return CL_NOMEM;
    }
    if (len)
        memcpy(text, token->text, (size_t)len);
    text[len] = '\0';
    group->text = text;
    /* The size is kept so that closesel frees the text with the same length it was allocated with. */
    group->size = len + 1;
    group->open = 0;
    group->when_written = 0;
    node->group = group;
    node->next = st->selstack;
    st->selstack = node;
    return CL_OK;
}

/* Pops the innermost group and frees its text, group and node with their original sizes; an empty
   stack is left as it is. */
void closesel(void)
{
    cl_state *st = cl_st();
    cl_selnode *node = st->selstack;
    if (!node)
        return;
    st->selstack = node->next;
    vmfree_handler(st->textpool, node->group->text, (size_t)node->group->size, 8192);
    vmfree_handler(st->textpool, node->group, sizeof(cl_selgroup), 8192);
    vmfree_handler(st->textpool, node, sizeof(cl_selnode), 8192);
}
