/* The stand-in host's tokenizer and source manager, and its statement parser
 * engine: internal interface between the two. */
#ifndef HOSTSIM_HS_TOKENIZER_H
#define HOSTSIM_HS_TOKENIZER_H

#include "scorecode/cl_host.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Token kinds of the stand-in tokenizer. 2, 4, 5, -2 and -3 are the ones the
 * module knows; the others only the parser engine reads. */
enum {
    HS_TK_END = 0,       /* end of the source */
    HS_TK_NAME = 1,
    HS_TK_EOS = 2,       /* ';' */
    HS_TK_STRING = 3,    /* quoted string, also 'hh'X */
    HS_TK_INT = 4,
    HS_TK_FORMAT = 5,
    HS_TK_NUMBER = 6,
    HS_TK_MISSING = 7,   /* a lone '.' */
    HS_TK_SPECIAL = 8,   /* operator or punctuation */
    HS_TK_COMPOUND = 9,  /* dotted name: com.example.scoring */
    HS_TK_COMMENT = -2,
    HS_TK_COMMENT_END = -3
};

/* Option numbers of xttksp that the stand-in tokenizer reads. */
enum {
    HS_TKOPT_FORMAT = 2   /* inside PUT(...), a number like 8.3 is a format */
};

typedef struct hs_track hs_track;

/* The job's own source: the statements the host reads before and after a
 * procedure (PROC ...; option statements; RUN;). */
hs_track *hs_job_track(void);
void hs_job_source(const char *text);
/* Position the job track on the next statement and read its first token, as
 * the host does before it starts a procedure; returns that token or NULL. */
cl_token *hs_job_first_token(void);

/* The statement a track reads, as the parser reports a syntax error in it. */
typedef struct hs_statement {
    int job;              /* one of the job's own statements (the PROC step) */
    int line;             /* the line it begins on */
    const char *source;   /* the file reference it is read from; "" for queued text */
    size_t offset;        /* where it begins in that source */
    const char *text;     /* as written, as far as it has been read */
    size_t length;
    int cut;              /* more has been read than `text` holds */
    int open_string_line; /* a string beginning on this line is never closed; else 0 */
} hs_statement;
void hs_track_statement(hs_track *track, hs_statement *out);
/* DO and SELECT blocks open in the text the track has read since its queue
 * began (NULL without a track); the parser keeps the count. */
int *hs_track_open_blocks(hs_track *track);

/* The current token of a track (the last one read). */
cl_token *hs_track_current(hs_track *track);
/* State block anchored with xtanch (null before). */
void *hs_anchored_state(void);

void hs_tokenizer_install(void);
void hs_tokenizer_shutdown(void);
void hs_parser_install(void);
void hs_parser_shutdown(void);

/* Reads a file reference's whole text for %INCLUDE: 0 and a malloc'ed text. */
int hs_fileref_read_all(const char *fileref, char **text, size_t *len);

#ifdef __cplusplus
}
#endif
#endif
