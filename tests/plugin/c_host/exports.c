/* The library as a C host sees it: the header compiles as C11, every entry
 * point is found by name and called through the header's pointer types,
 * and the dynamic symbol table holds the entry points and nothing else.
 *
 * Usage: plugin_c_host <path of libtermkit.so> */
#include "plugin/termkit.h"

#include <dlfcn.h>
#include <elf.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The names looked up with dlsym and the only names the dynamic symbol table may define; a new
   export needs a name here, or it is reported as exported beside the entry points. */
static const char* const entry_points[] = {"createResources", "deleteResources", "StemmingTag", "StemmingNoTag",
                                           "NoStemmingTag",   "NoStemmingNoTag", "MaxGroups",   "SubGroups",
                                           "freeList",        "freeList2",       "loadFinder",  "freeFinder",
                                           "pellquist"};
/* The number of names, 13 here, derived from the array size so the loops follow the list. */
enum { entry_point_count = sizeof entry_points / sizeof entry_points[0] };

/* Every fail adds one; call_entry_points stops early on a nonzero count, and main's exit status
   depends on it. */
static int failures = 0;

/* A NULL detail prints only what, with no ": ". */
static void fail(const char* what, const char* detail) {
    fprintf(stderr, "FAILED: %s%s%s\n", what, detail ? ": " : "", detail ? detail : "");
    ++failures;
}

static int is_entry_point(const char* name) {
    int i;
    for (i = 0; i < entry_point_count; ++i)
        if (strcmp(entry_points[i], name) == 0)
            return 1;
    return 0;
}

/* A symbol's address as a function pointer of the given type. */
#define FIND(type, var, name)                   \
    type var;                                   \
    do {                                        \
        void* address_ = dlsym(library, name);  \
        memcpy(&var, &address_, sizeof var);    \
        if (address_ == NULL)                   \
            fail("dlsym cannot find", name);    \
    } while (0)

/* The message of a failure record, which is then freed. */
static void expect_failure(freeList_fn free_list, char* list, const char* message) {
    /* A failure record is a RETURN_INFO with term_l == -1, the message in tag and its length in
       tag_l. */
    RETURN_INFO* r = (RETURN_INFO*)(void*)list;
    if (r == NULL || r->term_l != -1 || r->tag == NULL || strcmp(r->tag, message) != 0 ||
        r->tag_l != (int)strlen(message))
        fail("expected the failure record", message);
    /* The list is freed through freeList even when the check failed, and freeList must return 0. */
    if (free_list(list) != 0)
        fail("freeList does not return 0", NULL);
}

/* Every entry point is called before anything is created or loaded, so each request must answer
   with the matching "not created" or "not loaded" record. */
static void call_entry_points(void* library) {
    /* Writable arrays, so that the arguments can be passed where the pointer types take char*. */
    char english[] = "english", utf_8[] = "utf_8", dogs[] = "dogs";
    FIND(createResources_fn, create, "createResources");
    FIND(deleteResources_fn, destroy, "deleteResources");
    FIND(StemmingTag_fn, stemming_tag, "StemmingTag");
    FIND(StemmingNoTag_fn, stemming_no_tag, "StemmingNoTag");
    FIND(NoStemmingTag_fn, no_stemming_tag, "NoStemmingTag");
    FIND(NoStemmingNoTag_fn, no_stemming_no_tag, "NoStemmingNoTag");
    FIND(MaxGroups_fn, max_groups, "MaxGroups");
    FIND(SubGroups_fn, sub_groups, "SubGroups");
    FIND(freeList_fn, free_list, "freeList");
    FIND(freeList2_fn, free_list2, "freeList2");
    FIND(loadFinder_fn, load_finder, "loadFinder");
    FIND(freeFinder_fn, free_finder, "freeFinder");
    FIND(pellquist_fn, find_entities, "pellquist");
    /* A name that failed to resolve leaves a NULL pointer, so nothing is called. */
    if (failures)
        return;
    /* Freeing an empty list through either free function must succeed and return 0. */
    if (free_list(NULL) != 0 || free_list2(NULL) != 0)
        fail("freeList(NULL) and freeList2(NULL) return 0", NULL);
    if (destroy() != NULL)
        fail("deleteResources with nothing made returns NULL", NULL);
    expect_failure(free_list, create(NULL, NULL, utf_8, dogs, NULL), "NULL is not a valid value for language");
    expect_failure(free_list, stemming_tag(dogs, 4, english, utf_8, TERMKIT_TAGS),
                   "Resources are not created: call createResources first");
    expect_failure(free_list, stemming_no_tag(dogs, 4, english, utf_8, 0),
                   "Resources are not created: call createResources first");
    expect_failure(free_list, no_stemming_tag(dogs, 4, english, utf_8, TERMKIT_TAGS),
                   "Resources are not created: call createResources first");
    expect_failure(free_list, no_stemming_no_tag(dogs, -1, english, utf_8, 0),
                   "Resources are not created: call createResources first");
    expect_failure(free_list, max_groups(dogs, 4, english, utf_8, 0),
                   "Resources are not created: call createResources first");
    expect_failure(free_list, sub_groups(NULL, 0, english, utf_8, 0),
                   "Resources are not created: call createResources first");
    /* freeFinder is called before load_finder, while nothing is loaded. */
    if (free_finder() != 0)
        fail("freeFinder with nothing loaded returns 0", NULL);
    expect_failure(free_list, find_entities(dogs, 4, 0, 0, NULL, NULL, english, utf_8, 0),
                   "Finder is not loaded: call loadFinder first");
    expect_failure(free_list, load_finder(NULL, dogs, NULL), "NULL is not a valid value for language");
}

/* Reads the whole file into memory and walks its section headers for SHT_DYNSYM tables. Each
   defined global or weak symbol with a name must be an entry point, and each entry point must
   appear at least once. */
static void check_dynamic_symbols(const char* path) {
    FILE* f = fopen(path, "rb");
    unsigned char* image;
    long size;
    const Elf64_Ehdr* header;
    const Elf64_Shdr* sections;
    /* One flag per entry_points index, set when that name is seen. */
    int found[entry_point_count] = {0};
    int i, s;
    /* The size comes from seeking to the end; an empty file or a failed seek counts as unreadable. */
    if (f == NULL || fseek(f, 0, SEEK_END) != 0 || (size = ftell(f)) <= 0 || fseek(f, 0, SEEK_SET) != 0) {
        fail("cannot read", path);
        if (f)
            fclose(f);
        return;
    }
    image = malloc((size_t)size);
    if (image == NULL || fread(image, 1, (size_t)size, f) != (size_t)size) {
        fail("cannot read", path);
        free(image);
        fclose(f);
        return;
    }
    fclose(f);
    header = (const Elf64_Ehdr*)(void*)image;
    /* Only 64-bit ELF is handled, since the walk below reads Elf64 structures. */
    if (memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 || header->e_ident[EI_CLASS] != ELFCLASS64) {
        fail("not a 64-bit ELF file", path);
        free(image);
        return;
    }
    sections = (const Elf64_Shdr*)(void*)(image + header->e_shoff);
    for (s = 0; s < header->e_shnum; ++s) {
        const Elf64_Shdr* symbols = &sections[s];
        const char* names;
        Elf64_Xword n, k;
        if (symbols->sh_type != SHT_DYNSYM)
            continue;
        /* The sh_link of a dynamic symbol table is the index of the string table that holds its
           names. */
        names = (const char*)(image + sections[symbols->sh_link].sh_offset);
        n = symbols->sh_size / sizeof(Elf64_Sym);
        for (k = 0; k < n; ++k) {
            const Elf64_Sym* sym = (const Elf64_Sym*)(void*)(image + symbols->sh_offset) + k;
            const char* name = names + sym->st_name;
            const int binding = ELF64_ST_BIND(sym->st_info);
            /* Skips imported (undefined) symbols, local bindings and the unnamed null symbol, so
               that only the library's own exports are checked. */
            if (sym->st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK) || !*name)
                continue;
            if (!is_entry_point(name))
                fail("exported beside the entry points", name);
            for (i = 0; i < entry_point_count; ++i)
                if (strcmp(entry_points[i], name) == 0)
                    found[i] = 1;
        }
    }
    for (i = 0; i < entry_point_count; ++i)
        if (!found[i])
            fail("not in the dynamic symbol table", entry_points[i]);
    free(image);
}

int main(int argc, char** argv) {
    void* library;
    if (argc != 2) {
        fprintf(stderr, "usage: %s libtermkit.so\n", argv[0]);
        return 2;
    }
    /* RTLD_NOW resolves every symbol at load, so an unresolved dependency fails here instead of at
       a later call. */
    library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) {
        fail("dlopen", dlerror());
        return 1;
    }
    call_entry_points(library);
    /* Reads the file from disk on its own, separately from the loaded image. */
    check_dynamic_symbols(argv[1]);
    dlclose(library);
    if (failures == 0)
        printf("libtermkit.so exports its %d entry points and nothing else\n", entry_point_count);
    /* Exit status 0 when every check passed, 1 on any failure, and 2 (above) for wrong usage. */
    return failures ? 1 : 0;
}
