/*
 * termkit: the host's text-analysis plug-in.
 *
 * Plain C (C11 or C++). The host loads libtermkit.so, finds the entry points
 * below by name and calls them in this order:
 *
 *   createResources(multitermPath or NULL, language, output encoding,
 *                   installation directory, NULL)
 *   StemmingTag / StemmingNoTag / NoStemmingTag / NoStemmingNoTag  -> freeList
 *   MaxGroups / SubGroups                                          -> freeList2
 *   deleteResources()
 *
 *   loadFinder(language, installation directory, NULL)
 *   pellquist                                                      -> freeList
 *   freeFinder()
 *
 * Every entry point that returns a list returns, when anything goes wrong, a
 * single failure record instead: term_l is -1 and tag holds the message
 * (tag_l its length). Free it with freeList. No C++ exception ever leaves
 * the library.
 *
 * Threads: the library serves one call at a time. A call made while another
 * thread's call is at work waits for it, so calls from several threads are
 * safe but not faster; a request that finds the resources or the finder
 * deleted by another thread returns the failure record saying so. freeList
 * and freeList2 never wait: a thread may free its lists while others ask.
 */
#ifndef TERMKIT_H
#define TERMKIT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__) || defined(__clang__)
#define TERMKIT_EXPORT __attribute__((visibility("default")))
#else
#define TERMKIT_EXPORT
#endif

/* One result record. The record and each of its buffers are malloc'ed. */
typedef struct RETURN_INFO {
    char* tag;       /* NUL-terminated tag, or NULL; a failure record's message */
    int tag_l;       /* length of tag without the NUL; -1 when there is none */
    char* term;      /* the term in the output encoding, not NUL-terminated */
    int term_l;      /* bytes in term (at most 256); -1 marks a failure record */
    char* pterm;     /* the parent term (the stem), not NUL-terminated, or NULL */
    int pterm_l;     /* bytes in pterm (at most 256); 0 when there is none */
    int attr;        /* 0 unknown, 1 punctuation, 2 alphabetic, 4 abbreviation */
    uint32_t offset; /* byte offset of the term's first character in the buffer */
    struct RETURN_INFO* next;
} RETURN_INFO;

/* One group of a group request: its member records, linked by their next.
 * Each node is allocated as large as a RETURN_INFO and zero past these two
 * fields, so that a host may read any result as a RETURN_INFO to test it for
 * a failure record (term_l == -1): a node reads term_l 0. */
typedef struct GROUP_INFO {
    RETURN_INFO* members;
    struct GROUP_INFO* next;
} GROUP_INFO;

/* Flag bits of the requests. */
#define TERMKIT_MULTIWORD 0x20000 /* recognise multi-word terms */
#define TERMKIT_TAGS 0x4000       /* fill tag and tag_l (either bit) */
#define TERMKIT_TAGS_2 0x10000
#define TERMKIT_KIT_TAGS 0x20     /* the kit's own tags, not the host's names */
#define TERMKIT_HTML 0x10         /* entity requests: the buffer is HTML */

/* Resources. The fifth argument is not read. Returns NULL or a failure record.
 * The language is spelt as the installation's file names spell it (the
 * LANGUAGE of its LANGUAGE-std.* files, e.g. "english"); the output encoding
 * is one of the kit's names as they stand ("utf_8", "cp_1252", "shift_jis",
 * ..., or "us_ascii"). The README lists them, and the aliases requests also
 * take. */
TERMKIT_EXPORT char* createResources(char* multitermPath, char* language, char* encoding,
                                     char* installation_dir, char* unused);
TERMKIT_EXPORT char* deleteResources(void);

/* Term requests: a RETURN_INFO list, NULL when the document yields no term,
 * or a failure record. */
TERMKIT_EXPORT char* StemmingTag(char* text, int length, char* language, char* encoding, int flags);
TERMKIT_EXPORT char* StemmingNoTag(char* text, int length, char* language, char* encoding, int flags);
TERMKIT_EXPORT char* NoStemmingTag(char* text, int length, char* language, char* encoding, int flags);
TERMKIT_EXPORT char* NoStemmingNoTag(char* text, int length, char* language, char* encoding, int flags);

/* Group requests: a GROUP_INFO list, NULL when no group qualifies, or a
 * failure record (a RETURN_INFO, to be freed with freeList). */
TERMKIT_EXPORT char* MaxGroups(char* text, int length, char* language, char* encoding, int flags);
TERMKIT_EXPORT char* SubGroups(char* text, int length, char* language, char* encoding, int flags);

/* Release a RETURN_INFO list (freeList) or a GROUP_INFO list (freeList2);
 * NULL is accepted. Both return 0. Release each list exactly once, from its
 * head, with the function of its kind (a failure record always with
 * freeList): as with free, a list released twice, or a record from inside a
 * list, is the caller's fault, which the library cannot detect. */
TERMKIT_EXPORT int freeList(char* list);
TERMKIT_EXPORT int freeList2(char* list);

/* The entry points as the host looks them up with dlsym. */
typedef char* (*createResources_fn)(char*, char*, char*, char*, char*);
typedef char* (*deleteResources_fn)(void);
typedef char* (*term_request_fn)(char*, int, char*, char*, int);
typedef term_request_fn StemmingTag_fn;
typedef term_request_fn StemmingNoTag_fn;
typedef term_request_fn NoStemmingTag_fn;
typedef term_request_fn NoStemmingNoTag_fn;
typedef term_request_fn MaxGroups_fn;
typedef term_request_fn SubGroups_fn;
typedef int (*freeList_fn)(char*);
typedef freeList_fn freeList2_fn;

/* Entities. loadFinder makes the entity finder and the language's name
 * catalog (a second call replaces the first ones); the third argument is not
 * read. Returns NULL or a failure record. freeFinder removes them and
 * returns 0. */
TERMKIT_EXPORT char* loadFinder(char* language, char* installation_dir, char* unused);
TERMKIT_EXPORT int freeFinder(void);

/* The entities of a document: one record per entity (attr 8, term and pterm
 * NUL-terminated, tag the host's category name, pterm the canonical name or
 * NULL), each followed by its sub-entities. itemsS holds the selected
 * category names; itemsP points to itemsN pairs of 32-bit integers (offset
 * and length of name i in itemsS). itemsT
 * is not read. Flags: TERMKIT_HTML, TERMKIT_KIT_TAGS ("PQ_NOUN_GROUP").
 * NULL when nothing is found, or a failure record. */
TERMKIT_EXPORT char* pellquist(char* buffer, long bufferSize, char itemsT, long itemsN, char* itemsS, char* itemsP,
                               char* language, char* encoding, int flags);

typedef char* (*loadFinder_fn)(char*, char*, char*);
typedef int (*freeFinder_fn)(void);
typedef char* (*pellquist_fn)(char*, long, char, long, char*, char*, char*, char*, int);

#ifdef __cplusplus
}
#endif

#endif
