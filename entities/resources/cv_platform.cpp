/*
 * Interns strings in locked pools, collects the tokens and groups of processed text, and turns
 * buffers into those tokens and groups through the kit's stages. A handle holds, per stage kind,
 * file configurations keyed by name; a kind with none falls back on the platform's own
 * configuration. processBuffer resolves language and encoding, then cuts the text into segments.
 * For each segment it runs word segmentation, then one analysis per segmentation with tagging,
 * retagging, grouping and stemming as asked. Tokens and groups go into the shared data, and the
 * groups are sorted once at the end.
 */
#include "entities/resources/cv_platform.h"

#include "kit/analysis/case_normalization.h"
#include "kit/analysis/document_analysis.h"
#include "kit/analysis/part_of_speech_tagging.h"
#include "kit/analysis/retagging.h"
#include "kit/analysis/term_grouping.h"
#include "kit/analysis/word_segmentation.h"
#include "kit/analysis/word_stemming.h"
#include "kit/foundation/byte_stream.h"
#include "kit/foundation/failure.h"
#include "kit/intake/html_generator.h"
#include "kit/intake/language_identifier.h"
#include "kit/intake/plaintext_generator.h"
#include "kit/intake/plaintext_generator_configured.h"
#include "kit/intake/segment.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

// ---------------------------------------------------------------- pools

CvCStringPool::CvCStringPool()
    : m_strings(100), m_arena(1024, 2.0f), m_mutex(true), m_map(m_arena, hasher(), equal()) {}

// Each string is freed through m_strings; the map only points at the same copies.
CvCStringPool::~CvCStringPool() {
    for (char* s : m_strings)
        delete[] s;
}

// Each byte is read as signed, so bytes above 127 add a negative value that wraps in the unsigned
// sum. Example: "ab" gives 97, then 5 * 97 + 98 = 583.
unsigned long CvCStringPool::hashString(const char* s) {
    unsigned long h = 0;
    for (; *s; ++s)
        h = 5 * h + static_cast<unsigned long>(static_cast<long>(static_cast<signed char>(*s)));
    return h;
}

// A null string is not pooled and yields null. Otherwise equal strings give back one shared copy,
// found and added under the pool's lock.
const char* CvCStringPool::addString(const char* s) {
    if (s == nullptr)
        return nullptr;
    velnor::lock_acquisition guard(m_mutex);
    auto found = m_map.find(s);
    if (found != m_map.end())
        return found->second;
    const std::size_t n = std::strlen(s);
    // The copy stays owned by the unique_ptr until m_strings holds it, so a throwing add frees it.
    std::unique_ptr<char[]> copy(new char[n + 1]);
    std::memcpy(copy.get(), s, n + 1);
    m_strings.add(copy.get());
    char* pooled = copy.release();
    // Key and value are both the pooled copy, so the caller's string is never kept.
    m_map[pooled] = pooled;
    return pooled;
}

CvUnicodeStringPool::CvUnicodeStringPool() : m_arena(1024, 2.0f), m_mutex(true), m_map(m_arena, hasher(), equal()) {}

CvUnicodeStringPool::~CvUnicodeStringPool() {}

unsigned long CvUnicodeStringPool::hashString(const CvPQString& s) { return CvPQString_hash()(s); }

// The caller's text is only used for the lookup. A new entry is a heap copy owned by m_strings and
// used as both key and value of the map.
const CvPQString* CvUnicodeStringPool::addTextObject(const CvPQString& text) {
    velnor::lock_acquisition guard(m_mutex);
    auto found = m_map.find(&text);
    if (found != m_map.end())
        return found->second;
    std::unique_ptr<CvPQString> copy(new CvPQString(text));
    CvPQString* pooled = copy.get();
    m_strings.push_back(std::move(copy));
    m_map[pooled] = pooled;
    return pooled;
}

// The converted temporary is only a lookup key; the pool stores its own copy.
const CvPQString* CvUnicodeStringPool::addTextObject(const velnor::text& text) {
    return addTextObject(CvPQString(text));
}

// Counts distinct pooled strings, as duplicates are never stored twice.
long CvUnicodeStringPool::count() {
    velnor::lock_acquisition guard(m_mutex);
    return static_cast<long>(m_strings.size());
}

// ---------------------------------------------------------------- data

CvPlatformData::CvPlatformData() : m_groupTokens(0), m_mutex(true) {}

CvPlatformData::~CvPlatformData() {}

void CvPlatformData::addGroup(CvGroup* g) {
    velnor::lock_acquisition guard(m_mutex);
    m_groups.push_back(g);
}

void CvPlatformData::addTokenList(std::vector<CvToken*>&& tokens) {
    velnor::lock_acquisition guard(m_mutex);
    m_tokenLists.push_back(std::move(tokens));
}

// Sorted by gComperator, under the same lock that addGroup takes.
void CvPlatformData::sortGroups() {
    velnor::lock_acquisition guard(m_mutex);
    if (!m_groups.empty())
        std::qsort(m_groups.data(), m_groups.size(), sizeof(CvGroup*), CvPlatform::gComperator);
}

// ---------------------------------------------------------------- handle

CvPlatformHandle::CvPlatformHandle(CvPlatform& platform) : m_platform(&platform) {}

CvPlatformHandle::~CvPlatformHandle() {
    eraseFileConfigVector(m_tokenizers);
    eraseFileConfigVector(m_taggers);
    eraseFileConfigVector(m_retaggers);
    eraseFileConfigVector(m_stemmers);
    eraseFileConfigVector(m_groupers);
}

void CvPlatformHandle::eraseFileConfigVector(ConfigurationVector& v) {
    for (velnor::file_configuration* c : v)
        delete c;
    v.clear();
}

// A name already recorded adds nothing, and the vector's count is returned either way. Example:
// adding "a", "b", "a" returns 1, 2, 2. If the vector's add throws, the name is erased again so a
// later call can retry, and the unique_ptr deletes the configuration.
short CvPlatformHandle::add(ConfigurationVector& v, std::set<CvPQCString>& names, const CvPQCString& name,
                            const char* variant) {
    if (names.find(name) == names.end()) {
        std::unique_ptr<velnor::file_configuration> c(
            new velnor::file_configuration(m_platform->allocator(), variant));
        auto recorded = names.insert(name).first;
        try {
            v.add(c.get());
        } catch (...) {
            names.erase(recorded);
            throw;
        }
        c.release();
    }
    return static_cast<short>(v.count());
}

short CvPlatformHandle::addTokenizer(const CvPQCString& name) {
    return add(m_tokenizers, m_tokenizerNames, name, name.c_str());
}
short CvPlatformHandle::addTagger(const CvPQCString& name) { return add(m_taggers, m_taggerNames, name, name.c_str()); }
short CvPlatformHandle::addRetagger(const CvPQCString& name) {
    return add(m_retaggers, m_retaggerNames, name, name.c_str());
}
short CvPlatformHandle::addStemmer(const CvPQCString& name) {
    return add(m_stemmers, m_stemmerNames, name, name.c_str());
}
short CvPlatformHandle::addGrouper(const CvPQCString& name) {
    // Unlike the other kinds, the variant given is the platform's pooled copy of the name.
    return add(m_groupers, m_grouperNames, name, m_platform->addString(name.c_str()));
}

// Deletes the kind's configurations and forgets their names, so the same names can be added again.
void CvPlatformHandle::reset(ConfigurationVector& v, std::set<CvPQCString>& names) {
    eraseFileConfigVector(v);
    names.clear();
}

void CvPlatformHandle::resetTokenizers() { reset(m_tokenizers, m_tokenizerNames); }
void CvPlatformHandle::resetTaggers() { reset(m_taggers, m_taggerNames); }
void CvPlatformHandle::resetRetaggers() { reset(m_retaggers, m_retaggerNames); }
void CvPlatformHandle::resetStemmers() { reset(m_stemmers, m_stemmerNames); }
void CvPlatformHandle::resetGroupers() { reset(m_groupers, m_grouperNames); }

// Does nothing with the language it is told.
void CvPlatformHandle::language(const char*) {}

// ---------------------------------------------------------------- platform

CvPlatform::CvPlatform(const char* resource_directory, const char* configuration_name)
    : m_accessor(m_allocator, resource_directory ? resource_directory : ""),
      m_platform(nullptr),
      m_directory(resource_directory ? resource_directory : "") {
    // Checked before the platform is made, so nothing needs undoing.
    if (configuration_name == nullptr)
        throw velnor::failure("NULL is not a valid value for configuration_name");
    m_platform = velnor::make_platform(m_allocator, m_accessor, velnor::multithreading_option);
    // A throwing constructor runs no destructor, so the platform is deleted here.
    try {
        m_configuration.reset(new velnor::file_configuration(m_allocator, configuration_name));
    } catch (...) {
        velnor::delete_platform(m_platform);
        throw;
    }
}

// The platform goes first, then the configuration and the accessor it read
// through.
CvPlatform::~CvPlatform() { velnor::delete_platform(m_platform); }

// Orders groups by start byte ascending, then end byte descending, so a longer group comes before
// a shorter one at the same start. Example: (10, 30) sorts before (10, 20). Types are pooled, so
// equal pointers mean equal text. Otherwise a type that is smaller by content sorts first, and any
// null type sorts last.
int CvPlatform::gComperator(const void* a, const void* b) {
    const CvGroup* x = *static_cast<CvGroup* const*>(a);
    const CvGroup* y = *static_cast<CvGroup* const*>(b);
    if (x->startByte != y->startByte)
        return x->startByte < y->startByte ? -1 : 1;
    if (x->endByte != y->endByte)
        return x->endByte > y->endByte ? -1 : 1;
    if (x->type == y->type)
        return 0;
    if (x->type && y->type && *x->type < *y->type)
        return -1;
    return 1;
}

// Copies the first count vectors into a new array of count + by, then deletes the old one. The
// array must hold at least count entries, and the caller owns the result.
CvVector<CvGroup*>* CvPlatform::growArray(CvVector<CvGroup*>* array, long count, long by) {
    CvVector<CvGroup*>* fresh = new CvVector<CvGroup*>[count + by];
    for (long i = 0; i < count; ++i)
        for (CvGroup* g : array[i])
            fresh[i].add(g);
    delete[] array;
    return fresh;
}

// What one processBuffer call works with. Stages are held so that they go
// in the reverse of the order they were made in, also when a step fails.
struct CvPlatform::Run {
    Run(CvPlatformData& d, CvPlatformHandle* h) : data(d), handle(h) {}
    // Ending the segment also ends any open run, so an exception leaves no stage behind.
    ~Run() { endSegment(); }

    // Ends one analysis run over a word segmentation.
    void endRun() {
        groupings.clear();
        stemmings.clear();
        retaggings.clear();
        taggings.clear();
        normalization.reset();
        analysis.reset();
    }
    // Segmentations go after the run because each analysis was built over one of them. The segment
    // pointer is cleared because the segment is local to one loop pass.
    void endSegment() {
        endRun();
        segmentations.clear();
        segment = nullptr;
    }

    CvPlatformData& data;
    CvPlatformHandle* handle;
    // Copied from the call; retag() may turn retag and stem off for the rest of it.
    bool tokens = false, tag = false, retag = false, stem = false, group = false;
    // Never reset within a call, so numbering runs on across segments and across the segmentations
    // of one segment.
    long paragraph = 0, sentence = 0;
    const velnor::fillable_segment_with_offset_interface* segment = nullptr;
    std::vector<std::unique_ptr<velnor::term_segmentation_interface>> segmentations;
    std::unique_ptr<velnor::document_analysis_interface> analysis;
    std::unique_ptr<velnor::normalization_interface> normalization;
    std::vector<std::unique_ptr<velnor::tagging_interface>> taggings;
    std::vector<std::unique_ptr<velnor::tagging_interface>> retaggings;
    std::vector<std::unique_ptr<velnor::word_stemming_interface>> stemmings;
    std::vector<std::unique_ptr<velnor::term_grouping_interface>> groupings;

    // The handle's configurations of a kind, or none.
    const CvPlatformHandle::ConfigurationVector* chosen(
        const CvPlatformHandle::ConfigurationVector& (CvPlatformHandle::*kind)() const) const {
        // A missing handle or an empty list both give null, which callers take as "use the
        // platform's configuration".
        if (handle == nullptr || (handle->*kind)().count() == 0)
            return nullptr;
        return &(handle->*kind)();
    }
};

namespace {

// The generator of one document, deleted by its own factory's partner.
struct generator_holder {
    velnor::generator_interface* plain = nullptr;
    velnor::html_generator_interface* html = nullptr;
    ~generator_holder() {
        velnor::delete_plain_text_generator(plain);
        velnor::delete_html_generator(html);
    }
    // Only one of the two generators is made per document; html wins when it is set.
    velnor::generator_interface& get() { return html ? *html : *plain; }
};

// Only a regular file counts; a directory of that name is treated as missing.
bool file_exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// An empty string stands for a text with no language setting.
const char* first_language(const velnor::language_interface& l) {
    return l.first_language_setting() != l.end_language_setting() ? l.first_language_setting()->language() : "";
}

}  // namespace

void CvPlatform::processBuffer(CvSmartPtr<CvPlatformData>& data, const char* language, const char* encoding,
                               const void* buffer, unsigned long length, bool html, bool tokens, bool tag,
                               bool retag, bool stem, bool group, CvPQCString& encoding_out,
                               CvPQCString& language_out, CvPlatformHandle* handle) {
    // The data is created even for an empty buffer.
    if (!data)
        data = CvSmartPtr<CvPlatformData>(new CvPlatformData);
    // Returns before the null checks, so a null buffer of length zero is accepted, and
    // language_out is left as it was.
    if (length == 0) {
        encoding_out = "cp_1252";
        return;
    }
    if (buffer == nullptr)
        throw velnor::failure("NULL is not a valid value for buffer");
    if (language == nullptr)
        throw velnor::failure("NULL is not a valid value for language");
    if (encoding == nullptr)
        throw velnor::failure("NULL is not a valid value for encoding");

    const char* bytes = static_cast<const char*>(buffer);
    velnor::byte_array_byte_stream stream(bytes, length);
    language_out = language;
    encoding_out = encoding;

    // "auto" in either argument runs identification. A given language is passed to the identifier;
    // a given encoding is passed only when the language is auto.
    const bool auto_language = std::strcmp(language, "auto") == 0;
    const bool auto_encoding = std::strcmp(encoding, "auto") == 0;
    if (auto_language || auto_encoding) {
        {
            // Scoped so the identifier is done with the stream before it is rewound for the
            // generator.
            velnor::language_id_generator identifier(*m_configuration, *m_platform, stream, false);
            if (!auto_language)
                identifier.set_language(language);
            else if (!auto_encoding)
                identifier.set_encoding(encoding);
            velnor::document_properties properties(identifier);
            if (!properties.get_language_list().empty())
                language_out = properties.get_language_list()[0].language();
            if (properties.get_character_encoding() != nullptr)
                encoding_out = properties.get_character_encoding();
            // Example: directory "/r" and a detected language "german" need "/r/german-pq.config".
            // The check runs only on this path.
            const std::string installed = std::string(m_directory.c_str()) + "/" + language_out.c_str() + "-pq.config";
            if (!file_exists(installed)) {
                const std::string message =
                    std::string("Support for ") + language_out.c_str() + " is not currently installed.";
                throw velnor::failure(message.c_str());
            }
            const char* format = properties.get_document_format();
            // Detection can turn html on but never turns it off.
            if (format != nullptr && std::strcmp(format, "html") == 0)
                html = true;
        }
        // Identification consumed the stream, so it is rewound to the first byte.
        stream.reset(bytes, length);
    }

    generator_holder generator;
    if (html)
        generator.html = velnor::make_html_generator(*m_configuration, *m_platform, stream, length, false, true);
    else
        generator.plain = velnor::make_plain_text_generator(*m_configuration, *m_platform, stream, false);
    // The resolved values are passed, whether detected or given.
    generator.get().set_language(language_out.c_str());
    generator.get().set_encoding(encoding_out.c_str());

    Run run(*data, handle);
    run.tokens = tokens;
    run.tag = tag;
    run.retag = retag;
    run.stem = stem;
    run.group = group;
    while (generator.get().more()) {
        velnor::segment segment(generator.get());
        // The segment's stages go before the segment, also on failure.
        struct segment_scope {
            Run& run;
            ~segment_scope() { run.endSegment(); }
        } scope{run};
        run.segment = &segment;
        tokenize(run);
        // Segmentation has already run; with no output asked its results are just dropped.
        if (!(run.tokens || run.tag || run.retag || run.stem || run.group))
            continue;
        // Each segmentation gets its own analysis and stage set, and its tokens go into a separate
        // list.
        for (const auto& segmentation : run.segmentations) {
            run.analysis.reset(new velnor::document_analysis(*m_configuration, segment, *segmentation, nullptr));
            run.normalization.reset(new velnor::case_normalization(*m_configuration, *run.analysis, nullptr));
            // Retagging and grouping read taggings, so tagging runs for them too.
            if (run.tag || run.retag || run.group)
                this->tag(run);
            if (run.retag)
                this->retag(run);
            if (run.group)
                this->group(run);
            if (run.stem)
                this->stem(run);
            std::vector<CvToken*> tokens_of_run;
            for (auto p = run.analysis->first_paragraph(); p != run.analysis->end_paragraph(); ++p) {
                for (const velnor::sentence* s = p->first_sentence(); s && s != p->end_sentence(); s = s->next()) {
                    const velnor::sentence* last = s;
                    // Only the last sentence in the alternative chain is read.
                    while (last->alternative())
                        last = last->alternative();
                    if (run.tokens)
                        fillTokenVector(run, *last, tokens_of_run);
                    if (run.group)
                        fillGroupVector(run, *last);
                    ++run.sentence;
                }
                ++run.paragraph;
            }
            // Added even when empty, so each segmentation gives one list.
            run.data.addTokenList(std::move(tokens_of_run));
            run.endRun();
        }
    }
    // Runs once, after all segments.
    data->sortGroups();
}

void CvPlatform::tokenize(Run& run) {
    const CvPlatformHandle::ConfigurationVector* configurations = run.chosen(&CvPlatformHandle::tokenizers);
    if (configurations == nullptr) {
        // With no handle tokenizers there is exactly one segmentation, from the platform's
        // configuration.
        run.segmentations.emplace_back(new velnor::word_segmentation(*m_configuration, *run.segment, nullptr, true, false));
        return;
    }
    for (const velnor::file_configuration* c : *configurations)
        run.segmentations.emplace_back(new velnor::word_segmentation(*c, *run.segment, nullptr, true, false));
}

void CvPlatform::tag(Run& run) {
    const CvPlatformHandle::ConfigurationVector* configurations = run.chosen(&CvPlatformHandle::taggers);
    auto make = [&](const velnor::resource_configuration_interface& c) {
        run.taggings.emplace_back(
            new velnor::part_of_speech_tagging(c, *run.analysis, *run.normalization, nullptr, true, false));
    };
    if (configurations == nullptr)
        make(*m_configuration);
    else
        for (const velnor::file_configuration* c : *configurations)
            make(*c);
}

void CvPlatform::retag(Run& run) {
    // Read from the segment, but the flags set below stay off for every later segment of the call.
    const char* language = velnor::get_language(*run.segment);
    if (std::strcmp(language, "japanese") == 0 || std::strcmp(language, "simplified-chinese") == 0 ||
        std::strcmp(language, "traditional-chinese") == 0) {
        // The lattice analyser's tags have no retagging or word stems:
        // both stay off for the rest of the call.
        run.retag = false;
        run.stem = false;
        return;
    }
    const CvPlatformHandle::ConfigurationVector* configurations = run.chosen(&CvPlatformHandle::retaggers);
    // One retagging per tagging and chosen configuration. Example: 2 taggings and 3 configurations
    // make 6.
    for (const auto& tagging : run.taggings) {
        if (configurations == nullptr) {
            run.retaggings.emplace_back(new velnor::retagging(*m_configuration, *run.analysis, *tagging, nullptr));
            continue;
        }
        for (const velnor::file_configuration* c : *configurations)
            run.retaggings.emplace_back(new velnor::retagging(*c, *run.analysis, *tagging, nullptr));
    }
}

void CvPlatform::group(Run& run) {
    if (run.handle)
        run.handle->language(first_language(*run.analysis));
    const CvPlatformHandle::ConfigurationVector* configurations = run.chosen(&CvPlatformHandle::groupers);
    // Groups read retaggings when there are any, otherwise the taggings.
    const auto& sources = run.retaggings.empty() ? run.taggings : run.retaggings;
    for (const auto& tagging : sources) {
        if (configurations == nullptr) {
            run.groupings.emplace_back(
                new velnor::term_grouping(*m_configuration, *run.analysis, *tagging, nullptr, true));
            continue;
        }
        for (const velnor::file_configuration* c : *configurations)
            run.groupings.emplace_back(new velnor::term_grouping(*c, *run.analysis, *tagging, nullptr, true));
    }
}

void CvPlatform::stem(Run& run) {
    const CvPlatformHandle::ConfigurationVector* configurations = run.chosen(&CvPlatformHandle::stemmers);
    // Stems are read from the normalised terms, not from the taggings.
    auto make = [&](const velnor::resource_configuration_interface& c) {
        run.stemmings.emplace_back(new velnor::word_stemming(c, *run.analysis, *run.normalization, true, true,
                                                             velnor::character('#'), nullptr));
    };
    if (configurations == nullptr)
        make(*m_configuration);
    else
        for (const velnor::file_configuration* c : *configurations)
            make(*c);
}

namespace {

// The records of the first tagging, retagging and stemming that stand
// beside one term of a sentence; each walks on with the terms.
struct term_companions {
    const velnor::tag_assignment* tag = nullptr;
    const velnor::tag_assignment* retag = nullptr;
    const velnor::term* stem = nullptr;

    // Each record advances in step with the terms. Once a chain runs out it stays null, and later
    // terms get nothing from it.
    void next() {
        if (tag)
            tag = tag->next();
        if (retag)
            retag = retag->next();
        if (stem)
            stem = stem->next();
    }
};

}  // namespace

static term_companions companions_of(const CvPlatform::Run& run, const velnor::sentence& s) {
    term_companions c;
    // Tags are fetched whenever tagging ran, even if only retag or group asked for it; makeToken
    // drops them unless tag was asked.
    if (!run.taggings.empty())
        c.tag = run.taggings[0]->first_tag_assignment(&s);
    if (run.retag && !run.retaggings.empty())
        c.retag = run.retaggings[0]->first_tag_assignment(&s);
    if (run.stem && !run.stemmings.empty())
        c.stem = run.stemmings[0]->first_term(&s);
    return c;
}

CvToken* CvPlatform::makeToken(Run& run, const velnor::term& t, const velnor::tag_assignment* tag,
                               const velnor::tag_assignment* retag, const velnor::term* stem) {
    // The token is owned by the data's token pool, and its strings by the data's string pool.
    CvToken* token = run.data.tokenPool().add(new CvToken);
    CvUnicodeStringPool& strings = run.data.stringPool();
    token->word = strings.addTextObject(t.name());
    token->stem = stem ? strings.addTextObject(stem->name()) : nullptr;
    token->tag = run.tag && tag ? strings.addTextObject(tag->name()) : nullptr;
    token->retag = retag ? strings.addTextObject(retag->name()) : nullptr;
    token->startByte = run.segment->get_byte_offset(t.start_char_offset());
    // The end byte is inclusive, one below the byte offset of the term's end offset. Example:
    // character offsets 3 and 8 at equal byte offsets give bytes 3 to 7.
    token->endByte = static_cast<long>(run.segment->get_byte_offset(t.end_char_offset())) - 1;
    token->paragraphNumber = run.paragraph;
    token->sentenceNumber = run.sentence;
    token->startCharacter = t.start_char_offset();
    token->endCharacter = t.end_char_offset();
    token->abbreviation = (t.attribute() & velnor::term::abbreviation) != 0;
    return token;
}

void CvPlatform::fillTokenVector(Run& run, const velnor::sentence& s, std::vector<CvToken*>& out) {
    term_companions c = companions_of(run, s);
    // Walks the normalised terms, not the raw ones, with the companion records advancing in step.
    for (const velnor::term* t = run.normalization->first_term(&s); t && t != run.normalization->end_term(&s);
         t = t->next(), c.next())
        out.push_back(makeToken(run, *t, c.tag, c.retag, c.stem));
}

void CvPlatform::fillGroupVector(Run& run, const velnor::sentence& s) {
    // Every grouping of the run contributes, so one text span can give several groups.
    for (const auto& grouping : run.groupings)
        for (const velnor::group* g = grouping->first_group(&s); g && g != grouping->end_group(&s); g = g->next())
            processGroup(run, s, *g);
}

void CvPlatform::processGroup(Run& run, const velnor::sentence& s, const velnor::group& g) {
    const velnor::tag_assignment* first = g.first_tag_assignment();
    // A group whose first assignment has no term has no start, so it is skipped and nothing is
    // pooled.
    if (first == nullptr || first->corresponding_term() == nullptr)
        return;
    CvGroup* out = run.data.groupPool().add(new CvGroup);
    out->type = run.data.stringPool().addTextObject(g.name());
    out->startByte = run.segment->get_byte_offset(first->corresponding_term()->start_char_offset());
    long end = 0;
    // Members without a term are skipped. The end comes from the last member that has one.
    for (const velnor::tag_assignment* a = first; a && a != g.end_tag_assignment(); a = a->next()) {
        if (a->corresponding_term() == nullptr)
            continue;
        addGroupToken(run, s, *a->corresponding_term(), *out);
        end = static_cast<long>(run.segment->get_byte_offset(a->corresponding_term()->end_char_offset()));
    }
    // Inclusive like token ends.
    out->endByte = end - 1;
    out->paragraphNumber = run.paragraph;
    out->sentenceNumber = run.sentence;
    // The language is taken from the segment, not from the analysis.
    out->language = first_language(*run.segment);
    run.data.addGroup(out);
}

// Rescans the sentence from its start for each member, keeping companions in step so the token
// gets the right tag and stem. Only the first term with the member's start offset is added. A
// member with no match adds nothing and is not counted.
void CvPlatform::addGroupToken(Run& run, const velnor::sentence& s, const velnor::term& member, CvGroup& g) {
    term_companions c = companions_of(run, s);
    for (const velnor::term* t = run.normalization->first_term(&s); t && t != run.normalization->end_term(&s);
         t = t->next(), c.next()) {
        if (t->start_char_offset() == member.start_char_offset()) {
            g.members.add(makeToken(run, *t, c.tag, c.retag, c.stem));
            run.data.countGroupToken();
            return;
        }
    }
}
