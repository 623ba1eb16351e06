/* The procedure's state block: allocation with its pools and buffers, the
 * defaults, and deletion of the pools at the end of the run. */
#include <string.h>

#include "scorecode/cl_state.h"
#include "scorecode/cl_translate.h"

/* The key positions checked here are the ones given to the tree calls, so the record layouts must
   keep them. */
_Static_assert(sizeof(cl_symbol) == CL_SYMBOL_SIZE, "symbol record is 104 bytes");
_Static_assert(offsetof(cl_symbol, name) == CL_NAME_KEYPOS, "symbol key at byte 18");
_Static_assert(offsetof(cl_decl, key) == CL_DECL_KEYPOS, "declaration key at byte 18");
_Static_assert(sizeof(cl_state) <= CL_STATE_SIZE, "state block fits its 1,704 bytes");

int cl_state_begin(void)
{
    cl_task *task = cl_current_task();
    cl_state *st = (cl_state *)cl_hostalloc(CL_STATE_SIZE, 8198);
    if (!st)
        return CL_NOMEM;
    memset(st, 0, CL_STATE_SIZE);
    /* The block is attached to the task before any pool exists, so after a failure below
       cl_state_end can still find and delete the pools made so far. */
    task->workarea = st;
    st->outenv = task->outenv;
    cl_actions_begin_run();

    if (wmrpc(&st->sympool, 102400, 102400, 16514, st->outenv) != 0 || !st->sympool ||
        wmrpc(&st->textpool, 2308, 4096, 16386, st->outenv) != 0 || !st->textpool) {
        st->status = CL_NOMEM;
        return CL_NOMEM;
    }
    /* The scratch record is the candidate cl_findsym offers for insertion. */
    st->scratch = (cl_symbol *)vmalcp_handler(st->sympool, CL_SYMBOL_SIZE, 8192);
    st->record = (char *)vmalcp_handler(st->textpool, CL_RECORD_SIZE, 8192);
    st->line = (char *)vmalcp_handler(st->textpool, CL_LINE_START, 8192);
    if (!st->scratch || !st->record || !st->line) {
        st->status = CL_NOMEM;
        return CL_NOMEM;
    }
    memset(st->scratch, 0, CL_SYMBOL_SIZE);
    st->reccap = CL_RECORD_SIZE;
    st->linecap = CL_LINE_START;
    /* The line is blank-filled but starts as an empty string; the prefix "cs" is copied with its
       NUL. */
    memset(st->line, ' ', CL_LINE_START);
    st->line[0] = '\0';

    st->opt_prefix = 1;
    memcpy(st->prefix, "cs", 3);
    st->prefixlen = 2;
    st->maxfmtw = 32;
    st->quotemode = -1;
    memset(st->curname, ' ', CL_NAMEBUF - 1);
    memset(st->name2, ' ', CL_NAMEBUF - 1);
    memset(st->tgtname, ' ', CL_NAMEBUF - 1);
    return CL_OK;
}

void cl_state_end(void)
{
    cl_task *task = cl_current_task();
    cl_state *st = (cl_state *)task->workarea;
    if (!st)
        return;
    if (st->sympool)
        xmpoold(st->sympool);
    if (st->textpool)
        xmpoold(st->textpool);
    /* The declaration pool exists only once cl_savedecl has run; deleting the pools also releases
       every record taken from them. */
    if (st->declpool)
        xmpoold(st->declpool);
    task->workarea = NULL;
    cl_hostfree(st);
}
