// Compiled name catalogs: the reader of both tries, string tables, maps and
// the wildcard section (PQ_NameCatalogImpl opens the file twice), then
// queries, a document lookup and a wildcard group lookup on what loaded.
// Input: a control byte, a block holding the document (UTF-8, its tokens
// separated by blanks), a block holding the query, then the catalog without
// its two 65,536-byte maps, which the target appends (the break and white-
// space maps of the writer's defaults). Control bit 0 points the header's
// map words at the appended maps (otherwise they stay as the input has
// them), bit 1 is the case flag handed to the catalog.
// Contract: the load completes or raises PQ_Error -6; on a loaded catalog
// every query and lookup completes, or meets a category or type index
// outside its table, which raises the kit's array assertion as specified;
// every match of the document lookup spans bytes of the document, every
// match of the group lookup bytes of the group's tokens.
#include "entities/engine/types/pq_error.h"
#include "entities/resources/pq_name_catalog.h"
#include "kit/foundation/internal_assertion.h"
#include "kit/platform/platform.h"
#include "kit/platform/resource_accessor.h"
#include "tests/fuzz/fuzz_files.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/resources/hand_segment.h"
#include "tests/support/resources/name_catalog_writer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <typeinfo>

namespace {

const std::size_t map_size = 65536;
const std::size_t header_size = 88;

std::uint32_t word_at(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k)
        v = v << 8 | static_cast<unsigned char>(bytes[at + k]);
    return v;
}

void put_word(std::string& bytes, std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k)
        bytes[at + k] = static_cast<char>(v >> (24 - 8 * k));
}

// The writer's catalog with its two maps cut out (they follow each other);
// the sections after them move up.
std::string without_maps(const std::string& catalog) {
    const std::uint32_t maps = word_at(catalog, 60);
    std::string out = catalog.substr(0, maps) + catalog.substr(maps + 2 * map_size);
    for (std::size_t w = 0; w < 20; ++w) {
        const std::uint32_t v = word_at(out, 4 * w);
        if (w != 11 && w != 18 && w != 19 && v >= maps + 2 * map_size)
            put_word(out, 4 * w, static_cast<std::uint32_t>(v - 2 * map_size));
    }
    return out;
}

// The break map, then the white-space map, of the writer's defaults.
const std::string& default_maps() {
    static const std::string maps = [] {
        const std::string catalog = velnor_test::write_name_catalog(velnor_test::catalog_description());
        return catalog.substr(word_at(catalog, 60), 2 * map_size);
    }();
    return maps;
}

velnor::platform& platform() {
    static velnor::file_accessor accessor(fuzz::directory().c_str());
    static velnor::platform p(accessor, velnor::multithreading_option);
    return p;
}

void trace_count(const char* what, std::size_t n) {
    if (std::getenv("FUZZ_TRACE"))
        std::fprintf(stderr, "%s: %zu\n", what, n);
}

// An index met by a lookup outside its table: the specified assertion.
const char* const array_assertion = "assertion failed (i < size()) in velnor-array";

// Runs a step on a loaded catalog.
template <class Step>
void use(Step&& step) {
    try {
        step();
    } catch (const velnor::internal_assertion_failure& e) {
        if (std::strcmp(e.what(), array_assertion) != 0)
            fuzz::broken(std::string("internal assertion from the catalog: ") + e.what());
        fuzz::trace_refusal(e);
    } catch (const PQ_Error& e) {
        fuzz::broken(std::string("PQ_Error from a loaded catalog: ") + e.what());
    } catch (const std::exception& e) {
        fuzz::broken(std::string("exception from a loaded catalog: ") + typeid(e).name() + ": " + e.what());
    }
}

struct token_chars {
    std::vector<velnor::character> chars;
    unsigned long start;
    unsigned long end;
};

std::vector<token_chars> tokens_of(const std::string& document) {
    std::vector<token_chars> out;
    cvpq_x_to_unicode_converter converter("utf_8");
    std::size_t at = 0;
    while (at < document.size() && out.size() < 32) {
        while (at < document.size() && document[at] == ' ')
            ++at;
        const std::size_t start = at;
        while (at < document.size() && document[at] != ' ')
            ++at;
        if (at == start)
            break;
        CvPQString s;
        converter.get_string(s, reinterpret_cast<const unsigned char*>(document.data()) + start, at - start);
        token_chars t{{}, start, at};
        for (unsigned long i = 0; i < s.length(); ++i)
            t.chars.push_back(velnor::character(s.codePoints()[i]));
        out.push_back(std::move(t));
    }
    return out;
}

}  // namespace

namespace fuzz {

void fuzz_one(input& in) {
    const unsigned control = in.byte();
    const std::string document = in.block();
    const std::string query_bytes = in.block();
    std::string catalog = in.rest();
    if ((control & 1) && catalog.size() >= header_size) {
        put_word(catalog, 60, static_cast<std::uint32_t>(catalog.size()));
        put_word(catalog, 64, static_cast<std::uint32_t>(catalog.size() + map_size));
        put_word(catalog, 72, map_size);
        put_word(catalog, 76, map_size);
    }
    const std::string path = write_file("english.nc", catalog + default_maps());

    std::unique_ptr<PQ_NameCatalogImpl> loaded;
    try {
        loaded.reset(new PQ_NameCatalogImpl("", path.c_str(), (control & 2) != 0));
    } catch (const PQ_Error& e) {
        trace_refusal(e);
        if (e.errnum() != 256 - 6)
            broken(std::string("a refusal other than -6: ") + std::to_string(e.errnum()) + " " + e.what());
        return;
    } catch (const std::exception& e) {
        broken(std::string("load raised ") + typeid(e).name() + ": " + e.what());
    }
    const PQ_NameCatalogImpl& catalog_impl = *loaded;

    CvPQString query;
    {
        cvpq_x_to_unicode_converter converter("utf_8");
        converter.get_string(query, reinterpret_cast<const unsigned char*>(query_bytes.data()), query_bytes.size());
    }
    use([&] {
        cvpq_string_vector out, categories, types;
        catalog_impl.getCanonicals(nullptr, out, &categories, &types);
        catalog_impl.getVariants(nullptr, out, &categories, &types);
    });
    use([&] {
        cvpq_string_vector out, categories, types;
        catalog_impl.getCanonicals(&query, out, &categories, &types);
        trace_count("canonicals of the query", static_cast<std::size_t>(out.size()));
        if (categories.size() != out.size() || types.size() != out.size())
            broken("canonicals, categories and types of a query do not pair up");
        catalog_impl.getVariants(&query, out, nullptr, nullptr);
        PQ_StringList entity_types("utf_8");
        catalog_impl.getEntityTypes(entity_types);
        PQ_String language;
        catalog_impl.getLanguage(language);
    });
    use([&] {
        velnor_test::hand_segment doc(platform());
        doc.unit(document);
        std::unique_ptr<nc_lookup_buffer, void (*)(nc_lookup_buffer*)> buffer(catalog_impl.make_lookup_buffer(),
                                                                          PQ_NameCatalogImpl::delete_lookup_buffer);
        velnor::suballocator arena(1024, 2.0f);
        velnor::sequence<pq_nc_match> matches(arena);
        catalog_impl.lookup_non_wildcard_nc("english", doc.get(), {}, matches, buffer.get());
        trace_count("document matches", matches.size());
        for (auto m = matches.begin(); m != matches.end(); ++m)
            if ((*m).start >= (*m).end || (*m).end > document.size())
                broken("a document match at bytes " + std::to_string((*m).start) + " to " + std::to_string((*m).end) +
                       " of a document of " + std::to_string(document.size()));
    });
    use([&] {
        const std::vector<token_chars> tokens = tokens_of(document);
        if (tokens.empty())
            return;
        std::vector<wildcard_token> group;
        for (const token_chars& t : tokens)
            group.push_back({velnor::text(t.chars.data(), t.chars.size()), t.start, t.end});
        velnor::suballocator arena(1024, 2.0f);
        velnor::sequence<pq_nc_match> matches(arena);
        catalog_impl.lookup_wildcard_group(group, matches);
        trace_count("group matches", matches.size());
        for (auto m = matches.begin(); m != matches.end(); ++m)
            if ((*m).start >= (*m).end || (*m).start < tokens.front().start || (*m).end > tokens.back().end)
                broken("a group match at bytes " + std::to_string((*m).start) + " to " + std::to_string((*m).end) +
                       " of tokens from " + std::to_string(tokens.front().start) + " to " +
                       std::to_string(tokens.back().end));
    });
}

void write_seeds() {
    using velnor_test::catalog_description;
    catalog_description places;
    // canonical, variant, category, type, query-only
    places.lines = {{"New York City", "New York", "PLACE", "city"},
                    {"New York City", "NYC", "PLACE", "city"},
                    {"Ada Lovelace", "Ada", "PERSON", "", true},
                    {"Zürich", "Zürich", "PLACE", "city"}};
    seed("exact", byte(1) + block("we met Ada in New York, at NYC and in Zürich") + block("NEW YORK") +
                      without_maps(velnor_test::write_name_catalog(places)));
    catalog_description sensitive = places;
    sensitive.case_sensitive = true;
    sensitive.language = "german";
    seed("case-sensitive", byte(3) + block("New York and new york") + block("New York") +
                               without_maps(velnor_test::write_name_catalog(sensitive)));
    catalog_description patterns = places;
    patterns.lines.push_back({"Acme Inc", "ACME* CORP", "COMPANY", "firm"});
    patterns.lines.push_back({"Bolt Ltd", "BOLT * LTD", "COMPANY", "firm"});
    seed("wildcards", byte(1) + block("ACMEX CORP BOLT BROS LTD NYC") + block("ACMEWIDE CORP") +
                          without_maps(velnor_test::write_name_catalog(patterns)));
    catalog_description empty;
    seed("empty", byte(1) + block("nothing here") + block("x") + without_maps(velnor_test::write_name_catalog(empty)));
}

}  // namespace fuzz
