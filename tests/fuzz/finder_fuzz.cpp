// Documents through the entity finder over the sound English installation of
// the test tree, with the catalog, conjecture and aliasing on. Input: a byte
// of options (HTML, language english or "auto", encoding cp_1252, utf_8 or
// "auto", relevance, catalog only), then the document.
// Contract: find completes or raises PQ_Error -3 or -8, never an internal
// assertion (which the finder lets pass unchanged); every entity and
// sub-entity it reports lies inside the document; a second find of the same
// document gives the same entities.
#include "entities/engine/pq_finder.h"
#include "entities/engine/types/pq_error.h"
#include "entities/resources/pq_name_catalog.h"
#include "kit/foundation/internal_assertion.h"
#include "tests/fuzz/fuzz_files.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/engine/english_fixture.h"

#include <memory>
#include <string>
#include <vector>

namespace {

struct installation {
    installation() {
        velnor_test::write_english_installation(fuzz::directory());
        finder.reset(new PQ_Finder(fuzz::directory().c_str()));
        catalog.reset(new PQ_NameCatalog((fuzz::directory() + "/english.nc").c_str(), fuzz::directory().c_str(), true));
    }
    std::unique_ptr<PQ_Finder> finder;
    std::unique_ptr<PQ_NameCatalog> catalog;
};

installation& english() {
    static installation i;
    return i;
}

// "offset+length" of every entity and sub-entity, checked against the size.
void spans(const PQ_EntityList& list, unsigned long size, std::string& out) {
    for (const PQ_Entity* e = list.first_entity(); e != list.last_entity(); e = e->next()) {
        if (e->offset() > size || e->length() > size - e->offset())
            fuzz::broken("an entity at " + std::to_string(e->offset()) + "+" + std::to_string(e->length()) +
                         " outside a document of " + std::to_string(size) + " bytes");
        out += std::to_string(e->offset()) + "+" + std::to_string(e->length()) + " ";
        if (e->sub_entities()) {
            out += "{ ";
            spans(*e->sub_entities(), size, out);
            out += "} ";
        }
    }
}

// One find; "" and the spans when it completed, else the failure's text.
std::string find_once(const std::string& document, unsigned options, std::string& found) {
    static const char* const languages[] = {"english", "auto"};
    static const char* const encodings[] = {"cp_1252", "utf_8", "auto"};
    installation& i = english();
    PQ_StringList categories("utf_8");
    PQ_EntityList entities;
    PQ_AliasList aliases;
    try {
        i.finder->find(PQ_String(document.data(), document.size()), options & 1, *i.catalog, categories, true,
                       entities, aliases, languages[(options >> 1) & 1], encodings[((options >> 2) & 3) % 3], true,
                       true, nullptr, nullptr, (options >> 5) & 1, (options >> 4) & 1);
    } catch (const PQ_Error& e) {
        fuzz::trace_refusal(e);
        if (e.errnum() != 256 - 3 && e.errnum() != 256 - 8)
            fuzz::broken("PQ_Error " + std::to_string(e.errnum()) + " other than -3 or -8: " + e.what());
        return e.what();
    } catch (const velnor::internal_assertion_failure& e) {
        fuzz::broken(std::string("an internal assertion reached the caller: ") + e.what());
    } catch (const std::exception& e) {
        fuzz::broken(std::string("find raised other than PQ_Error: ") + e.what());
    }
    spans(entities, document.size(), found);
    return "";
}

}  // namespace

namespace fuzz {

void fuzz_one(input& in) {
    const unsigned options = in.byte();
    const std::string document = in.rest();
    std::string first_spans, again_spans;
    const std::string first = find_once(document, options, first_spans);
    const std::string again = find_once(document, options, again_spans);
    if (first != again || first_spans != again_spans)
        broken("the same document found again ended otherwise: \"" + first + "\" " + first_spans + ", then \"" +
               again + "\" " + again_spans);
}

void write_seeds() {
    const std::string example = velnor_test::english_document;
    seed("english", byte(0) + example);
    seed("english-utf8", byte(1 << 2) + example);
    seed("auto-relevance", byte((1 << 1) | (2 << 2) | (1 << 4)) + example);
    seed("html", byte(1) + "<html><head><title>Mr John Smith</title></head><body><p>" + example +
                     "</p><p>IBM &amp; Acme Widgets met in Boston.</p></body></html>");
    seed("catalog-only", byte(1 << 5) + "IBM in Boston. ACME Trading Company and Acme Widgets.");
}

}  // namespace fuzz
