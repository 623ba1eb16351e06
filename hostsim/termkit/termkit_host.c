/*
 * termkit_host: a stand-in for the host analytics system that drives
 * libtermkit.so the way the host does. It loads the library with dlopen,
 * finds every entry point by name with dlsym (as the function-pointer types
 * of plugin/termkit.h), creates the resources of each language, runs the
 * term and group requests on every sample document in each of its
 * encodings, prints one readable line per record, and ends with a few bad
 * calls and their failure records. Then it loads the entity finder of each
 * language of the entity documents, asks for their entities (every
 * category; DATE alone; the kit's noun-group name) and frees the finder.
 *
 *   termkit_host --library libtermkit.so --installation DIR --documents DIR
 *                [--all] [--expect FILE] [--loop N]
 *
 * DIR/documents.list names the documents: "FILE LANGUAGE ENCODING..." per
 * line; each FILE is UTF-8 and is converted (iconv) into each encoding
 * before it is handed over. A term of an HTML document (FILE ending in
 * .html or .htm) that holds markup is a failure. Without --all, the records of StemmingTag,
 * MaxGroups and SubGroups are printed for a document's first encoding and
 * every other run is summed up in one line; --all prints every record of
 * every run. DIR/entities.list names the entity documents in the same form;
 * their records are always printed, one line per entity or sub-entity, the
 * requests named pellquist, pellquist(DATE) and pellquist(0x20).
 * --expect FILE lists records that must appear ("FILE ENCODING
 * REQUEST | RECORD", RECORD as printed). --loop N makes N requests per
 * language on one sentence, the six kinds in turn, then N/10 entity finds
 * on an English sentence, and frees every result (for leak checks).
 *
 * Exit status 0 when every run gave what it should; 1 when a request
 * failed unexpectedly, an entry point is missing, the encodings of a
 * document disagree or an expected record did not appear; 2 on a wrong
 * command line.
 */
#include "plugin/termkit.h"

#include <dlfcn.h>
#include <errno.h>
#include <iconv.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* ---- entry points ---- */

static struct {
    createResources_fn createResources;
    deleteResources_fn deleteResources;
    StemmingTag_fn StemmingTag;
    StemmingNoTag_fn StemmingNoTag;
    NoStemmingTag_fn NoStemmingTag;
    NoStemmingNoTag_fn NoStemmingNoTag;
    MaxGroups_fn MaxGroups;
    SubGroups_fn SubGroups;
    freeList_fn freeList;
    freeList2_fn freeList2;
    loadFinder_fn loadFinder;
    pellquist_fn pellquist;
    freeFinder_fn freeFinder;
} tk;

static int failures = 0;

static void failure(const char* format, ...) {
    va_list args;
    va_start(args, format);
    printf("FAILURE: ");
    vprintf(format, args);
    printf("\n");
    va_end(args);
    ++failures;
}

/* Each symbol through a union, so that the object pointer dlsym answers
 * becomes the header's function-pointer type without a cast between them. */
#define FIND(name)                                                        \
    do {                                                                  \
        union {                                                           \
            void* object;                                                 \
            name##_fn function;                                           \
        } found;                                                          \
        found.object = dlsym(library, #name);                             \
        if (!found.object)                                                \
            failure("entry point %s not found: %s", #name, dlerror());   \
        tk.name = found.function;                                         \
    } while (0)

static int load(const char* path) {
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        failure("cannot load %s: %s", path, dlerror());
        return 0;
    }
    int before = failures;
    FIND(createResources);
    FIND(deleteResources);
    FIND(StemmingTag);
    FIND(StemmingNoTag);
    FIND(NoStemmingTag);
    FIND(NoStemmingNoTag);
    FIND(MaxGroups);
    FIND(SubGroups);
    FIND(freeList);
    FIND(freeList2);
    FIND(loadFinder);
    FIND(pellquist);
    FIND(freeFinder);
    return failures == before;
}

/* ---- texts ---- */

struct bytes {
    char* data;
    size_t size;
};

static struct bytes read_file(const char* path) {
    struct bytes b = {NULL, 0};
    FILE* f = fopen(path, "rb");
    if (!f) {
        failure("cannot read %s: %s", path, strerror(errno));
        return b;
    }
    size_t capacity = 4096;
    b.data = malloc(capacity);
    for (size_t n; b.data && (n = fread(b.data + b.size, 1, capacity - b.size, f)) > 0;) {
        b.size += n;
        if (b.size == capacity) {
            char* bigger = realloc(b.data, capacity * 2);
            if (!bigger) {
                free(b.data);
                b.data = NULL;
                break;
            }
            b.data = bigger;
            capacity *= 2;
        }
    }
    fclose(f);
    if (!b.data)
        failure("out of memory reading %s", path);
    return b;
}

static const char* iconv_name(const char* encoding) {
    if (strcmp(encoding, "cp_1252") == 0)
        return "CP1252";
    if (strcmp(encoding, "shift_jis") == 0)
        return "SHIFT_JIS";
    if (strcmp(encoding, "euc_jp") == 0)
        return "EUC-JP";
    if (strcmp(encoding, "utf_8") == 0)
        return "UTF-8";
    return NULL;
}

/* UTF-8 text in an encoding; data NULL when it cannot be converted. */
static struct bytes convert(const char* utf8, size_t size, const char* encoding) {
    struct bytes out = {NULL, 0};
    const char* name = iconv_name(encoding);
    if (!name)
        return out;
    iconv_t cd = iconv_open(name, "UTF-8");
    if (cd == (iconv_t)-1)
        return out;
    size_t capacity = size * 4 + 16;
    out.data = malloc(capacity);
    char* in = (char*)utf8;
    char* to = out.data;
    size_t in_left = size, out_left = capacity;
    if (!out.data || iconv(cd, &in, &in_left, &to, &out_left) == (size_t)-1) {
        free(out.data);
        out.data = NULL;
    } else {
        out.size = capacity - out_left;
    }
    iconv_close(cd);
    return out;
}

/* ---- expected records ---- */

struct expectation {
    char* key;    /* "FILE ENCODING REQUEST" */
    char* record; /* the record line as printed, without its indent */
    int seen;
    int line;
};

static struct expectation* expected = NULL;
static size_t expected_count = 0;
static char current_key[512] = "";
/* Whether emit prints: records not printed are still matched. */
static int showing = 1;

static void trim(char* s) {
    size_t n = strlen(s);
    while (n > 0 && (s[n - 1] == '\n' || s[n - 1] == '\r' || s[n - 1] == ' '))
        s[--n] = '\0';
    size_t lead = strspn(s, " ");
    memmove(s, s + lead, strlen(s + lead) + 1);
}

static int read_expectations(const char* path) {
    FILE* f = fopen(path, "r");
    if (!f) {
        failure("cannot read %s: %s", path, strerror(errno));
        return 0;
    }
    char line[2048];
    int number = 0;
    while (fgets(line, sizeof line, f)) {
        ++number;
        if (line[0] == '#' || strspn(line, " \t\r\n") == strlen(line))
            continue;
        char* bar = strstr(line, " | ");
        if (!bar) {
            failure("%s:%d: \"FILE ENCODING REQUEST | RECORD\" expected", path, number);
            continue;
        }
        *bar = '\0';
        char* record = bar + 3;
        trim(line);
        trim(record);
        struct expectation* more = realloc(expected, (expected_count + 1) * sizeof *expected);
        if (!more)
            break;
        expected = more;
        expected[expected_count].key = strdup(line);
        expected[expected_count].record = strdup(record);
        expected[expected_count].seen = 0;
        expected[expected_count].line = number;
        ++expected_count;
    }
    fclose(f);
    return 1;
}

/* Prints a record line (indented) and marks the expectations it meets. */
static void emit(int indent, const char* line) {
    if (showing)
        printf("%*s%s\n", indent, "", line);
    for (size_t i = 0; i < expected_count; ++i)
        if (!expected[i].seen && strcmp(expected[i].key, current_key) == 0 && strcmp(expected[i].record, line) == 0)
            expected[i].seen = 1;
}

/* ---- records ---- */

/* A record as one line: offset, attribute, term, tag and parent term. */
static void record_line(const RETURN_INFO* r, char* out, size_t size) {
    int n = snprintf(out, size, "@%u attr=%d term=%.*s", (unsigned)r->offset, r->attr, r->term_l > 0 ? r->term_l : 0,
                     r->term ? r->term : "");
    if (n >= 0 && (size_t)n < size && r->tag && r->tag_l >= 0)
        n += snprintf(out + n, size - n, " tag=%s", r->tag);
    if (n >= 0 && (size_t)n < size && r->pterm)
        snprintf(out + n, size - n, " pterm=%.*s", r->pterm_l, r->pterm);
}

static int is_failure(const char* result) { return result && ((const RETURN_INFO*)result)->term_l == -1; }

static const char* message_of(const char* result) {
    const RETURN_INFO* r = (const RETURN_INFO*)result;
    return r->tag ? r->tag : "(no message)";
}

typedef char* (*request_fn)(char*, int, char*, char*, int);

struct request {
    const char* name;
    request_fn* fn;
    int flags;
    int groups;
};

/* The runs on every document and encoding: the four term requests with and
 * without tags (host tags, the kit's own, multi-word terms), then maximal
 * groups (host tags) and sub-groups (the kit's tags). */
static const struct request requests[] = {
    {"StemmingTag", &tk.StemmingTag, TERMKIT_TAGS, 0},
    {"StemmingNoTag", &tk.StemmingNoTag, TERMKIT_MULTIWORD, 0},
    {"NoStemmingTag", &tk.NoStemmingTag, TERMKIT_TAGS_2 | TERMKIT_KIT_TAGS, 0},
    {"NoStemmingNoTag", &tk.NoStemmingNoTag, 0, 0},
    {"MaxGroups", &tk.MaxGroups, 0, 1},
    {"SubGroups", &tk.SubGroups, TERMKIT_KIT_TAGS, 1},
};

/* The terms of a document's first encoding, to compare the others with. */
struct term_list {
    char** terms;
    size_t count;
};

static void forget_terms(struct term_list* list) {
    for (size_t i = 0; i < list->count; ++i)
        free(list->terms[i]);
    free(list->terms);
    list->terms = NULL;
    list->count = 0;
}

/* Every record's term, for the first encoding of a document. */
static void remember_terms(const RETURN_INFO* r, struct term_list* list) {
    for (; r; r = r->next) {
        char** more = realloc(list->terms, (list->count + 1) * sizeof *list->terms);
        if (!more)
            return;
        list->terms = more;
        list->terms[list->count] = malloc((size_t)r->term_l + 1);
        if (list->terms[list->count]) {
            memcpy(list->terms[list->count], r->term, (size_t)r->term_l);
            list->terms[list->count][r->term_l] = '\0';
        }
        ++list->count;
    }
}

/* The records of another encoding: the same terms as the first, each at
 * the offset where its bytes stand in this encoding's buffer. */
static int same_terms(const RETURN_INFO* r, const struct term_list* first, const struct bytes* buffer,
                      const char* encoding) {
    size_t i = 0;
    for (; r; r = r->next, ++i) {
        char term[300];
        snprintf(term, sizeof term, "%.*s", r->term_l, r->term);
        if (i >= first->count || !first->terms[i] || strcmp(first->terms[i], term) != 0) {
            failure("record %zu is \"%s\" in %s, not \"%s\"", i, term, encoding,
                    i < first->count && first->terms[i] ? first->terms[i] : "(none)");
            return 0;
        }
        struct bytes spelled = convert(term, strlen(term), encoding);
        int at_offset = spelled.data && r->offset + spelled.size <= buffer->size &&
                        memcmp(buffer->data + r->offset, spelled.data, spelled.size) == 0;
        free(spelled.data);
        if (!at_offset) {
            failure("\"%s\" is not at byte %u of the %s document", term, (unsigned)r->offset, encoding);
            return 0;
        }
    }
    if (i != first->count) {
        failure("%zu records in %s, %zu in the first encoding", i, encoding, first->count);
        return 0;
    }
    return 1;
}

/* An HTML page's terms are its text: a term that holds a tag or a
 * character reference means markup was served as text. */
static int is_html(const char* file) {
    size_t n = strlen(file);
    return (n > 5 && strcmp(file + n - 5, ".html") == 0) || (n > 4 && strcmp(file + n - 4, ".htm") == 0);
}

static void refuse_markup(const RETURN_INFO* r, const char* file, const char* encoding, const char* request) {
    for (; r; r = r->next) {
        char term[300];
        snprintf(term, sizeof term, "%.*s", r->term_l, r->term ? r->term : "");
        if (strchr(term, '<') || strchr(term, '>') || strstr(term, "&nbsp") || strstr(term, "&amp")) {
            failure("%s (%s) %s: the term \"%s\" at byte %u holds markup", file, encoding, request, term,
                    (unsigned)r->offset);
            return;
        }
    }
}

static size_t count_records(const RETURN_INFO* r) {
    size_t n = 0;
    for (; r; r = r->next)
        ++n;
    return n;
}

static void print_records(const RETURN_INFO* r, int indent) {
    char line[1200];
    for (; r; r = r->next) {
        record_line(r, line, sizeof line);
        emit(indent, line);
    }
}

static void print_groups(const GROUP_INFO* g) {
    char line[2048];
    for (; g; g = g->next) {
        size_t n = 0;
        n += snprintf(line, sizeof line, "group:");
        for (const RETURN_INFO* m = g->members; m && n < sizeof line; m = m->next)
            n += snprintf(line + n, sizeof line - n, " %.*s", m->term_l, m->term);
        emit(4, line);
        print_records(g->members, 6);
    }
}

static size_t count_groups(const GROUP_INFO* g) {
    size_t n = 0;
    for (; g; g = g->next)
        ++n;
    return n;
}

/* One request on one document; prints its records or one summary line. */
static void run(const struct request* q, const char* file, const char* language, const char* encoding,
                const struct bytes* buffer, int full, struct term_list* first_terms, int first_encoding) {
    snprintf(current_key, sizeof current_key, "%s %s %s", file, encoding, q->name);
    char* result = (*q->fn)(buffer->data, (int)buffer->size, (char*)language, (char*)encoding, q->flags);
    if (is_failure(result)) {
        printf("== %s (%s, %s) %s flags=0x%x\n", file, language, encoding, q->name, q->flags);
        failure("%s", message_of(result));
        tk.freeList(result);
        return;
    }
    if (q->groups) {
        const GROUP_INFO* groups = (const GROUP_INFO*)result;
        printf("== %s (%s, %s) %s flags=0x%x: %zu groups\n", file, language, encoding, q->name, q->flags,
               count_groups(groups));
        showing = full;
        if (full || expected_count)
            print_groups(groups);
        showing = 1;
        tk.freeList2(result);
        return;
    }
    const RETURN_INFO* records = (const RETURN_INFO*)result;
    printf("== %s (%s, %s) %s flags=0x%x: %zu records\n", file, language, encoding, q->name, q->flags,
           count_records(records));
    if (is_html(file))
        refuse_markup(records, file, encoding, q->name);
    if (q->fn == &tk.StemmingTag) {
        if (first_encoding)
            remember_terms(records, first_terms);
        else if (same_terms(records, first_terms, buffer, encoding))
            printf("   the same terms as in the first encoding, each at its own byte offset\n");
    }
    showing = full;
    if (full || expected_count)
        print_records(records, 4);
    showing = 1;
    tk.freeList(result);
}

/* A call that must fail: prints its failure record. */
static void bad_call(const char* what, char* result, const char* wanted) {
    snprintf(current_key, sizeof current_key, "bad calls");
    char line[1200];
    if (!is_failure(result)) {
        failure("%s: no failure record", what);
        if (result)
            tk.freeList(result);
        return;
    }
    snprintf(line, sizeof line, "%s: FAILURE %s", what, message_of(result));
    emit(2, line);
    if (wanted && !strstr(message_of(result), wanted))
        failure("%s: the message does not say \"%s\"", what, wanted);
    tk.freeList(result);
}

/* ---- documents ---- */

struct document {
    char file[256];
    char language[64];
    char encodings[8][32];
    int encoding_count;
};

static int read_documents(const char* directory, const char* list, struct document* out, int most) {
    char path[1024];
    snprintf(path, sizeof path, "%s/%s", directory, list);
    FILE* f = fopen(path, "r");
    if (!f) {
        failure("cannot read %s: %s", path, strerror(errno));
        return 0;
    }
    int n = 0;
    char line[1024];
    while (n < most && fgets(line, sizeof line, f)) {
        if (line[0] == '#')
            continue;
        struct document d;
        memset(&d, 0, sizeof d);
        char* word = strtok(line, " \t\r\n");
        if (!word)
            continue;
        snprintf(d.file, sizeof d.file, "%s", word);
        word = strtok(NULL, " \t\r\n");
        if (!word)
            continue;
        snprintf(d.language, sizeof d.language, "%s", word);
        while ((word = strtok(NULL, " \t\r\n")) && d.encoding_count < 8)
            snprintf(d.encodings[d.encoding_count++], sizeof d.encodings[0], "%s", word);
        out[n++] = d;
    }
    fclose(f);
    return n;
}

/* The languages of the documents, each once, in their order. */
static int languages_of(const struct document* documents, int count, const char** languages) {
    int n = 0;
    for (int d = 0; d < count; ++d) {
        int known = 0;
        for (int l = 0; l < n; ++l)
            known = known || strcmp(languages[l], documents[d].language) == 0;
        if (!known)
            languages[n++] = documents[d].language;
    }
    return n;
}

/* The result of createResources or loadFinder: NULL, or a failure record
 * that is reported; freed either way. */
static int made(const char* call, const char* language, char* result) {
    const int failed = is_failure(result);
    if (failed)
        failure("%s(%s): %s", call, language, message_of(result));
    if (result)
        tk.freeList(result);
    return !failed;
}

static int create(const char* language, const char* installation) {
    if (!made("createResources", language,
              tk.createResources(NULL, (char*)language, "utf_8", (char*)installation, NULL)))
        return 0;
    printf("createResources: %s, output utf_8, installation %s\n", language, installation);
    return 1;
}

static void delete_resources(void) {
    char* result = tk.deleteResources();
    if (is_failure(result))
        failure("deleteResources: %s", message_of(result));
    if (result)
        tk.freeList(result);
    printf("deleteResources\n");
}

/* A document's UTF-8 text (data NULL when it cannot be read). */
static struct bytes document_text(const char* directory, const struct document* d) {
    char path[1024];
    snprintf(path, sizeof path, "%s/%s", directory, d->file);
    return read_file(path);
}

/* The document in an encoding (data NULL, and a failure, when it cannot be
 * written in it). */
static struct bytes document_in(const struct document* d, const struct bytes* utf8, const char* encoding) {
    struct bytes buffer = convert(utf8->data, utf8->size, encoding);
    if (!buffer.data)
        failure("%s cannot be written in %s", d->file, encoding);
    return buffer;
}

static int load_finder(const char* language, const char* installation) {
    if (!made("loadFinder", language, tk.loadFinder((char*)language, (char*)installation, NULL)))
        return 0;
    printf("loadFinder: %s, installation %s\n", language, installation);
    return 1;
}

/* One language: its resources, its documents, its bad calls. */
static void run_language(const char* language, const char* installation, const char* directory,
                         const struct document* documents, int count, int all) {
    if (!create(language, installation))
        return;
    for (int d = 0; d < count; ++d) {
        if (strcmp(documents[d].language, language) != 0)
            continue;
        struct bytes utf8 = document_text(directory, &documents[d]);
        if (!utf8.data)
            continue;
        struct term_list first_terms = {NULL, 0};
        for (int e = 0; e < documents[d].encoding_count; ++e) {
            const char* encoding = documents[d].encodings[e];
            struct bytes buffer = document_in(&documents[d], &utf8, encoding);
            if (!buffer.data)
                continue;
            for (size_t q = 0; q < sizeof requests / sizeof requests[0]; ++q) {
                const int full = all || (e == 0 && (requests[q].fn == &tk.StemmingTag || requests[q].groups));
                run(&requests[q], documents[d].file, language, encoding, &buffer, full, &first_terms, e == 0);
            }
            free(buffer.data);
        }
        forget_terms(&first_terms);
        free(utf8.data);
    }
    printf("== bad calls (%s)\n", language);
    char text[] = "A short text.";
    bad_call("StemmingTag, language \"klingon\"", tk.StemmingTag(text, (int)strlen(text), "klingon", "utf_8", 0),
             "klingon");
    bad_call("StemmingTag, encoding \"x\"", tk.StemmingTag(text, (int)strlen(text), (char*)language, "x", 0),
             "\"x\" is not supported");
    bad_call("NoStemmingTag, NULL text", tk.NoStemmingTag(NULL, 10, (char*)language, "utf_8", 0),
             "NULL is not a valid value for text");
    bad_call("MaxGroups, length -1", tk.MaxGroups(text, -1, (char*)language, "utf_8", 0),
             "-1 is not a valid value for length");
    delete_resources();
}

/* ---- entities ---- */

/* One entity request on one document: no selection, or the one category
 * given; prints every record. */
static void find_entities(const char* request, const char* file, const char* language, const char* encoding,
                          const struct bytes* buffer, const char* category, int flags) {
    snprintf(current_key, sizeof current_key, "%s %s %s", file, encoding, request);
    int32_t position[2] = {0, category ? (int32_t)strlen(category) : 0};
    char* result = tk.pellquist(buffer->data, (long)buffer->size, 0, category ? 1 : 0, (char*)category,
                                category ? (char*)position : NULL, (char*)language, (char*)encoding, flags);
    if (is_failure(result)) {
        printf("== %s (%s, %s) %s flags=0x%x\n", file, language, encoding, request, flags);
        failure("%s", message_of(result));
        tk.freeList(result);
        return;
    }
    const RETURN_INFO* records = (const RETURN_INFO*)result;
    printf("== %s (%s, %s) %s flags=0x%x: %zu records\n", file, language, encoding, request, flags,
           count_records(records));
    print_records(records, 4);
    if (result)
        tk.freeList(result);
}

/* The entity documents of one language: loadFinder, the three requests on
 * each document in each of its encodings, freeFinder. */
static void run_finder(const char* language, const char* installation, const char* directory,
                       const struct document* documents, int count) {
    if (!load_finder(language, installation))
        return;
    for (int d = 0; d < count; ++d) {
        if (strcmp(documents[d].language, language) != 0)
            continue;
        struct bytes utf8 = document_text(directory, &documents[d]);
        if (!utf8.data)
            continue;
        for (int e = 0; e < documents[d].encoding_count; ++e) {
            const char* encoding = documents[d].encodings[e];
            struct bytes buffer = document_in(&documents[d], &utf8, encoding);
            if (!buffer.data)
                continue;
            find_entities("pellquist", documents[d].file, language, encoding, &buffer, NULL, 0);
            find_entities("pellquist(DATE)", documents[d].file, language, encoding, &buffer, "DATE", 0);
            find_entities("pellquist(0x20)", documents[d].file, language, encoding, &buffer, NULL,
                          TERMKIT_KIT_TAGS);
            free(buffer.data);
        }
        free(utf8.data);
    }
    if (tk.freeFinder() != 0)
        failure("freeFinder does not return 0");
    printf("freeFinder\n");
}

/* N requests per language over one sentence, cycling through the six
 * request kinds, every result freed: a leak checker watching the process
 * sees whether anything stays behind. */
static void loop(const char* installation, long count) {
    static const struct {
        const char* language;
        const char* sentence;
    } sentences[] = {
        {"english", "The children ran along the old pier again."},
        {"japanese", "\xe5\xbd\xbc\xe3\x81\xaf\xe5\x8f\xa4\xe3\x81\x84\xe6\xb8\xaf\xe3\x81\xae"
                     "\xe5\x9b\xb3\xe6\x9b\xb8\xe9\xa4\xa8\xe3\x81\xb8\xe6\xad\xa9\xe3\x81\x84"
                     "\xe3\x81\x9f\xe3\x80\x82"},
    };
    const size_t kinds = sizeof requests / sizeof requests[0];
    for (size_t l = 0; l < sizeof sentences / sizeof sentences[0]; ++l) {
        const char* language = sentences[l].language;
        if (!create(language, installation))
            continue;
        char text[256];
        snprintf(text, sizeof text, "%s", sentences[l].sentence);
        long i = 0;
        for (; i < count; ++i) {
            const struct request* q = &requests[(size_t)i % kinds];
            char* result = (*q->fn)(text, (int)strlen(text), (char*)language, "utf_8", q->flags);
            const int failed = is_failure(result);
            if (failed || !result)
                failure("%s request %ld (%s): %s", language, i, q->name, failed ? message_of(result) : "no records");
            if (failed || !q->groups)
                tk.freeList(result);
            else
                tk.freeList2(result);
            if (failed || !result)
                break;
        }
        printf("%ld %s requests (the six kinds in turn), every result freed\n", i, language);
        delete_resources();
    }
    /* The entity finder: a tenth as many finds (each runs every grouper),
     * no selection, DATE alone and the kit's names in turn. */
    if (!load_finder("english", installation))
        return;
    char text[] = "Mr John Smith met IBM in Boston on 12/25/2011.";
    char date[] = "DATE";
    int32_t position[2] = {0, 4};
    long i = 0;
    for (; i < count / 10; ++i) {
        const int kind = (int)(i % 3);
        char* result = tk.pellquist(text, (long)strlen(text), 0, kind == 1, kind == 1 ? date : NULL,
                                    kind == 1 ? (char*)position : NULL, "english", "utf_8",
                                    kind == 2 ? TERMKIT_KIT_TAGS : 0);
        const int failed = is_failure(result);
        if (failed || !result)
            failure("english find %ld: %s", i, failed ? message_of(result) : "no records");
        tk.freeList(result);
        if (failed || !result)
            break;
    }
    if (tk.freeFinder() != 0)
        failure("freeFinder does not return 0");
    printf("%ld english finds (every category, DATE, the kit's names in turn), every result freed\n", i);
}

int main(int argc, char** argv) {
    const char* library = NULL;
    const char* installation = NULL;
    const char* directory = NULL;
    const char* expect = NULL;
    long loops = 0;
    int all = 0;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--all") == 0)
            all = 1;
        else if (i + 1 < argc && strcmp(argv[i], "--library") == 0)
            library = argv[++i];
        else if (i + 1 < argc && strcmp(argv[i], "--installation") == 0)
            installation = argv[++i];
        else if (i + 1 < argc && strcmp(argv[i], "--documents") == 0)
            directory = argv[++i];
        else if (i + 1 < argc && strcmp(argv[i], "--expect") == 0)
            expect = argv[++i];
        else if (i + 1 < argc && strcmp(argv[i], "--loop") == 0)
            loops = strtol(argv[++i], NULL, 10);
        else
            library = NULL, i = argc;
    }
    if (!library || !installation || (!directory && loops <= 0)) {
        fprintf(stderr,
                "usage: termkit_host --library LIB --installation DIR --documents DIR [--all] [--expect FILE]\n"
                "       termkit_host --library LIB --installation DIR --loop N\n");
        return 2;
    }
    if (!load(library))
        return 1;
    if (expect && !read_expectations(expect))
        return 1;
    if (loops > 0) {
        loop(installation, loops);
    } else {
        struct document documents[64];
        const int count = read_documents(directory, "documents.list", documents, 64);
        const char* languages[64];
        int language_count = languages_of(documents, count, languages);
        for (int l = 0; l < language_count; ++l)
            run_language(languages[l], installation, directory, documents, count, all);
        char list[1024];
        snprintf(list, sizeof list, "%s/entities.list", directory);
        FILE* entities = fopen(list, "r");
        if (entities) {
            fclose(entities);
            struct document finds[64];
            const int found = read_documents(directory, "entities.list", finds, 64);
            language_count = languages_of(finds, found, languages);
            for (int l = 0; l < language_count; ++l)
                run_finder(languages[l], installation, directory, finds, found);
        }
        /* After deleteResources: the requests have nothing to work with. */
        char text[] = "A short text.";
        bad_call("StemmingTag after deleteResources", tk.StemmingTag(text, (int)strlen(text), "english", "utf_8", 0),
                 "Resources are not created");
        if (tk.freeList(NULL) != 0 || tk.freeList2(NULL) != 0)
            failure("freeList(NULL) or freeList2(NULL) does not return 0");
        else
            printf("freeList(NULL) and freeList2(NULL) return 0\n");
    }
    for (size_t i = 0; i < expected_count; ++i) {
        if (!expected[i].seen)
            failure("expected record not found (%s:%d): %s | %s", expect, expected[i].line, expected[i].key,
                    expected[i].record);
        free(expected[i].key);
        free(expected[i].record);
    }
    free(expected);
    if (failures)
        printf("termkit_host: %d failure%s\n", failures, failures == 1 ? "" : "s");
    return failures ? 1 : 0;
}
