/*
 * Detects the encoding, language and document format of a byte stream one block at a time, and
 * feeds the converted Unicode text with absolute byte offsets to a plain-text or an HTML
 * generator. Each block goes through read_convert_process_input: it is read, stripped of markup
 * while the format may be HTML, scored by the scorer against candidate encodings and their
 * languages, and converted with the chosen encoding into s_chars and s_converter_offsets. The
 * generators pull those characters through the internal character stream, whose read lands in
 * read_buffer. serving_generator picks which generator runs, and hands over at a block whose
 * format differs. The s_find_* flags say which properties are still sought: the setters turn them
 * off, reset turns all back on, and get_document_properties reads blocks only to report what it
 * finds.
 */
#include "kit/intake/language_identifier.h"

#include "kit/foundation/failure.h"
#include "kit/foundation/internal_assertion.h"
#include "kit/foundation/unicode_utilities.h"
#include "kit/intake/plaintext_generator.h"
#include "kit/intake/plaintext_generator_resources.h"
#include "kit/lexicon/lexicon.h"
#include "kit/platform/implementation_of.h"
#include "kit/platform/platform.h"
#include "kit/platform/resource_configuration.h"

#include <algorithm>
#include <cstring>

namespace velnor {

namespace {

// The offsets moved by `base`, in whole eights first so that the compiler
// adds several at once.
void add_base(unsigned int* __restrict to, const unsigned int* __restrict from, unsigned long count,
              unsigned int base) {
    // whole is count rounded down to a multiple of eight: for count 19 it is 16, so the first loop
    // covers indexes 0 to 15 and the second the last 3.
    const unsigned long whole = count & ~7ul;
    unsigned long i = 0;
    for (; i < whole; ++i)
        to[i] = from[i] + base;
    for (; i < count; ++i)
        to[i] = from[i] + base;
}

bool same(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// Expanded by add_encoding_language when the language given is "all"; these names reach
// add_language as they stand, without going through map_language.
const char* const all_languages[] = {
    "english", "french",  "german",  "italian",   "spanish", "portuguese", "dutch",
    "swedish", "finnish", "danish",  "bokmal",    "nynorsk", "korean",     "simplified-chinese",
    "traditional-chinese", "japanese", "czech", "greek", "hungarian", "polish", "russian",
    "turkish", "romanian", "arabic", "persian", "hebrew", "thai"};

// Expanded for the language "european"; a subset of all_languages, likewise passed on unmapped.
const char* const european_languages[] = {
    "english", "french",  "german",  "italian", "spanish",   "portuguese", "dutch",
    "swedish", "finnish", "danish",  "bokmal",  "nynorsk",   "czech",      "greek",
    "hungarian", "polish", "russian", "turkish", "romanian"};

// Candidates with one of these names are converted first and then stripped of markup on the wide
// characters, which also decides the format for them.
bool is_fixed_width_encoding(const char* encoding) {
    return same(encoding, "ucs_4") || same(encoding, "utf_16") || same(encoding, "ucs_2");
}

}  // namespace

// ---------------------------------------------------------------------------
// Resources from the platform

const langid_config& platform_langid_resources::langid_configuration() {
    // The constructor calls this once and keeps the returned reference as s_langid_config, so the
    // object the platform returns has to outlive the identifier.
    return s_platform.get_langid_config(s_configuration, s_configuration.lang_id_config(), "english", nullptr);
}

// Looked up per language: the constructor asks twice for each configured language, once for its
// language_info and once for its frequency map entries, and add_language asks again for each added
// language.
const frequency_file& platform_langid_resources::frequency(const char* language) {
    return s_platform.get_frequency_file(s_configuration.frequency_file_config(), language, nullptr);
}

// The map behind map_language and map_encoding, which turns the names given to the setters and to
// the add and remove calls into canonical ones.
const language_encoding_map& platform_langid_resources::language_names() {
    return s_platform.get_language_encoding_config(s_configuration.language_encoding_config(), nullptr, nullptr);
}

// ---------------------------------------------------------------------------
// The character stream

unsigned long language_id_generator_implementation::langid_unicode_character_stream::read(
    character* out, unsigned long n, unsigned int* offsets, unsigned long& next_offset, bool single) {
    // lid_impl is the owning identifier, set by s_stream.reset(this) at the end of the
    // constructor; a read before then fails the check. The stream's own encoding goes along, so
    // that read_buffer can convert the block again when it differs from the identified one.
    VELNOR_CHECK(lid_impl != 0, "langid");
    return lid_impl->read_buffer(out, n, offsets, next_offset, s_encoding.ptr(), single);
}

// ---------------------------------------------------------------------------
// Construction

language_id_generator_implementation::language_id_generator_implementation(
    platform_interface& platform, std::unique_ptr<langid_resources> resources, byte_stream_interface& stream)
    : s_platform(platform),
      s_platform_implementation(implementation_or_null(platform)),
      s_resources(std::move(resources)),
      s_langid_config(s_resources->langid_configuration()),
      s_stream(nullptr),
      s_byte_stream(stream),
      s_detection_size(s_langid_config.detection_buffer_size()),
      s_encoding_size(s_langid_config.encoding_buffer_size()),
      s_block_size(s_langid_config.langid_buffer_size() ? s_langid_config.langid_buffer_size() : 1),
      s_bytes_read(0),
      s_block_start(0),
      s_offset_base(0),
      s_scan_count(0),
      s_stripped_count(0),
      s_char_count(0),
      s_char_position(0),
      s_total_bytes(0),
      s_language_encoding_config(s_resources->language_names()),
      s_scorer(s_detection_size),
      s_find_format(true),
      s_find_encoding(true),
      s_find_language(true),
      s_use_charset_setting(s_langid_config.use_charset_setting()),
      s_format_first_time_only(s_langid_config.html_first_time_only()),
      s_encoding_first_time_only(s_langid_config.encoding_first_time_only()),
      s_language_first_time_only(s_langid_config.language_first_time_only()),
      s_automatic_encoding_detection(s_langid_config.automatic_encoding_detection()),
      s_highest_ngram_order(s_langid_config.highest_ngram_order()),
      s_markup_threshold(s_langid_config.markup_threshold()),
      s_language(""),
      s_encoding(""),
      s_format(""),
      s_encoding_detector(s_langid_config.encodings()),
      s_markup_remover(langid_element_names(s_langid_config.markup_elements()),
                       langid_element_names(s_langid_config.remove_markup_content()), s_markup_threshold,
                       &s_language_encoding_config, this),
      s_block_read(false),
      s_reporting(false) {
    // A highest n-gram order of zero fails the check before any buffer is sized.
    const unsigned int ngram_order = s_highest_ngram_order;
    VELNOR_CHECK(ngram_order > 0, "langid");

    // s_block_size is at least 1, because a zero langid buffer size is taken as 1, so none of
    // these buffers starts empty. s_bytes and s_stripped keep these sizes; the conversion paths
    // grow the other three when unicode_string_size asks for more.
    s_bytes.resize(s_block_size);
    s_stripped.resize(2 * s_block_size);
    s_scan_chars.resize(4 * s_block_size);
    s_chars.resize(4 * s_block_size);
    s_converter_offsets.resize(4 * s_block_size);

    // Both generators are bound to s_stream, so every character they take comes through
    // read_buffer.
    s_plain_text_generator = s_resources->make_plain_text_generator(s_stream);
    s_html_generator = s_resources->make_html_generator(s_stream);

    // Every configured encoding gets a converter, even one whose language list already exists,
    // since language_identification skips a candidate that has none.
    const resizable_array<char_ptr>& encodings = s_langid_config.encodings();
    for (unsigned long e = 0; e < encodings.size(); ++e) {
        const char* encoding = encodings[e].ptr();
        ensure_converter(encoding);
        // An encoding listed twice keeps the languages of its first listing.
        if (s_scorer.language_list(encoding))
            continue;
        list<language_info>& languages = s_scorer.enter_encoding(encoding);
        const resizable_array<char_ptr>& names = s_langid_config.get_language_list(encoding);
        for (unsigned long l = 0; l < names.size(); ++l)
            languages.push_back(
                langid_scorer::language_setup(names[l].ptr(), s_resources->frequency(names[l].ptr()), s_detection_size));
    }
    // The frequency maps are filled only after every list is built: each language's frequency
    // scores go into its encoding's map, together with a pointer to its language_info.
    for (language_table::iterator e = s_scorer.languages().begin(); e != s_scorer.languages().end(); ++e) {
        language_frequency_map* map = s_scorer.frequency_map(e->first.ptr());
        for (list<language_info>::iterator l = e->second.begin(); l != e->second.end(); ++l)
            langid_scorer::add_language_data_to_map(s_resources->frequency(l->name()).frequency_scores(), *map, &*l);
    }
    // The generators read only once the stream has its owner.
    s_stream.reset(this);
}

language_id_generator_implementation::~language_id_generator_implementation() {
    // The generators go first: their buffers hold the stream.
    s_html_generator.reset();
    s_plain_text_generator.reset();
}

// Returns nullptr for an encoding that has no converter yet; unlike ensure_converter, it never
// creates one.
x_to_unicode_converter* language_id_generator_implementation::converter_for(const char* encoding) {
    std::map<std::string, std::unique_ptr<x_to_unicode_converter> >::iterator it = s_converters.find(encoding);
    return it == s_converters.end() ? nullptr : it->second.get();
}

// Keeps one converter per encoding name in s_converters, and a repeated name returns the existing
// one. The object sits behind a unique_ptr, so the returned reference stays valid while the map
// grows, for as long as its entry lives.
x_to_unicode_converter& language_id_generator_implementation::ensure_converter(const char* encoding) {
    if (x_to_unicode_converter* existing = converter_for(encoding))
        return *existing;
    std::unique_ptr<x_to_unicode_converter> made(new x_to_unicode_converter(encoding));
    x_to_unicode_converter& result = *made;
    s_converters[encoding] = std::move(made);
    return result;
}

// language_list is not const, hence the cast. An encoding counts as covered when the scorer has a
// language list for it.
bool language_id_generator_implementation::covers_encoding(const char* canonical_encoding) const {
    return const_cast<langid_scorer&>(s_scorer).language_list(canonical_encoding) != nullptr;
}

// ---------------------------------------------------------------------------
// Settings

void language_id_generator_implementation::reset() {
    // Returns to the state before a document's first block. The configured encodings, languages
    // and converters are kept; the converters are reset rather than dropped.
    s_total_bytes = 0;
    s_offset_base = 0;
    s_block_start = 0;
    s_bytes_read = 0;
    s_char_count = 0;
    s_char_position = 0;
    for (auto& c : s_converters)
        c.second->reset();
    s_plain_text_generator->reset();
    s_html_generator->reset();
    // All three properties are sought again and emptied, so a language, encoding or format fixed
    // with a setter has to be set again for the next document.
    s_find_format = s_find_encoding = s_find_language = true;
    s_format = char_ptr("");
    s_encoding = char_ptr("");
    s_language = char_ptr("");
    // Cleared so that the scores reported by get_document_properties cover only the next document.
    s_scorer.scores().clear();
    // s_converter is the converter used for serving, and it is unset until a block has been
    // converted.
    if (s_converter)
        s_converter->reset();
    // With this false, the next more or generate_segment reads a first block again.
    s_block_read = false;
    // No generator is serving and nothing has been served, so serving_generator takes the next
    // document's first format afresh.
    s_serving_format.clear();
    s_block_format.clear();
    s_served = 0;
    s_word_running = false;
}

void language_id_generator_implementation::set_language(const char* language) {
    // A null language throws. Otherwise the canonical name replaces any identified language,
    // identification of the language stops for this document, and both generators are told.
    if (language == nullptr)
        throw assertion_failure("Passing NULL pointer to set_language()");
    s_language = char_ptr(s_language_encoding_config.map_language(language));
    s_find_language = false;
    s_plain_text_generator->set_language(s_language.ptr());
    s_html_generator->set_language(s_language.ptr());
}

void language_id_generator_implementation::set_encoding(const char* encoding) {
    if (encoding == nullptr)
        throw assertion_failure("Passing NULL pointer to set_encoding()");
    // The mapped encoding must already be in the scorer's table, from the configuration or from
    // add_encoding_language; otherwise resource_mismatch is thrown before any setting changes.
    s_encoding = char_ptr(s_language_encoding_config.map_encoding(encoding));
    if (!s_scorer.language_list(s_encoding.ptr())) {
        message m(4096);
        m << "language_id_generator: Encoding \"" << s_encoding.ptr() << "\""
          << " is not in the confusion set."
          << " Please add this encoding into langid-config file.";
        throw resource_mismatch(static_cast<char*>(m), s_encoding.ptr());
    }
    s_find_encoding = false;
    // The stream's encoding is what read_buffer compares with the identified one.
    s_stream.set_encoding(s_encoding.ptr());
    s_plain_text_generator->set_encoding(s_encoding.ptr());
    s_html_generator->set_encoding(s_encoding.ptr());
}

void language_id_generator_implementation::set_format(const char* format) {
    // A null format is named "NULL" in the message, so null and any name other than "html" or
    // "plaintext" both throw unknown_format. The name is compared as given, without mapping.
    const char* name = format ? format : "NULL";
    if (!same(name, "html") && !same(name, "plaintext")) {
        message m(4096);
        m << "Document format \"" << name << "\" is not supported.";
        throw unknown_format(static_cast<char*>(m), name);
    }
    s_format = char_ptr(name);
    s_find_format = false;
}

void language_id_generator_implementation::clear_encoding_language() {
    // Afterwards no encoding is a candidate until add_encoding_language adds one; the converters
    // already made stay.
    s_scorer.clear();
    s_encoding_detector.clear_all_encodings();
}

void language_id_generator_implementation::add_language(const char* encoding, const char* language) {
    // The encoding's entry is created on first use, and a language already listed for it returns
    // early, so repeated calls add nothing.
    list<language_info>* languages = s_scorer.language_list(encoding);
    if (!languages)
        languages = &s_scorer.enter_encoding(encoding);
    for (list<language_info>::iterator l = languages->begin(); l != languages->end(); ++l)
        if (same(l->name(), language))
            return;
    const frequency_file& file = s_resources->frequency(language);
    // New languages go to the front of the list, and their frequency scores are added to the
    // encoding's map, pointing at that front entry.
    languages->push_front(langid_scorer::language_setup(language, file, s_detection_size));
    langid_scorer::add_language_data_to_map(file.frequency_scores(), *s_scorer.frequency_map(encoding),
                                            &languages->front());
}

void language_id_generator_implementation::add_encoding_language(const char* encoding, const char* language) {
    // A null name throws encoding_not_supported, for a null language as well.
    if (encoding == nullptr || language == nullptr)
        throw encoding_not_supported("Please provide a non-NULL value for the encoding/language.", "NULL");
    const char_ptr mapped(s_language_encoding_config.map_encoding(encoding));
    // Made here because language_identification skips any candidate encoding that has no
    // converter.
    ensure_converter(mapped.ptr());
    if (same(language, "all")) {
        for (const char* l : all_languages)
            add_language(mapped.ptr(), l);
    } else if (same(language, "european")) {
        for (const char* l : european_languages)
            add_language(mapped.ptr(), l);
    } else {
        const char_ptr name(s_language_encoding_config.map_language(language));
        add_language(mapped.ptr(), name.ptr());
    }
    // The detector is given the encoding on every call, whichever language was named.
    s_encoding_detector.add_encoding(mapped.ptr());
}

void language_id_generator_implementation::remove_encoding_language(const char* encoding, const char* language) {
    // Nulls, and names that map_encoding or map_language reject with one of these two exceptions,
    // are ignored without a message; other exceptions from the mapping pass through.
    if (encoding == nullptr || language == nullptr)
        return;
    char_ptr mapped_encoding;
    char_ptr mapped_language;
    try {
        mapped_encoding = char_ptr(s_language_encoding_config.map_encoding(encoding));
        mapped_language = char_ptr(s_language_encoding_config.map_language(language));
    } catch (const encoding_not_supported&) {
        return;
    } catch (const language_not_supported&) {
        return;
    }
    s_scorer.remove_language(mapped_encoding.ptr(), mapped_language.ptr());
}

// ---------------------------------------------------------------------------
// Reading and identifying blocks

void language_id_generator_implementation::encoding_identification(resizable_array<char_ptr>& candidates) {
    // The detector sees at most s_encoding_size stripped bytes of the block. When the language is
    // fixed, the candidates must include an encoding that lists it; each encoding is added at most
    // once, because of the break.
    if (s_automatic_encoding_detection) {
        s_encoding_detector.detect(s_stripped.data(), std::min(s_stripped_count, s_encoding_size), candidates);
        if (!s_find_language) {
            resizable_array<char_ptr> with_language;
            for (language_table::iterator e = s_scorer.languages().begin(); e != s_scorer.languages().end(); ++e)
                for (list<language_info>::iterator l = e->second.begin(); l != e->second.end(); ++l)
                    if (same(l->name(), s_language.ptr())) {
                        with_language.push_back(e->first);
                        break;
                    }
            bool found = false;
            for (unsigned long i = 0; i < with_language.size() && !found; ++i)
                for (unsigned long c = 0; c < candidates.size() && !found; ++c)
                    found = with_language[i] == candidates[c];
            // For example, with the language set to greek and the detector proposing only
            // encodings without greek in their lists, every encoding that lists greek joins the
            // candidates; if one proposed encoding lists greek, nothing is added.
            if (!found)
                for (unsigned long i = 0; i < with_language.size(); ++i)
                    candidates.push_back(with_language[i]);
        }
        return;
    }
    // Without automatic detection, every encoding in the scorer's table is a candidate.
    for (language_table::iterator e = s_scorer.languages().begin(); e != s_scorer.languages().end(); ++e)
        candidates.push_back(e->first);
}

void language_id_generator_implementation::language_identification(const resizable_array<char_ptr>& candidates) {
    // Each call scores one block: the scorer starts a fresh round, every usable candidate is
    // scored on the block's stripped bytes, and finish_candidates picks the best encoding,
    // language and format.
    s_scorer.begin_candidates();
    for (unsigned long c = 0; c < candidates.size(); ++c) {
        const char* encoding = candidates[c].ptr();
        x_to_unicode_converter* converter = converter_for(encoding);
        // Candidates outside the scorer's table, or without a converter, are skipped.
        if (!s_scorer.language_list(encoding) || !converter)
            continue;
        // Characters nobody scores or looks at for markup are not made: the
        // flags only turn off within a document, and a reset starts every
        // converter afresh, so no later block misses this conversion.
        const bool scoring = s_find_language || s_find_encoding;
        // For fixed-width encodings, markup is removed after conversion and that removal decides
        // the format while it is sought. For that reason the block is still converted when nothing
        // is scored.
        if (is_fixed_width_encoding(encoding)) {
            if (!scoring && !s_find_format)
                continue;
            // At least one element, so that data() points to storage even for an empty block.
            s_wide.resize(std::max<unsigned long>(converter->unicode_string_size(s_stripped_count), 1));
            unsigned long n = converter->convert_byte_string(s_stripped.data(), s_stripped_count, s_wide.data(), true);
            if (s_scan_chars.size() < n)
                s_scan_chars.resize(n);
            bool markup_found = false;
            s_scan_count = s_markup_remover.remove_multibyte_markup(s_wide.data(), n, s_scan_chars.data(), markup_found);
            if (s_find_format)
                s_format = char_ptr(markup_found ? "html" : "plaintext");
        } else {
            // The language is set on the converter before the early exit, so it is set whether or
            // not this block is scored.
            converter->set_language(s_language.ptr());
            if (!scoring)
                continue;
            unsigned long room = converter->unicode_string_size(s_stripped_count);
            if (s_scan_chars.size() < room)
                s_scan_chars.resize(room);
            s_scan_count = converter->convert_byte_string(s_stripped.data(), s_stripped_count, s_scan_chars.data(), true);
        }
        // The language is passed only once it is fixed, and nullptr is passed while it is still
        // sought.
        if (scoring)
            s_scorer.score_candidate(encoding, s_scan_chars.data(), s_scan_count, s_format.ptr(),
                                     s_find_language ? nullptr : s_language.ptr());
    }
    // The current values are passed in as well, and only properties still sought take the winner's
    // values.
    const properties_score best = s_scorer.finish_candidates(s_encoding.ptr(), s_format.ptr(), s_language.ptr());
    if (s_find_encoding)
        s_encoding = char_ptr(best.encoding());
    if (s_find_language)
        s_language = char_ptr(best.language());
    if (s_find_format)
        s_format = char_ptr(best.format());
}

void language_id_generator_implementation::convert_current_block() {
    // A fresh converter counts its offsets from this block's first byte.
    if (s_converter.use(s_encoding.ptr()))
        s_offset_base = s_block_start;
    s_converter->set_language(s_language.ptr());
    // Room for the whole block, at least one element; the character and offset arrays grow to it
    // and never shrink.
    unsigned long room = std::max<unsigned long>(s_converter->unicode_string_size(s_bytes_read), 1);
    if (s_chars.size() < room)
        s_chars.resize(room);
    if (s_converter_offsets.size() < room)
        s_converter_offsets.resize(room);
    // Converts the whole block from its first byte. Offsets are relative to s_offset_base, because
    // a converter that goes on from an earlier block keeps counting from where it started. The
    // bytes of a character cut by the block's end stay pending in the converter.
    s_char_count =
        s_converter->convert_byte_string(s_bytes.data(), s_bytes_read, s_chars.data(), s_converter_offsets.data(), true);
}

unsigned long language_id_generator_implementation::read_convert_process_input() {
    // Reads up to s_block_size bytes. Zero bytes means the document has ended, and end_of_file is
    // thrown before any state changes.
    unsigned long n = s_byte_stream.read(s_bytes.data(), s_block_size);
    if (n == 0)
        throw end_of_file("velnor::language_id_generator: end of file");
    s_block_read = true;
    // Both are byte positions from the document's start: with a block size of 4096 and the first
    // two blocks full, the third starts at 8192 and, if full too, takes s_total_bytes to 12288.
    s_block_start = s_total_bytes;
    s_total_bytes += n;
    s_bytes_read = n;
    // The new block has no characters until convert_current_block runs, and serving starts at its
    // first character.
    s_char_count = 0;
    s_char_position = 0;

    // A known format other than html is copied unstripped; markup is looked for while the format
    // is sought or once it is html.
    if (!s_find_format && !same(s_format.ptr(), "html")) {
        std::copy(s_bytes.begin(), s_bytes.begin() + n, s_stripped.begin());
        s_stripped_count = n;
    } else {
        bool markup_found = false;
        // Bytes that look like a fixed-width multibyte encoding are copied as they are. Their
        // markup is removed after conversion in language_identification, where the "plaintext" set
        // just below may be replaced.
        if (langid_markup_remover::is_multibyte_fixed_encoding(s_bytes.data(), n)) {
            std::copy(s_bytes.begin(), s_bytes.begin() + n, s_stripped.begin());
            s_stripped_count = n;
        } else {
            s_stripped_count = s_markup_remover.remove_markup(s_bytes.data(), n, s_stripped.data(), markup_found);
        }
        if (s_find_format)
            s_format = char_ptr(markup_found ? "html" : "plaintext");
    }

    // A known encoding is the only candidate, so the block is scored just for language and format.
    resizable_array<char_ptr> candidates;
    if (s_find_encoding)
        encoding_identification(candidates);
    else
        candidates.push_back(s_encoding);
    language_identification(candidates);

    // The block is converted only after identification, with the encoding chosen for it, so the
    // served characters follow this block's decision.
    convert_current_block();
    if (!s_reporting)
        s_block_format = format_generator(s_format.ptr());

    // Blocks read for the document properties are never served: the
    // generators are not told about them, so that a later block in another
    // encoding is reported rather than refused.
    if (s_find_encoding && !s_reporting) {
        s_stream.set_encoding(s_encoding.ptr());
        s_plain_text_generator->set_encoding(s_encoding.ptr());
        s_html_generator->set_encoding(s_encoding.ptr());
    }
    if (s_find_language && !s_reporting) {
        s_plain_text_generator->set_language(s_language.ptr());
        s_html_generator->set_language(s_language.ptr());
    }
    // With a first-time-only setting, the property is decided by the first block read and kept for
    // the rest of the document.
    if (s_format_first_time_only)
        s_find_format = false;
    if (s_encoding_first_time_only)
        s_find_encoding = false;
    if (s_language_first_time_only)
        s_find_language = false;
    return n;
}

// ---------------------------------------------------------------------------
// Serving characters

unsigned long language_id_generator_implementation::read_buffer(character* out, unsigned long n,
                                                                unsigned int* offsets, unsigned long& next_offset,
                                                                const char* encoding, bool single) {
    // The request is taken only after a block exists and once the encoding is no longer sought;
    // the stream's encoding, from set_encoding or read_convert_process_input, then replaces the
    // identified one.
    if (encoding && s_block_read && !s_find_encoding && !same(encoding, s_encoding.ptr())) {
        s_encoding = char_ptr(encoding);
        ensure_converter(encoding);
        // The current block is converted again from its first byte.
        s_converter.drop();
        convert_current_block();
        // The new conversion may yield fewer characters, so the position is clamped to its end.
        if (s_char_position > s_char_count)
            s_char_position = s_char_count;
    }

    if (single) {
        // The reader converts its current block again from the block's start.
        // Asked for nothing, it leaves the serving position alone, so that no
        // character is served twice.
        unsigned long k = std::min(n, s_char_count);
        // Single reads never fetch another block and do not add to s_served.
        serve(0, k, out, offsets);
        if (k != 0)
            s_char_position = k;
        next_offset = next_unserved_offset();
        return k;
    }

    unsigned long copied = 0;
    while (copied < n) {
        // A block identified for the other generator is left to it: the
        // serving generator's input ends here, and once it has made its
        // segments of what it took, the other one goes on from this block.
        // A word that runs across the boundary is never cut: its rest, up
        // to this block's first character outside a word, still goes to the
        // generator that has its start.
        const bool other_format = !s_serving_format.empty() && s_block_format != s_serving_format;
        // The serving generator's input ends when a block of the other format is current and no
        // word would be cut: no word is running, or the block is used up, or its next character
        // starts no word.
        if (other_format && (!s_word_running || s_char_position >= s_char_count ||
                             !continues_word(s_chars[s_char_position])))
            break;
        if (s_char_position >= s_char_count) {
            // The next block is read only once this one has been served in
            // full; a block that yields no character is passed over.
            try {
                // A new block sets the position back to 0, and its format may stop the loop on the
                // next pass.
                read_convert_process_input();
            } catch (const end_of_file&) {
                // A character cut by the end of the document is served as
                // U+FFFD at its first byte.
                if (!flush_converter())
                    break;
            }
            continue;
        }
        // Bounded both by the room left in out and by the block's unserved characters.
        unsigned long take = std::min(n - copied, s_char_count - s_char_position);
        // Here a word runs into the other format's block, and the character at s_char_position is
        // known to continue it, so only the rest of that word is taken. For "ing, and" this takes
        // 3 characters; the next pass sees the comma and stops.
        if (other_format) {
            unsigned long word = 1;
            while (word < take && continues_word(s_chars[s_char_position + word]))
                ++word;
            take = word;
        }
        serve(s_char_position, take, out + copied, offsets + copied);
        copied += take;
        s_char_position += take;
        // The last served character decides whether a word runs on into what follows.
        s_word_running = continues_word(out[copied - 1]);
    }
    // s_served counts the characters handed out by multi-character reads, and resume_generator
    // sends the next generator to that count.
    s_served += copied;
    // next_offset becomes the byte offset where serving goes on.
    next_offset = next_unserved_offset();
    return copied;
}

bool language_id_generator_implementation::continues_word(character c) {
    // A character continues a word when its Unicode attributes mark it as alphabetic, a digit, a
    // combining diacritic or a diacritic.
    const unsigned short word_bits = unicode_utilities::alphabetic_bit | unicode_utilities::digit_bit |
                                     unicode_utilities::combining_diacritic_bit | unicode_utilities::diacritic_bit;
    return (unicode_utilities::attributes(c.code()) & word_bits) != 0;
}

void language_id_generator_implementation::serve(unsigned long from, unsigned long count, character* out,
                                                 unsigned int* offsets) const {
    if (count == 0)
        return;
    // The characters are copied as raw bytes, and the offsets gain s_offset_base to become
    // positions in the document.
    std::memcpy(static_cast<void*>(out), s_chars.data() + from, count * sizeof(character));
    // The sum taken to 32 bits, as the offsets are: the base's low bits do.
    add_base(offsets, s_converter_offsets.data() + from, count, static_cast<unsigned int>(s_offset_base));
}

unsigned long language_id_generator_implementation::next_unserved_offset() const {
    // While characters remain, this is the next character's offset plus the base: base 4096 and
    // converter offset 10 give 4106.
    if (s_char_position < s_char_count)
        return s_offset_base + s_converter_offsets[s_char_position];
    // The bytes of a character cut by the block's end are not served yet.
    return s_total_bytes - (s_converter ? s_converter->pending() : 0);
}

bool language_id_generator_implementation::flush_converter() {
    // With no converter, or nothing pending, the document has ended with a whole character, and
    // read_buffer stops.
    if (!s_converter || s_converter->pending() == 0)
        return false;
    if (s_chars.empty())
        s_chars.resize(1);
    if (s_converter_offsets.empty())
        s_converter_offsets.resize(1);
    // The flushed output replaces the block's characters, and serving starts over at its first
    // one.
    s_char_count = s_converter->flush(s_chars.data(), s_converter_offsets.data());
    s_char_position = 0;
    return s_char_count > 0;
}

// ---------------------------------------------------------------------------
// The generator loop

void language_id_generator_implementation::read_first_block_once() {
    // The first block is read by the first more or generate_segment after construction or reset,
    // unless a block has already been read.
    if (s_block_read)
        return;
    read_convert_process_input();
}

const char* language_id_generator_implementation::format_generator(const char* format) {
    // Anything but "html", including the empty format before identification, goes to the
    // plain-text generator.
    return same(format, "html") ? "html" : "plaintext";
}

generator_interface& language_id_generator_implementation::generator_of(const std::string& format) {
    if (format == "html")
        return *s_html_generator;
    return *s_plain_text_generator;
}

generator_interface& language_id_generator_implementation::serving_generator() {
    // Each block goes to the generator of the format identified for it. The
    // generator serving now keeps the document until it has made segments
    // of everything it took; the other one then goes on at the same place.
    const std::string wanted = format_generator(s_format.ptr());
    // The first call after construction or reset adopts the current format.
    if (s_serving_format.empty()) {
        s_serving_format = wanted;
    } else if (s_serving_format != wanted && !generator_of(s_serving_format).more()) {
        s_serving_format = wanted;
        resume_generator(generator_of(wanted), s_served);
    }
    return generator_of(s_serving_format);
}

void language_id_generator_implementation::resume_generator(generator_interface& generator,
                                                            unsigned long characters) {
    // Only these two implementation types can resume; any other generator type is not told where
    // to go on.
    if (plain_text_generator_implementation* plain = dynamic_cast<plain_text_generator_implementation*>(&generator))
        plain->resume_at(characters);
    else if (html_generator_implementation* html = dynamic_cast<html_generator_implementation*>(&generator))
        html->resume_at(characters);
}

bool language_id_generator_implementation::more() {
    try {
        // An empty document hits end_of_file at its first read, so there is nothing more.
        read_first_block_once();
    } catch (const end_of_file&) {
        return false;
    }
    return serving_generator().more();
}

void language_id_generator_implementation::generate_segment(fillable_segment_with_offset_interface& segment) {
    try {
        // For an empty document the end is ignored, and the serving generator is still asked for a
        // segment; it is the plain-text one unless a format was set.
        read_first_block_once();
    } catch (const end_of_file&) {
    }
    serving_generator().generate_segment(segment);
}

void language_id_generator_implementation::get_document_properties(document_properties_interface& properties) {
    // The byte count before this report, so each stretch is given the bytes read by this call.
    const unsigned long first = s_total_bytes;
    // Sets s_reporting for this call and clears it on every exit, thrown exceptions included, so
    // the blocks read here leave the generators' encoding, language and block format alone.
    struct reporting_scope {
        bool& flag;
        explicit reporting_scope(bool& f) : flag(f) { flag = true; }
        ~reporting_scope() { flag = false; }
    } scope(s_reporting);
    for (;;) {
        try {
            read_convert_process_input();
        } catch (const end_of_file&) {
            break;
        }
        // Appends one stretch per block, given the bytes read in this call so far: with full
        // blocks of 4096 that is 4096, then 8192.
        append_identified_stretch(properties, s_language.ptr(), s_scorer.scores(), s_total_bytes - first);
        // Reading stops once nothing is sought any more, for example after the first block when
        // all three first-time-only settings are on; otherwise it runs to the end of the document.
        if (!s_find_format && !s_find_encoding && !s_find_language)
            break;
    }
    properties.set_character_encoding(s_encoding.ptr());
    properties.set_document_format(s_format.ptr());
    // When nothing was appended, as when the document was already at its end, one stretch with the
    // current values is added, given 0 bytes if no block was read here.
    if (properties.get_language_list().empty() && properties.get_properties_array().empty())
        append_identified_stretch(properties, s_language.ptr(), s_scorer.scores(), s_total_bytes - first);
}

// ---------------------------------------------------------------------------
// Factories and handles

namespace {

// Both generators with the settings of the configuration's files.
class configured_langid_resources : public platform_langid_resources {
public:
    // The skip flag is used only for the plain-text generator's resources.
    configured_langid_resources(platform_implementation& platform, const resource_configuration_interface& configuration,
                                bool skip_analysis_config)
        : platform_langid_resources(platform, configuration), s_skip_analysis_config(skip_analysis_config) {}

    std::unique_ptr<generator_interface> make_plain_text_generator(
        unicode_character_stream_with_offset_interface& stream) override {
        // Built anew for each generator made, from the same configuration the identifier uses.
        plaintext_resources resources =
            configured_plaintext_resources(platform(), configuration(), s_skip_analysis_config);
        return std::unique_ptr<generator_interface>(
            velnor::make_plain_text_generator(platform(), stream, std::move(resources)));
    }

    // The configured factory, so that the HTML configuration's markup rules,
    // limits and references govern documents found to be HTML exactly as
    // they govern a configured HTML generator of the client's own. Its lang
    // attributes count only after set_default_language: the identifier
    // hands it the language with set_language.
    std::unique_ptr<html_generator_interface> make_html_generator(
        unicode_character_stream_with_offset_interface& stream) override {
        return std::unique_ptr<html_generator_interface>(
            velnor::make_html_generator(configuration(), platform(), stream, 65536, false));
    }

private:
    bool s_skip_analysis_config;
};

}  // namespace

// Builds the identifier with resources read from the configuration. The caller frees the result
// with delete_language_id_generator.
language_id_generator_interface* make_language_id_generator(const resource_configuration_interface& configuration,
                                                            platform_interface& platform,
                                                            byte_stream_interface& stream,
                                                            bool skip_analysis_config) {
    platform_implementation& implementation = implementation_of(platform);
    return make_language_id_generator(
        platform,
        std::unique_ptr<langid_resources>(
            new configured_langid_resources(implementation, configuration, skip_analysis_config)),
        stream);
}

// The identifier takes ownership of resources, and the returned object is freed with
// delete_language_id_generator.
language_id_generator_interface* make_language_id_generator(platform_interface& platform,
                                                            std::unique_ptr<langid_resources> resources,
                                                            byte_stream_interface& stream) {
    return new language_id_generator_implementation(platform, std::move(resources), stream);
}

void delete_language_id_generator(language_id_generator_interface* generator) { delete generator; }

// If get_document_properties throws, no destructor runs, because the constructor has not finished,
// so s_impl is freed here before rethrowing.
document_properties::document_properties(language_id_generator_interface& identifier)
    : s_impl(make_document_properties(identifier.get_platform())) {
    try {
        identifier.get_document_properties(*this);
    } catch (...) {
        delete_document_properties(s_impl);
        throw;
    }
}

}  // namespace velnor
