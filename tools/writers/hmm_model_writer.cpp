/*
 * Serialises an hmm_model into the tagger's byte layout. The layout is a 12-byte header with two
 * settable bytes, the raw description, a NUL-ended free block, four little-endian counts, the tag
 * and class name tables, then initial scores, length-prefixed transition rows and one emission
 * block per class. Counts left unset are worked out from the lists, so a test can override just
 * one of them to make it disagree with the data.
 */
#include "tools/writers/hmm_model_writer.h"

#include <algorithm>
#include <stdexcept>

namespace velnor_test {

namespace {

// Little-endian: 0x01020304 is written as 04 03 02 01.
void put_u32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void put_s32(std::string& out, std::int32_t v) { put_u32(out, static_cast<std::uint32_t>(v)); }

void put_string(std::string& out, const std::string& s) {
    out += s;
    out.push_back('\0');
}

// A non-negative tag_number is written unchecked; otherwise the result is the tag's position in
// model.tags, so "Bb" among {"Aa","Bb"} gives 1.
std::uint32_t tag_number(const hmm_model& model, const hmm_emission& e) {
    if (e.tag_number >= 0)
        return static_cast<std::uint32_t>(e.tag_number);
    auto i = std::find(model.tags.begin(), model.tags.end(), e.tag);
    if (i == model.tags.end())
        throw std::invalid_argument("hmm model: emission of unknown tag " + e.tag);
    return static_cast<std::uint32_t>(i - model.tags.begin());
}

}  // namespace

hmm_emission raw_emission(long tag_number, std::int32_t score) {
    hmm_emission e;
    e.score = score;
    e.tag_number = tag_number;
    return e;
}

std::string write_hmm_model(const hmm_model& model) {
    std::uint32_t k = 0;
    for (const hmm_class& c : model.classes) {
        // K counts the '[' in each class name, so "[Aa][Bb]" counts 2.
        k = std::max<std::uint32_t>(k, static_cast<std::uint32_t>(
                                           std::count(c.name.begin(), c.name.end(), '[')));
        k = std::max<std::uint32_t>(k, static_cast<std::uint32_t>(c.emissions.size()));
    }
    const auto t = static_cast<std::uint32_t>(model.tags.size());

    // Twelve zero bytes with only bytes 4 and 7 set; the description follows with no terminator.
    std::string out(12, '\0');
    out[4] = static_cast<char>(model.file_type);
    out[7] = static_cast<char>(model.header_byte_7);
    out += model.description;
    put_string(out, model.free_block);
    put_u32(out, model.first_count);
    put_u32(out, model.stated_k.value_or(k));
    put_u32(out, model.stated_t.value_or(t));
    put_u32(out, model.stated_c.value_or(static_cast<std::uint32_t>(model.classes.size())));
    for (const std::string& tag : model.tags)
        put_string(out, tag);
    put_string(out, model.tag_table_end);
    // Empty names are left out here, yet their emission blocks below are still written, so the
    // blocks can outnumber the names.
    for (const hmm_class& c : model.classes)
        if (!c.name.empty())
            put_string(out, c.name);
    put_string(out, "");
    put_u32(out, model.stated_initial_count.value_or(static_cast<std::uint32_t>(model.initial.size())));
    for (std::int32_t s : model.initial)
        put_s32(out, s);
    for (const std::vector<std::int32_t>& row : model.transitions) {
        // The row length is written as is and is never checked against the tag count.
        put_u32(out, static_cast<std::uint32_t>(row.size()));
        for (std::int32_t s : row)
            put_s32(out, s);
    }
    for (const hmm_class& c : model.classes) {
        put_u32(out, static_cast<std::uint32_t>(c.emissions.size()));
        for (const hmm_emission& e : c.emissions) {
            put_u32(out, tag_number(model, e));
            put_s32(out, e.score);
        }
    }
    return out;
}

hmm_model small_hmm_model() {
    hmm_model m;
    m.tags = {"Aa", "Bb"};
    m.initial = {-1, -2};
    m.transitions = {{-3, -4}, {-5, -6}};
    // The counts worked out for this model are K 2 (two brackets, two emissions), T 2 and C 1.
    m.classes = {{"[Aa][Bb]", {{"Aa", -7}, {"Bb", -8}}}};
    return m;
}

}  // namespace velnor_test
